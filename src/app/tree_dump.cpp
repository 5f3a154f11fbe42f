/*
 * Turns a scene into one JSON string by walking its views depth first and appending to a single
 * buffer. DumpViewTree writes the scene's name and its screen and overlay names, then hands each
 * root to DumpView, which writes one object per view and recurses into the children. The entries
 * form a flat array, so nesting shows only in each path. The helpers for one view run in a fixed
 * order: DumpState opens the object's members without a leading comma, and each later helper puts
 * a comma before every member it adds, so DumpState must stay first.
 */
#include "app/tree_dump.hpp"

#include <charconv>
#include <cstdio>

#include "platform/float_chars.hpp"
#include "platform/ui/accessibility.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/fade_group.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/recycling_list.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/toggle.hpp"
#include "platform/ui/visual_tree.hpp"

namespace rorizar {

namespace {

// The toolkit's own kinds, as the element registration names them, so that a kind added there
// is never listed among a view's controllers.
bool IsElement(std::string_view kind) {
  // Built on the first call and kept, since the lookup runs for every live component of every
  // view. It is separate from the registry passed to DumpViewTree, so kinds registered only there
  // count as controllers.
  static const ComponentRegistry elements = [] {
    ComponentRegistry r;
    RegisterElements(r);
    return r;
  }();
  return elements.Find(kind) != nullptr;
}

// Escapes and formats single values; commas and brackets are left to the callers, and a Key must
// be followed by exactly one value.
class Writer {
 public:
  // Callers hold this reference and append punctuation to it between Writer calls; both go to the
  // same string, so the text comes out in call order.
  std::string& out() { return out_; }

  void String(std::string_view s) {
    out_.push_back('"');
    for (char ch : s) {
      // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the test for
      // below 0x20; the cast keeps it at 195, so it is copied as it is.
      const auto c = static_cast<unsigned char>(ch);
      switch (ch) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        default:
          if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out_ += buf;
          } else {
            out_.push_back(ch);
          }
      }
    }
    out_.push_back('"');
  }
  void Number(double v) {
    char buf[32];
    auto r = FloatToChars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
  }
  void Bool(bool v) { out_ += v ? "true" : "false"; }
  void Key(std::string_view k) {
    String(k);
    out_.push_back(':');
  }
  void Color(const rorizar::Color& c) {
    out_ += "[" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
            "," + std::to_string(c.a) + "]";
  }

 private:
  std::string out_;
};

// Where the view is and whether it shows, and which kinds of component it has.
void DumpState(const View& view, Writer& w) {
  std::string& o = w.out();
  w.Key("path");
  w.String(view.Path());
  o += ",";
  w.Key("active");
  w.Bool(view.ActiveInHierarchy());
  o += ",";
  w.Key("activeSelf");
  w.Bool(view.activeSelf());
  o += ",";
  w.Key("shown");
  w.Bool(ShownOnScreen(view));
  o += ",";
  w.Key("kinds");
  o += "[";
  bool firstKind = true;
  for (const auto& c : view.components()) {
    // A flag rather than the index decides the comma, because skipped components may come first: a
    // destroyed one followed by a live one still gives a single entry with no comma before it.
    if (c->Destroyed()) continue;
    if (!firstKind) o += ",";
    firstKind = false;
    w.String(c->TypeName());
  }
  o += "]";
}

// What the view's elements show and take: text, enabled and on states, colour, opacity.
void DumpElementValues(const View& view, Writer& w) {
  std::string& o = w.out();
  // The key is written at most once: a label wins over a text field, and a view with neither has
  // no "text" at all.
  if (const Label* label = view.GetComponent<Label>()) {
    o += ",";
    w.Key("text");
    w.String(label->text);
  } else if (const TextInput* input = view.GetComponent<TextInput>()) {
    o += ",";
    w.Key("text");
    w.String(input->text());
  }
  // The first match wins, so "on" appears only for a toggle on a view that has neither a button
  // nor a text field.
  if (const Button* b = view.GetComponent<Button>()) {
    o += ",";
    w.Key("enabled");
    w.Bool(b->interactable);
  } else if (const TextInput* input = view.GetComponent<TextInput>()) {
    o += ",";
    w.Key("enabled");
    w.Bool(input->interactable);
  } else if (const Toggle* t = view.GetComponent<Toggle>()) {
    o += ",";
    w.Key("enabled");
    w.Bool(t->interactable);
    o += ",";
    w.Key("on");
    w.Bool(t->isOn());
  }
  // An image's colour takes precedence, so for a view with both an image and a label the label's
  // colour is not in the dump.
  if (const Image* image = view.GetComponent<Image>()) {
    o += ",";
    w.Key("color");
    w.Color(image->color);
  } else if (const Label* label = view.GetComponent<Label>()) {
    o += ",";
    w.Key("color");
    w.Color(label->color);
  } else if (const TextInput* input = view.GetComponent<TextInput>()) {
    o += ",";
    w.Key("color");
    w.Color(input->textColor);
  }
  // This is the view's own group only; the alpha of a group on an ancestor is found in that
  // ancestor's entry.
  if (const FadeGroup* fade = view.GetComponent<FadeGroup>()) {
    o += ",";
    w.Key("alpha");
    w.Number(fade->alpha);
  }
}

