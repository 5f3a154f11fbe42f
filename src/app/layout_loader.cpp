/*
 * Turns "scene.json" and the JSON files it names into settings, prefabs and trees of views with
 * bound components, and throws LayoutError at the first fault. Convert copies a parsed text into a
 * LayoutValue tree; Builder makes views from that tree and postpones references and event
 * handlers, which may point to views not made yet. LoadLayout fixes the order: settings, prefabs,
 * screens, overlays, the check of the screen order, the postponed bindings, and last a trial build
 * of each prefab. A prefab keeps its tree and repeats the same building with a Builder of its own
 * when a view is asked for.
 */
#include "app/layout_loader.hpp"

#include <simdjson.h>

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/float_chars.hpp"
#include "platform/platform.hpp"
#include "shell/screens.hpp"

namespace rorizar {

namespace {

// Deeper layouts are certainly broken; the limit also bounds the builder's recursion.
constexpr std::size_t kMaxDepth = 64;

// Copies one parsed element and, by recursion, what it contains. `pointer` grows by "/key" or
// "/index" on the way down, so a fault in the second child of a view is reported at "/children/1".
LayoutValue Convert(simdjson::dom::element e, const std::string& file, const std::string& pointer,
                    std::size_t depth) {
  // The root has depth 0, so an element at depth 64 is still taken and one at 65 is refused.
  if (depth > kMaxDepth) throw LayoutError(file, pointer, "nested too deeply");
  LayoutValue out;
  switch (e.type()) {
    case simdjson::dom::element_type::NULL_VALUE:
      break;
    case simdjson::dom::element_type::BOOL:
      out.value = bool(e.get_bool().value());
      break;
    case simdjson::dom::element_type::INT64:
      out.value = static_cast<double>(e.get_int64().value());
      // The value itself is held as a double, exact for whole numbers up to 2^53. The flag
      // remembers that the text had no fraction or exponent, which NumberText needs to write a
      // setting back as a whole number.
      out.isInteger = true;
      break;
    case simdjson::dom::element_type::UINT64:
      out.value = static_cast<double>(e.get_uint64().value());
      out.isInteger = true;
      break;
    case simdjson::dom::element_type::DOUBLE:
      out.value = e.get_double().value();
      break;
    case simdjson::dom::element_type::STRING:
      out.value = std::string(e.get_string().value());
      break;
    case simdjson::dom::element_type::ARRAY: {
      LayoutValue::Array items;
      std::size_t i = 0;
      // Held by name: a range over the temporary result would dangle.
      const simdjson::dom::array array = e.get_array().value();
      for (auto item : array) {
        items.push_back(Convert(item, file, pointer + "/" + std::to_string(i++), depth + 1));
      }
      out.value = std::move(items);
      break;
    }
    case simdjson::dom::element_type::OBJECT: {
      LayoutValue::Object members;
      std::set<std::string> seen;
      const simdjson::dom::object object = e.get_object().value();
      for (auto field : object) {
        std::string key(field.key);
        // The parser hands over both fields when a key is repeated. Refusing the second one here
        // means later code never has to choose between two values.
        if (!seen.insert(key).second) throw LayoutError(file, pointer + "/" + key, "duplicate key");
        members.push_back({key, Convert(field.value, file, pointer + "/" + key, depth + 1)});
      }
      out.value = std::move(members);
      break;
    }
  }
  return out;
}

// Writes a number as setting text: 12 marked as an integer gives "12". The characters written have
// no terminating zero, so the string is cut at the end pointer the conversion returns.
std::string NumberText(double d, bool integer) {
  char buf[64];
  auto r = integer ? std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d))
                   : FloatToChars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// A binding that waits for the whole tree, with the place in the layout that asked for it. The
// place has to be stored, since a failure shows up long after the entry was read.
struct PendingBinding {
  std::string file;
  std::string pointer;
  std::function<void()> resolve;
};

// Builds views from parsed layout trees. References and event bindings are collected while the
// views are made and resolved afterwards, when every view they may point to exists.
class Builder {
 public:
  // The language is read once here, so the views of one Builder share it. The scene and the
  // registry are held by reference and must outlive the Builder.
  Builder(Scene& scene, const ComponentRegistry& registry)
      : scene_(scene), registry_(registry), language_(scene.platform().localisation.language()) {}

