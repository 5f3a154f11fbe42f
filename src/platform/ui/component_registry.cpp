/*
 * Turns layout values into the typed fields of components while a layout is bound. Most Convert
 * overloads pass the value through Resolve, which replaces setting and per-language objects, then
 * check its kind and throw BindError when it does not fit. References take another route:
 * DeferReference checks their form at once but queues the look-up in ctx.deferred, and ResolvePath
 * finds the target when that queue is run.
 */
#include "platform/ui/component_registry.hpp"

#include <cmath>

#include "platform/float_chars.hpp"

namespace rorizar::layout {

namespace {

bool ParseNumberText(const std::string& text, double& out) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
  if (begin < end && *begin == '+') ++begin;
  auto [ptr, ec] = FloatFromChars(begin, end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

// A setting's text read as the JSON-ish value the field expects.
LayoutValue FromSettingText(const std::string& text) {
  LayoutValue v;
  v.value = text;
  return v;
}

// Text is accepted because a setting arrives as a string, so "12" written directly in a layout
// counts as a number too.
double NumberOf(const LayoutValue& r) {
  if (r.IsNumber()) return r.AsNumber();
  double d = 0;
  if (r.IsString() && ParseNumberText(r.AsString(), d)) return d;
  throw BindError(std::string("expected a number, found ") + r.KindName());
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A leading slash makes the first segment a root name and ignores self: "/Root/a/b" starts at Root
// and goes on with "a/b". An empty path gives the starting view itself.
View* ResolvePath(Scene& scene, View& self, std::string_view path) {
  View* at = &self;
  if (!path.empty() && path.front() == '/') {
    path.remove_prefix(1);
    const auto slash = path.find('/');
    at = scene.FindRoot(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  // Stops with null as soon as a step finds nothing, including ".." above a root. Empty segments
  // are skipped, so "a//b" equals "a/b".
  while (at != nullptr && !path.empty()) {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (head.empty() || head == ".") continue;
    if (head == "..") {
      at = at->parent();
      continue;
    }
    at = at->Find(head);
  }
  return at;
}

// The result refers to v, to a part of v or to scratch, so both must outlive its use; that is why
// callers keep scratch as a local. An object that is neither a setting nor a localised text comes
// back unchanged, for the caller to reject.
const LayoutValue& Resolve(const LayoutValue& v, BindContext& ctx, LayoutValue& scratch) {
  if (!v.IsObject()) return v;
  if (const LayoutValue* name = v.Member("setting")) {
    if (!name->IsString()) throw BindError("a setting is named by a string");
    auto text = ctx.scene.settings().Get(name->AsString());
    if (!text) throw BindError("unknown setting '" + name->AsString() + "'");
    scratch = FromSettingText(*text);
    return scratch;
  }
  const LayoutValue* ru = v.Member("ru");
  const LayoutValue* en = v.Member("en");
  if (ru != nullptr || en != nullptr) {
    // A missing language falls back to the other one; at least one is present here, so pick is not
    // null.
    const LayoutValue* pick =
        ctx.language == Language::English ? (en != nullptr ? en : ru) : (ru != nullptr ? ru : en);
    if (!pick->IsString()) throw BindError("a localised text is a string per language");
    return *pick;
  }
  return v;
}

void Convert(const LayoutValue& v, BindContext& ctx, bool& out) {
  LayoutValue scratch;
  const LayoutValue& r = Resolve(v, ctx, scratch);
  if (r.IsBool()) {
    out = r.AsBool();
  } else if (r.IsString() && (r.AsString() == "true" || r.AsString() == "false")) {
    // The match is exact, so a setting's text of "True" or "1" is refused.
    out = r.AsString() == "true";
  } else {
    throw BindError(std::string("expected a boolean, found ") + r.KindName());
  }
}

void Convert(const LayoutValue& v, BindContext& ctx, std::int32_t& out) {
  LayoutValue scratch;
  const LayoutValue& r = Resolve(v, ctx, scratch);
  const double d = NumberOf(r);
  // The checks come before the cast, since converting an out-of-range double to an integer is
  // undefined. A double holds any 32-bit integer exactly, so nothing is lost on the way: 7 passes,
  // 7.5 and 2147483648 throw.
  if (d != std::floor(d) || d < std::numeric_limits<std::int32_t>::min() ||
      d > std::numeric_limits<std::int32_t>::max()) {
    throw BindError("expected a 32-bit integer");
  }
  out = static_cast<std::int32_t>(d);
}

void Convert(const LayoutValue& v, BindContext& ctx, float& out) {
  LayoutValue scratch;
  const double d = NumberOf(Resolve(v, ctx, scratch));
  // Checked while still a double, because narrowing a value beyond the float range is undefined.
  if (std::fabs(d) > std::numeric_limits<float>::max()) throw BindError("number out of range");
  out = static_cast<float>(d);
}

void Convert(const LayoutValue& v, BindContext& ctx, double& out) {
  LayoutValue scratch;
  out = NumberOf(Resolve(v, ctx, scratch));
}

void Convert(const LayoutValue& v, BindContext& ctx, std::string& out) {
  LayoutValue scratch;
  const LayoutValue& r = Resolve(v, ctx, scratch);
  if (!r.IsString()) throw BindError(std::string("expected a string, found ") + r.KindName());
  out = r.AsString();
}

void Convert(const LayoutValue& v, BindContext& ctx, Color& out) {
  LayoutValue scratch;
  const LayoutValue& r = Resolve(v, ctx, scratch);
  if (r.IsArray()) {
    const auto& a = r.AsArray();
    if (a.size() != 3 && a.size() != 4) throw BindError("a colour is [r, g, b] or [r, g, b, a]");
    // Alpha starts at 255, so a three-part colour is opaque.
    std::uint8_t bytes[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!a[i].IsNumber() || a[i].AsNumber() < 0 || a[i].AsNumber() > 255 ||
          a[i].AsNumber() != std::floor(a[i].AsNumber())) {
        throw BindError("colour components are whole numbers from 0 to 255");
      }
      bytes[i] = static_cast<std::uint8_t>(a[i].AsNumber());
    }
    out = Color{bytes[0], bytes[1], bytes[2], bytes[3]};
    return;
  }
  if (r.IsString() && r.AsString().size() >= 7 && r.AsString()[0] == '#') {
    const std::string& s = r.AsString();
    if (s.size() == 7 || s.size() == 9) {
      std::uint8_t bytes[4] = {0, 0, 0, 255};
      bool ok = true;
      // Takes two digits at a time after the '#': "#FF8000" gives 255 at i = 0, 128 at i = 2 and 0
      // at i = 4. Nine characters add a fourth pass for alpha. A bad digit clears ok, and control
      // falls through to the throw at the end.
      for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        const int hi = HexDigit(s[i + 1]);
        const int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
        if (hi < 0 || lo < 0) ok = false;
        if (ok) bytes[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
      }
      if (ok) {
        out = Color{bytes[0], bytes[1], bytes[2], bytes[3]};
        return;
      }
    }
  }
  throw BindError(std::string("expected a colour, found ") + r.KindName());
}

void Convert(const LayoutValue& v, BindContext& ctx, PrefabRef& out) {
  const LayoutValue* name = v.Member("prefab");
  if (name == nullptr || !name->IsString()) throw BindError("expected {\"prefab\": name}");
  // Looked up at once, unlike a view reference, so the scene must already know the prefab when the
  // field is bound.
  out = ctx.scene.FindPrefab(name->AsString());
  if (!out) throw BindError("unknown prefab '" + name->AsString() + "'");
}

std::string RefPath(const LayoutValue& v) {
  const LayoutValue* path = v.Member("ref");
  if (path == nullptr || !path->IsString()) {
    throw BindError(std::string("expected {\"ref\": path}, found ") + v.KindName());
  }
  return path->AsString();
}

void DeferReference(const LayoutValue& v, BindContext& ctx,
                    std::function<void(View& target, const std::string& path)> assign) {
  // Read before queuing, so a malformed reference fails while its field is being bound and not
  // later.
  const std::string path = RefPath(v);
  Scene& scene = ctx.scene;
  Weak<View> self = ctx.self.GetWeak();
  // The closure outlives this call, so it copies the path and holds the view weakly; the scene is
  // held by reference and must still exist when it runs. If the view has gone by then, that is
  // reported as an unresolved reference.
  ctx.deferred.push_back([&scene, self, path, assign = std::move(assign)] {
    View* from = self.Get();
    View* target = from != nullptr ? ResolvePath(scene, *from, path) : nullptr;
    if (target == nullptr) throw BindError("unresolved reference '" + path + "'");
    assign(*target, path);
  });
}

// The closure keeps the address of out, so the field must not move before the queue is run. The
// vector overload of Convert respects this by resizing before it converts the elements.
void ConvertView(const LayoutValue& v, BindContext& ctx, Weak<View>& out) {
  DeferReference(v, ctx, [&out](View& target, const std::string&) { out = target.GetWeak(); });
}

}  // namespace rorizar::layout
