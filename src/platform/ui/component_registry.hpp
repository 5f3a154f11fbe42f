#pragma once

#include <boost/describe.hpp>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/localisation.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/task.hpp"
#include "platform/ui/color.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/layout_error.hpp"
#include "platform/ui/layout_value.hpp"
#include "platform/ui/prefab.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/weak.hpp"

namespace rorizar {

// What a field binder needs while a layout is being turned into views.
struct BindContext {
  Scene& scene;
  View& self;
  Language language;  // picks the text of localised values
  // References are resolved once every view of the scene exists (or, for a prefab, once the
  // whole prefab is built): a screen may point into an overlay that is loaded after it.
  std::vector<std::function<void()>>& deferred;
};

// What an event hands to the handler bound to it.
struct EventArgs {
  Component* source = nullptr;
  const std::string* text = nullptr;
  std::optional<bool> flag;
};
using BoundHandler = std::function<void(const EventArgs&)>;

using FieldBinder = std::function<void(Component&, const LayoutValue&, BindContext&)>;
using EventConnector = std::function<void(Component&, BoundHandler)>;
// Makes the handler for one event binding: the controller that handles it, the element that raises
// the event, and the fixed arguments the layout gives. Throws BindError when they do not fit.
using HandlerFactory = std::function<BoundHandler(Component& target, Component& source,
                                                  const std::vector<LayoutValue>&, BindContext&)>;

// A component kind the layout may name: how to add one to a view, which fields the layout may set,
// which events it raises and which handlers it offers.
struct ComponentType {
  std::string name;
  std::function<Component&(View&)> add;
  std::map<std::string, FieldBinder, std::less<>> fields;
  std::map<std::string, EventConnector, std::less<>> events;
  std::map<std::string, HandlerFactory, std::less<>> handlers;
  // For tree dumps: each reference field and the path of the view it points to now.
  std::function<std::vector<std::pair<std::string, std::string>>(const Component&)> references;
};

namespace layout {

// Resolves "a/b", "../a", "." against `self`, or "/Root/a" against the scene.
View* ResolvePath(Scene& scene, View& self, std::string_view path);

// A value as the field will read it: a {"setting": name} becomes the setting's text, a localised
// {"ru": ..., "en": ...} becomes the text of the current language.
const LayoutValue& Resolve(const LayoutValue& v, BindContext& ctx, LayoutValue& scratch);

void Convert(const LayoutValue& v, BindContext& ctx, bool& out);
void Convert(const LayoutValue& v, BindContext& ctx, std::int32_t& out);
void Convert(const LayoutValue& v, BindContext& ctx, float& out);
void Convert(const LayoutValue& v, BindContext& ctx, double& out);
void Convert(const LayoutValue& v, BindContext& ctx, std::string& out);
void Convert(const LayoutValue& v, BindContext& ctx, Color& out);
void Convert(const LayoutValue& v, BindContext& ctx, PrefabRef& out);

// The path a reference value names, or a BindError.
std::string RefPath(const LayoutValue& v);

template <class E>
requires std::is_enum_v<E>
void Convert(const LayoutValue& v, BindContext& ctx, E& out) {
  LayoutValue scratch;
  const LayoutValue& r = Resolve(v, ctx, scratch);
  if (!r.IsString()) throw BindError(std::string("expected a name, found ") + r.KindName());
  if (!boost::describe::enum_from_string(r.AsString().c_str(), out)) {
    throw BindError("unknown value '" + r.AsString() + "'");
  }
}

// Resolves the reference `v` once every view exists and hands the view it names to `assign`,
// with the path as written, for messages.
void DeferReference(const LayoutValue& v, BindContext& ctx,
                    std::function<void(View& target, const std::string& path)> assign);

void ConvertView(const LayoutValue& v, BindContext& ctx, Weak<View>& out);

template <class T>
requires std::is_base_of_v<Component, T>
void Convert(const LayoutValue& v, BindContext& ctx, Weak<T>& out) {
  DeferReference(v, ctx, [&out](View& target, const std::string& path) {
    T* c = target.GetComponent<T>();
    if (c == nullptr) throw BindError("'" + path + "' has no " + std::string(T::kTypeName));
    out = c->WeakAs(c);
  });
}

inline void Convert(const LayoutValue& v, BindContext& ctx, Weak<View>& out) {
  ConvertView(v, ctx, out);
}

template <class T>
void Convert(const LayoutValue& v, BindContext& ctx, std::vector<T>& out) {
  if (!v.IsArray()) throw BindError(std::string("expected an array, found ") + v.KindName());
  out.clear();
  out.resize(v.AsArray().size());
  std::size_t i = 0;
  for (const auto& item : v.AsArray()) {
    try {
      Convert(item, ctx, out[i]);
    } catch (const BindError& e) {
      throw BindError("[" + std::to_string(i) + "]: " + e.what());
    }
    ++i;
  }
}

template <class F>
concept Bindable = requires(const LayoutValue& v, BindContext& ctx, F& f) {
  Convert(v, ctx, f);
};

template <class F>
void DescribeRef(const F&, const std::string&, std::vector<std::pair<std::string, std::string>>&) {}
template <class T>
void DescribeRef(const Weak<T>& ref, const std::string& name,
                 std::vector<std::pair<std::string, std::string>>& out) {
  if constexpr (std::is_same_v<T, View>) {
    if (View* v = ref.Get()) out.emplace_back(name, v->Path());
  } else {
    if (T* c = ref.Get()) out.emplace_back(name, c->view().Path());
  }
}
template <class T>
void DescribeRef(const std::vector<T>& refs, const std::string& name,
                 std::vector<std::pair<std::string, std::string>>& out) {
  for (std::size_t i = 0; i < refs.size(); ++i) {
    DescribeRef(refs[i], name + "[" + std::to_string(i) + "]", out);
  }
}

// Checks, when binding, that the event and the layout give the handler what it takes, and
// converts a fixed argument ({"handler": "AppManager.SwitchScreen", "args": [7]}) once.
// What a bound handler keeps of its argument between events. The text field is the event's own
// source and nothing is kept for it: a component cannot be copied into the handler.
struct FromEventSource {};
template <class A>
using StoredArgument =
    std::conditional_t<std::is_same_v<A, TextInput&>, FromEventSource, std::decay_t<A>>;

template <class A>
std::optional<StoredArgument<A>> FixedArgument(const std::string& name, Component& source,
                                               const std::vector<LayoutValue>& fixed,
                                               BindContext& ctx) {
  using D = std::decay_t<A>;
  const bool fromInput = dynamic_cast<TextInput*>(&source) != nullptr;
  const bool fromToggle = source.TypeName() == "Toggle";
  if constexpr (std::is_same_v<A, TextInput&>) {
    if (!fromInput) throw BindError(name + " takes the text field that raises the event");
    if (!fixed.empty()) throw BindError(name + " takes no argument from the layout");
    return std::nullopt;
  } else {
    if (!fixed.empty()) {
      D out{};
      Convert(fixed.front(), ctx, out);
      return out;
    }
    if constexpr (std::is_same_v<D, std::string>) {
      if (!fromInput) throw BindError(name + " needs a text argument");
    } else if constexpr (std::is_same_v<D, bool>) {
      if (!fromToggle) throw BindError(name + " needs a boolean argument");
    } else {
      throw BindError(name + " needs a number argument");
    }
    return std::nullopt;
  }
}

template <class A>
decltype(auto) EventArgument(const std::optional<StoredArgument<A>>& fixed, const EventArgs& e) {
  using D = std::decay_t<A>;
  if constexpr (std::is_same_v<A, TextInput&>) {
    return static_cast<TextInput&>(*dynamic_cast<TextInput*>(e.source));
  } else {
    D out{};
    if (fixed) {
      out = *fixed;
    } else if constexpr (std::is_same_v<D, bool>) {
      out = e.flag.value_or(false);
    } else if constexpr (std::is_same_v<D, std::string>) {
      if (e.text != nullptr) out = *e.text;
    }
    return D(out);
  }
}

template <class T, class R>
HandlerFactory MakeHandler(std::string name, R (T::*method)()) {
  return [name, method](Component& target, Component&, const std::vector<LayoutValue>& fixed,
                        BindContext&) -> BoundHandler {
    if (!fixed.empty()) throw BindError(name + " takes no argument");
    Weak<T> weak = static_cast<T&>(target).WeakAs(static_cast<T*>(&target));
    return [weak, method](const EventArgs&) {
      T* self = weak.Get();
      if (self == nullptr) return;  // the controller is gone: the event does nothing
      if constexpr (std::is_same_v<R, Task<void>>) {
        Spawn((self->*method)());
      } else {
        (self->*method)();
      }
    };
  };
}

template <class T, class R, class A>
HandlerFactory MakeHandler(std::string name, R (T::*method)(A)) {
  return [name, method](Component& target, Component& source, const std::vector<LayoutValue>& fixed,
                        BindContext& ctx) -> BoundHandler {
    if (fixed.size() > 1) throw BindError("too many arguments for " + name);
    auto arg = FixedArgument<A>(name, source, fixed, ctx);
    Weak<T> weak = static_cast<T&>(target).WeakAs(static_cast<T*>(&target));
    return [weak, method, arg](const EventArgs& e) {
      T* self = weak.Get();
      if (self == nullptr) return;
      if constexpr (std::is_same_v<R, Task<void>>) {
        Spawn((self->*method)(EventArgument<A>(arg, e)));
      } else {
        (self->*method)(EventArgument<A>(arg, e));
      }
    };
  };
}

template <class A>
constexpr bool kHandlerArgument =
    std::is_same_v<std::decay_t<A>, bool> || std::is_same_v<std::decay_t<A>, std::int32_t> ||
    std::is_same_v<std::decay_t<A>, float> || std::is_same_v<std::decay_t<A>, std::string> ||
    std::is_same_v<A, TextInput&>;

template <class M>
struct HandlerShape : std::false_type {};
template <class T, class R>
struct HandlerShape<R (T::*)()>
    : std::bool_constant<std::is_void_v<R> || std::is_same_v<R, Task<void>>> {};
template <class T, class R, class A>
struct HandlerShape<R (T::*)(A)>
    : std::bool_constant<(std::is_void_v<R> ||
                          std::is_same_v<R, Task<void>>)&&kHandlerArgument<A>> {};

}  // namespace layout

class ComponentRegistry {
 public:
  // Registers a kind by its described public fields and member functions.
  template <class T>
  ComponentType& Register() {
    ComponentType& type = types_[std::string(T::kTypeName)];
    type.name = std::string(T::kTypeName);
    type.add = [](View& v) -> Component& { return v.AddComponent<T>(); };
    if constexpr (boost::describe::has_describe_members<T>::value) {
      using namespace boost::describe;
      boost::mp11::mp_for_each<describe_members<T, mod_public | mod_inherited>>([&](auto d) {
        using F = std::remove_cvref_t<decltype(std::declval<T&>().*d.pointer)>;
        if constexpr (layout::Bindable<F>) {
          type.fields[d.name] = [p = d.pointer](Component& c, const LayoutValue& v,
                                                BindContext& ctx) {
            layout::Convert(v, ctx, static_cast<T&>(c).*p);
          };
        }
      });
      boost::mp11::mp_for_each<describe_members<T, mod_public | mod_function>>([&](auto d) {
        if constexpr (layout::HandlerShape<std::remove_cv_t<decltype(d.pointer)>>::value) {
          type.handlers[d.name] = layout::MakeHandler(type.name + "." + d.name, d.pointer);
        }
      });
      type.references = [](const Component& c) {
        std::vector<std::pair<std::string, std::string>> out;
        boost::mp11::mp_for_each<describe_members<T, mod_public | mod_inherited>>(
            [&](auto d) { layout::DescribeRef(static_cast<const T&>(c).*d.pointer, d.name, out); });
        return out;
      };
    }
    return type;
  }

  const ComponentType* Find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, ComponentType, std::less<>>& All() const { return types_; }

 private:
  std::map<std::string, ComponentType, std::less<>> types_;
};

// The toolkit's own elements: Label, TextInput, Toggle, Button, Image, RawImage, FadeGroup,
// Canvas, Animator, RecyclingList, ScrollView, MapView.
void RegisterElements(ComponentRegistry& registry);

}  // namespace rorizar