  // Builds a view and, by recursion, its children, and returns it detached: the caller puts it
  // under a parent or into the scene. Keys are handled in the order of the file, so components can
  // be bound before their view's children exist. The tree is complete only after ResolvePending
  // has run on this same Builder.
  std::unique_ptr<View> Build(const LayoutValue& node, const std::string& file,
                              const std::string& pointer) {
    if (!node.IsObject()) throw LayoutError(file, pointer, "a view is an object");
    // The name is looked up ahead of the loop because the view is constructed with it, wherever
    // the key stands in the object.
    const LayoutValue* name = node.Member("name");
    if (name == nullptr || !name->IsString() || name->AsString().empty()) {
      throw LayoutError(file, pointer + "/name", "a view needs a non-empty name");
    }
    if (name->AsString().find('/') != std::string::npos) {
      throw LayoutError(file, pointer + "/name", "a view name cannot contain '/'");
    }
    auto view = std::make_unique<View>(name->AsString());
    for (const auto& [key, value] : node.AsObject()) {
      const std::string at = pointer + "/" + key;
      if (key == "name") continue;
      if (key == "active") {
        if (!value.IsBool()) throw LayoutError(file, at, "expected a boolean");
        view->SetActive(value.AsBool());
      } else if (key == "rect") {
        SetRect(*view, value, file, at);
      } else if (key == "components") {
        if (!value.IsArray()) throw LayoutError(file, at, "expected an array");
        // One set for each view: a component type may appear once on a view and again on its
        // children.
        std::set<std::string> kinds;
        for (std::size_t i = 0; i < value.AsArray().size(); ++i) {
          AddComponent(*view, value.AsArray()[i], file, at + "/" + std::to_string(i), kinds);
        }
      } else if (key == "children") {
        if (!value.IsArray()) throw LayoutError(file, at, "expected an array");
        std::set<std::string> names;
        for (std::size_t i = 0; i < value.AsArray().size(); ++i) {
          const std::string childAt = at + "/" + std::to_string(i);
          auto child = Build(value.AsArray()[i], file, childAt);
          // Names need to differ only among siblings; the same name may return under another
          // parent. The check reads the name before the child is moved into the view.
          if (!names.insert(child->name()).second) {
            throw LayoutError(file, childAt + "/name",
                              "duplicate view name '" + child->name() + "' among siblings");
          }
          view->AddChild(std::move(child));
        }
      } else {
        // An unknown key stops the load instead of being ignored, so a misspelt "childern" cannot
        // silently lose a whole subtree.
        throw LayoutError(file, at, "unknown key '" + key + "'");
      }
    }
    return view;
  }

  // References first, then event bindings: a handler's controller is found through the tree.
  void ResolvePending() {
    for (auto* list : {&references_, &events_}) {
      for (auto& p : *list) {
        try {
          p.resolve();
        } catch (const BindError& e) {
          // Binding code knows what failed but not where; the file and pointer stored with the
          // binding turn its BindError into an error that names the entry.
          throw LayoutError(p.file, p.pointer, e.what());
        }
      }
      list->clear();
    }
  }