// How a screen reader knows the view: only views that play a role have these.
void DumpAccessible(const View& view, Writer& w) {
  const AccessibleRole role = RoleOf(view);
  // Returns before the comma is written, so a view without a role leaves no gap in the object.
  if (role == AccessibleRole::None) return;
  std::string& o = w.out();
  o += ",";
  w.Key("role");
  w.String(RoleName(role));
  o += ",";
  w.Key("name");
  w.String(AccessibleName(view));
}

void DumpRect(const View& view, Writer& w) {
  std::string& o = w.out();
  const Rect r = view.RectInRoot();
  o += ",";
  w.Key("rect");
  o += "[";
  w.Number(r.x);
  o += ",";
  w.Number(r.y);
  o += ",";
  w.Number(r.width);
  o += ",";
  w.Number(r.height);
  o += "]";
}

// The layout's event bindings of every component of the view.
void DumpHandlers(const View& view, Writer& w) {
  std::string& o = w.out();
  o += ",";
  w.Key("handlers");
  o += "[";
  bool firstHandler = true;
  for (const auto& c : view.components()) {
    // Bindings of all components go into one flat list, without naming the component each belongs
    // to.
    for (const auto& b : c->layoutBindings) {
      if (!firstHandler) o += ",";
      firstHandler = false;
      o += "{";
      w.Key("event");
      w.String(b.event);
      o += ",";
      w.Key("handler");
      w.String(b.handler);
      o += "}";
    }
  }
  o += "]";
}

// Each controller (not a toolkit element) with the paths its reference fields point at.
void DumpControllers(const View& view, const ComponentRegistry& registry, Writer& w) {
  std::string& o = w.out();
  o += ",";
  w.Key("controllers");
  o += "[";
  bool firstController = true;
  for (const auto& c : view.components()) {
    if (c->Destroyed() || IsElement(c->TypeName())) continue;
    if (!firstController) o += ",";
    firstController = false;
    o += "{";
    w.Key("type");
    w.String(c->TypeName());
    o += ",";
    w.Key("references");
    o += "{";
    const ComponentType* type = registry.Find(c->TypeName());
    // A controller whose type is not registered, or has no references function, still gets an
    // entry, with an empty "references" object.
    if (type != nullptr && type->references) {
      bool firstRef = true;
      for (const auto& [field, path] : type->references(*c)) {
        if (!firstRef) o += ",";
        firstRef = false;
        w.Key(field);
        w.String(path);
      }
    }
    // Closes the references object and then the controller's own.
    o += "}}";
  }
  o += "]";
}

// One entry per view, the view first and then its subtree, in tree order.
void DumpView(const View& view, const ComponentRegistry& registry, Writer& w, bool& first) {
  std::string& o = w.out();
  // `first` is shared by reference through the whole recursion and across roots, so only the very
  // first view of the dump goes without a comma.
  o += first ? "\n" : ",\n";
  first = false;
  o += "{";
  DumpState(view, w);
  DumpElementValues(view, w);
  DumpAccessible(view, w);
  DumpRect(view, w);
  DumpHandlers(view, w);
  DumpControllers(view, registry, w);
  o += "}";
  for (const auto& child : view.children()) {
    // Skipping a destroyed child leaves out its whole subtree too.
    if (!child->Destroyed()) DumpView(*child, registry, w, first);
  }
}

}  // namespace

std::string DumpViewTree(const Scene& scene, const ComponentRegistry& registry) {
  Writer w;
  std::string& o = w.out();
  o += "{";
  w.Key("scene");
  w.String(scene.name());
  o += ",";
  w.Key("screens");
  o += "[";
  for (std::size_t i = 0; i < scene.Screens().size(); ++i) {
    if (i > 0) o += ",";
    w.String(scene.Screens()[i]->name());
  }
  o += "],";
  w.Key("overlays");
  o += "[";
  for (std::size_t i = 0; i < scene.Overlays().size(); ++i) {
    if (i > 0) o += ",";
    w.String(scene.Overlays()[i]->name());
  }
  o += "],";
  w.Key("views");
  o += "[";
  bool first = true;
  for (View* root : scene.Roots()) DumpView(*root, registry, w, first);
  // With no roots the array holds only this line break, which is still valid JSON.
  o += "\n]}\n";
  return o;
}

}  // namespace rorizar