 private:
  // For example, [10, 20, 100, 40] places the view at (10, 20) with width 100 and height 40. The
  // position may be negative and a size may be zero; only a negative size is refused.
  void SetRect(View& view, const LayoutValue& value, const std::string& file,
               const std::string& at) {
    if (!value.IsArray() || value.AsArray().size() != 4) {
      throw LayoutError(file, at, "a rect is [x, y, width, height]");
    }
    float n[4];
    for (int i = 0; i < 4; ++i) {
      const auto& v = value.AsArray()[i];
      if (!v.IsNumber()) throw LayoutError(file, at + "/" + std::to_string(i), "expected a number");
      n[i] = static_cast<float>(v.AsNumber());
    }
    if (n[2] < 0 || n[3] < 0) throw LayoutError(file, at, "a rect cannot have a negative size");
    view.SetLocalPosition({n[0], n[1]});
    view.SetSize({n[2], n[3]});
  }

  // Adds one component to the view and fills it from the entry. A key is tried as a field first
  // and then as an event, so a field would win if a type had both under one name.
  void AddComponent(View& view, const LayoutValue& entry, const std::string& file,
                    const std::string& at, std::set<std::string>& kinds) {
    if (!entry.IsObject()) throw LayoutError(file, at, "a component is an object");
    const LayoutValue* typeName = entry.Member("type");
    if (typeName == nullptr || !typeName->IsString()) {
      throw LayoutError(file, at + "/type", "a component needs a type");
    }
    const ComponentType* type = registry_.Find(typeName->AsString());
    if (type == nullptr) {
      throw LayoutError(file, at + "/type", "unknown component '" + typeName->AsString() + "'");
    }
    if (!kinds.insert(type->name).second) {
      throw LayoutError(file, at + "/type",
                        "a second " + type->name + " on view '" + view.name() + "'");
    }
    // The component is on the view before its fields are set, because the binders write into the
    // live object.
    Component& component = type->add(view);
    for (const auto& [key, value] : entry.AsObject()) {
      if (key == "type") continue;
      const std::string fieldAt = at + "/" + key;
      if (auto f = type->fields.find(key); f != type->fields.end()) {
        // A field binder that cannot finish yet leaves a closure here. It moves to references_
        // with the place of the field and runs in ResolvePending, after the other views have been
        // built.
        std::vector<std::function<void()>> deferred;
        BindContext ctx{scene_, view, language_, deferred};
        try {
          f->second(component, value, ctx);
        } catch (const BindError& e) {
          throw LayoutError(file, fieldAt, e.what());
        }
        for (auto& d : deferred) references_.push_back({file, fieldAt, std::move(d)});
      } else if (auto ev = type->events.find(key); ev != type->events.end()) {
        BindEvent(component, key, ev->second, value, file, fieldAt);
      } else {
        throw LayoutError(file, fieldAt, "unknown field '" + key + "' of " + type->name);
      }
    }
  }

  // Accepts "DemoScreen.Press" or an object that adds arguments. The type, the method and the
  // screen names are checked at once, so a typing error is found while the entry is at hand; only
  // the search for the target component waits for the finished tree.
  void BindEvent(Component& source, const std::string& event, const EventConnector& connect,
                 const LayoutValue& value, const std::string& file, const std::string& at) {
    std::string handler;
    std::vector<LayoutValue> args;
    if (value.IsString()) {
      handler = value.AsString();
    } else if (const LayoutValue* h = value.Member("handler"); h != nullptr && h->IsString()) {
      handler = h->AsString();
      if (const LayoutValue* a = value.Member("args")) {
        if (!a->IsArray()) throw LayoutError(file, at + "/args", "expected an array");
        args = a->AsArray();
        for (std::size_t i = 0; i < args.size(); ++i) {
          // Screen names become indices in the copy of the arguments, so the handler receives
          // plain numbers and an unknown screen is refused during the build.
          ResolveScreenName(args[i], file, at + "/args/" + std::to_string(i));
        }
      }
      for (const auto& [k, v] : value.AsObject()) {
        if (k != "handler" && k != "args")
          throw LayoutError(file, at + "/" + k, "unknown key '" + k + "'");
      }
    } else {
      throw LayoutError(file, at,
                        "a handler is \"Type.Method\" or {\"handler\": ..., \"args\": [...]}");
    }
    // The first dot splits the text: "DemoScreen.Press" gives the type "DemoScreen" and the method
    // "Press".
    const auto dot = handler.find('.');
    if (dot == std::string::npos) throw LayoutError(file, at, "a handler is named \"Type.Method\"");
    const std::string typeName = handler.substr(0, dot);
    const std::string method = handler.substr(dot + 1);
    const ComponentType* type = registry_.Find(typeName);
    if (type == nullptr) throw LayoutError(file, at, "unknown component '" + typeName + "'");
    auto factory = type->handlers.find(method);
    if (factory == type->handlers.end()) {
      throw LayoutError(file, at, typeName + " has no handler '" + method + "'");
    }
    Weak<Component> weakSource = source.GetWeak();
    // The closure holds copies of the names, the arguments and the handler factory, because the
    // parsed tree of a screen file is a temporary that is gone when ResolvePending runs. It also
    // holds `this`, so it must run while the Builder lives.
    events_.push_back(
        {file, at,
         [this, weakSource, event, connect, handler, typeName, make = factory->second, args] {
           Component* src = weakSource.Get();
           // A source component that has gone since the build needs no binding, so this is not an
           // error.
           if (src == nullptr) return;
           // Never null: the search throws BindError when it finds no single match.
           Component* target = FindHandlerTarget(src->view(), typeName);
           // No further pass follows the event bindings, so closures left here are not run; a
           // handler factory has to do its work at once.
           std::vector<std::function<void()>> unused;
           BindContext ctx{scene_, src->view(), language_, unused};
           connect(*src, make(*target, *src, args, ctx));
           src->layoutBindings.push_back({event, handler});
         }});
  }

  // `{"screen": "Settings"}` stands for that screen's index, so the layout never has to spell a
  // registry position as a number.
  static void ResolveScreenName(LayoutValue& arg, const std::string& file, const std::string& at) {
    // Strings, numbers and other plain arguments pass through unchanged.
    if (!arg.IsObject()) return;
    const LayoutValue* name = arg.Member("screen");
    if (name == nullptr || arg.AsObject().size() != 1) {
      throw LayoutError(file, at, "an object argument is {\"screen\": \"<name>\"}");
    }
    if (!name->IsString()) throw LayoutError(file, at + "/screen", "expected a screen name");
    const auto index = ScreenNamed(name->AsString());
    if (!index)
      throw LayoutError(file, at + "/screen", "unknown screen '" + name->AsString() + "'");
    // The index is taken before this reset, because `name` points into the object that is replaced
    // here.
    arg = LayoutValue{};
    arg.value = static_cast<double>(*index);
    arg.isInteger = true;
  }

  // The controller a handler names: the nearest one up the element's own branch, else the one
  // and only of its kind in the scene.
  Component* FindHandlerTarget(View& from, const std::string& typeName) {
    // The walk starts at the source's own view and goes up to its root. A button in one of many
    // equal rows therefore reaches the controller of its own row, although the scene holds many of
    // that type. It also works for a prefab view that is not in the scene yet.
    for (View* v = &from; v != nullptr; v = v->parent()) {
      for (const auto& c : v->components()) {
        if (c->TypeName() == typeName && !c->Destroyed()) return c.get();
      }
    }
    std::vector<Component*> found;
    for (View* root : scene_.Roots()) {
      std::vector<Component*> all;
      root->GetComponentsInChildren(all, true);
      for (Component* c : all) {
        if (c->TypeName() == typeName) found.push_back(c);
      }
    }
    // Thrown as BindError because the layout entry is not known here; ResolvePending adds it.
    if (found.empty()) throw BindError("no " + typeName + " in the scene to handle the event");
    if (found.size() > 1) {
      throw BindError("the handler's " + typeName + " is ambiguous: " +
                      std::to_string(found.size()) + " in the scene and none above the element");
    }
    return found.front();
  }

  Scene& scene_;
  const ComponentRegistry& registry_;
  Language language_;
  std::vector<PendingBinding> references_;
  std::vector<PendingBinding> events_;
};

// A subtree described once in the layout and built on demand. It was built once at load time,
// so its references and handlers are known to resolve.
class LayoutPrefab final : public Prefab {
 public:
  // Takes over the tree, so the prefab does not depend on the file after loading. The registry is
  // only referenced and must outlive the prefab.
  LayoutPrefab(std::string name, LayoutValue tree, std::string file,
               const ComponentRegistry& registry)
      : name_(std::move(name)),
        tree_(std::move(tree)),
        file_(std::move(file)),
        registry_(registry) {}

  const std::string& Name() const override { return name_; }

  // Gives a detached view for the caller to place. Only a LayoutError is turned into an empty view
  // with the prefab's name; other exceptions pass through.
  std::unique_ptr<View> Build(Scene& scene) const override {
    try {
      return BuildChecked(scene);
    } catch (const LayoutError& e) {
      // A reference that resolved at load time no longer does (the scene changed since): keep the
      // screen alive with an empty row rather than end the run.
      scene.platform().log.Error(std::string("Prefab could not be built: ") + e.what());
      return std::make_unique<View>(name_);
    }
  }

  // Unlike Build, this lets the LayoutError through, which LoadLayout relies on to refuse a broken
  // prefab. A new Builder for each call keeps the postponed bindings of one copy apart from those
  // of another.
  std::unique_ptr<View> BuildChecked(Scene& scene) const {
    Builder builder(scene, registry_);
    auto view = builder.Build(tree_, file_, "");
    builder.ResolvePending();
    return view;
  }

 private:
  std::string name_;
  LayoutValue tree_;
  std::string file_;
  const ComponentRegistry& registry_;
};

// Reads a list of file names from the scene object and keeps its order, which for screens becomes
// their index. A missing key counts as an empty list.
std::vector<std::string> FileList(const LayoutValue& scene, const char* key,
                                  const std::string& file) {
  std::vector<std::string> out;
  const LayoutValue* list = scene.Member(key);
  if (list == nullptr) return out;
  if (!list->IsArray())
    throw LayoutError(file, std::string("/") + key, "expected an array of file names");
  for (std::size_t i = 0; i < list->AsArray().size(); ++i) {
    const auto& item = list->AsArray()[i];
    const std::string at = std::string("/") + key + "/" + std::to_string(i);
    if (!item.IsString()) throw LayoutError(file, at, "expected a file name");
    // A subfolder such as "rows/item.json" is accepted. Two dots in a row are refused anywhere in
    // the name, even in "a..b.json".
    const std::string& name = item.AsString();
    // Layout files stay inside the layout folder.
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) {
      throw LayoutError(file, at, "a layout file is a relative path inside the layout folder");
    }
    out.push_back(name);
  }
  return out;
}

// Looks at the root view's own components and not at its children, so a controller placed deeper
// does not count.
bool Carries(const View& root, std::string_view controller) {
  for (const auto& c : root.components()) {
    if (c->TypeName() == controller) return true;
  }
  return false;
}

// The manager switches by index, so a registry in another order than the screen list would send
// every switch to the wrong screen. Each screen root is checked by the controller it carries: the
// one its entry names (once that controller exists in the build), and none of another entry's.
// A layout without a manager (a demo) has no registry to check.
void CheckRegistryOrder(const Scene& scene, const ComponentRegistry& registry,
                        const std::vector<std::string>& screenFiles, const std::string& sceneFile) {
  bool hasManager = false;
  for (View* root : scene.Roots()) hasManager = hasManager || Carries(*root, "AppManager");
  if (!hasManager) return;

  const auto& screens = scene.Screens();
  // Fewer screens than the list has entries are refused. More are allowed, and the loop below
  // leaves the extra ones unchecked.
  if (screens.size() < kScreens.size()) {
    throw LayoutError(sceneFile, "/screens",
                      "the registry has " + std::to_string(screens.size()) +
                          " screens; the client needs " + std::to_string(kScreens.size()) +
                          ", from PhoneEntry to Agreement");
  }
  for (std::size_t i = 0; i < kScreens.size(); ++i) {
    const ScreenEntry& entry = kScreens[i];
    // LoadLayout adds one screen for each file in the order of the list, so with a scene that
    // began without screens, index i means the same screen in `screens` and in `screenFiles`.
    const View& root = *screens[i];
    const std::string at = "/screens/" + std::to_string(i);
    const std::string where = "screen " + std::to_string(i) + " (" + std::string(entry.name) +
                              ", " + screenFiles[i] + ")";
    // A controller the registry does not know could not have been put on a view, so its absence is
    // not held against the screen.
    if (!entry.controller.empty() && registry.Find(std::string(entry.controller)) != nullptr &&
        !Carries(root, entry.controller)) {
      throw LayoutError(sceneFile, at,
                        where + " has no " + std::string(entry.controller) + " on its root");
    }
    // This second check also covers entries the first one passes over: if the entry at index 3
    // names no controller but the root there carries the one of index 5, the two files are in the
    // wrong places.
    for (const ScreenEntry& other : kScreens) {
      if (other.index == entry.index || other.controller.empty()) continue;
      if (Carries(root, other.controller)) {
        throw LayoutError(sceneFile, at,
                          where + " carries " + std::string(other.controller) +
                              ", the controller of " + std::string(other.name) + " at index " +
                              std::to_string(static_cast<int>(other.index)));
      }
    }
  }
}

}  // namespace

// Accepts any JSON value at the top; callers check that it is an object. The parser owns the
// memory behind `root`, so Convert must copy everything out before the function returns.
LayoutValue ParseLayoutText(const std::string& file, const std::string& text) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (auto error = parser.parse(text).get(root); error) {
    throw LayoutError(file, "", std::string("not valid JSON: ") + simdjson::error_message(error));
  }
  return Convert(root, file, "", 0);
}

LayoutFiles LayoutFolder(std::string folder) {
  // The file is opened anew on each call. An empty file yields an empty text, not nothing, so it
  // is later reported as invalid JSON and not as missing.
  return [folder = std::move(folder)](const std::string& path) -> std::optional<std::string> {
    std::ifstream in(folder + "/" + path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
}

// The order of the steps matters. Overrides need the settings block first, handlers search the
// roots already in the scene, and the trial builds of the prefabs come last because a row's
// handler may name a controller on a screen. A throw can leave the scene half filled, so it cannot
// be loaded again.
void LoadLayout(Scene& scene, const ComponentRegistry& registry, const LayoutFiles& files,
                const LayoutOptions& options) {
  const std::string sceneFile = "scene.json";
  auto read = [&](const std::string& path) {
    auto text = files(path);
    if (!text) throw LayoutError(path, "", "file not found");
    return ParseLayoutText(path, *text);
  };
  const LayoutValue root = read(sceneFile);
  if (!root.IsObject()) throw LayoutError(sceneFile, "", "the scene is an object");
  // The top-level keys are checked before anything is applied, so a misspelt block name is refused
  // and not skipped.
  for (const auto& [key, value] : root.AsObject()) {
    if (key != "settings" && key != "screens" && key != "overlays" && key != "prefabs") {
      throw LayoutError(sceneFile, "/" + key, "unknown key '" + key + "'");
    }
  }

  if (const LayoutValue* settings = root.Member("settings")) {
    if (!settings->IsObject()) throw LayoutError(sceneFile, "/settings", "expected an object");
    for (const auto& [name, value] : settings->AsObject()) {
      const std::string at = "/settings/" + name;
      if (value.IsString()) {
        scene.settings().Set(name, value.AsString());
      } else if (value.IsNumber()) {
        // Settings are stored as text whatever their JSON type: 15 becomes "15" and true becomes
        // "true".
        scene.settings().Set(name, NumberText(value.AsNumber(), value.isInteger));
      } else if (value.IsBool()) {
        scene.settings().Set(name, value.AsBool() ? "true" : "false");
      } else if (value.IsObject() && (value.Member("ru") != nullptr || value.Member("en"))) {
        // A setting the customer reads (the map's credit line) speaks the client's language.
        const bool english = scene.platform().localisation.language() == Language::English;
        const LayoutValue* ru = value.Member("ru");
        const LayoutValue* en = value.Member("en");
        // Falls back to the other language when the wanted one is absent: an English client with
        // only a "ru" text shows that text. The condition above ensures at least one of them
        // exists, so `pick` is not null.
        const LayoutValue* pick = english ? (en != nullptr ? en : ru) : (ru != nullptr ? ru : en);
        if (!pick->IsString()) throw LayoutError(sceneFile, at, "a localised text is a string");
        scene.settings().Set(name, pick->AsString());
      } else {
        throw LayoutError(sceneFile, at,
                          "a setting is a string, a number, a boolean or {\"ru\", \"en\"} texts");
      }
    }
  }
  // Runs after the settings block, so a command line value replaces the layout's, and a name that
  // block has introduced counts as known. With a repeated name the last value is applied last.
  for (const auto& [name, value] : options.overrides) {
    if (!scene.settings().Has(name)) {
      throw LayoutError(sceneFile, "/settings/" + name, "--set names an unknown setting");
    }
    scene.settings().Set(name, value);
  }

  // Keeps the concrete type beside the scene's own list, because the trial builds at the end call
  // BuildChecked.
  std::vector<std::shared_ptr<LayoutPrefab>> prefabs;
  for (const std::string& file : FileList(root, "prefabs", sceneFile)) {
    LayoutValue tree = read(file);
    const LayoutValue* name = tree.Member("name");
    if (name == nullptr || !name->IsString() || name->AsString().empty()) {
      throw LayoutError(file, "/name", "a prefab needs a non-empty name");
    }
    if (scene.FindPrefab(name->AsString())) {
      throw LayoutError(file, "/name", "duplicate prefab '" + name->AsString() + "'");
    }
    auto prefab = std::make_shared<LayoutPrefab>(name->AsString(), std::move(tree), file, registry);
    prefabs.push_back(prefab);
    scene.AddPrefab(std::move(prefab));
  }

  // A single Builder serves the screens and overlays, so their bindings wait in one place until
  // the last root has been added, and a handler in one file can name a controller in another.
  Builder builder(scene, registry);
  // Shared by both kinds: an overlay cannot take the name of a screen.
  std::set<std::string> rootNames;
  const std::vector<std::string> screenFiles = FileList(root, "screens", sceneFile);
  for (const char* key : {"screens", "overlays"}) {
    const auto kind =
        std::string(key) == "screens" ? Scene::RootKind::Screen : Scene::RootKind::Overlay;
    for (const std::string& file :
         kind == Scene::RootKind::Screen ? screenFiles : FileList(root, key, sceneFile)) {
      auto view = builder.Build(read(file), file, "");
      if (!rootNames.insert(view->name()).second) {
        throw LayoutError(file, "/name", "duplicate screen or overlay '" + view->name() + "'");
      }
      scene.AddRoot(std::move(view), kind);
    }
  }
  // Comes before the bindings, so screens in the wrong order are reported as such and not through
  // a handler that fails because of it.
  CheckRegistryOrder(scene, registry, screenFiles, sceneFile);
  // Must follow the last AddRoot, since a handler's controller is searched among the scene's
  // roots.
  builder.ResolvePending();

  // Every prefab is built once now, so that a broken row template is refused at load rather
  // than when a list first fills.
  for (const auto& prefab : prefabs) prefab->BuildChecked(scene);
}

}  // namespace rorizar
