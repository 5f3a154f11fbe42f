/*
 * Fills the component registry with the UI elements and the names by which their fields and events
 * can be reached. Each field name maps to a function that converts a layout value and stores it in
 * the component; each event name maps to one that subscribes a bound handler to the component's
 * signal. The handlers all take the same EventArgs, so every listener here packs its signal's
 * arguments into one before calling on.
 */
#include "platform/ui/animator.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/component_registry.hpp"
#include "platform/ui/fade_group.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/map_view.hpp"
#include "platform/ui/modal.hpp"
#include "platform/ui/recycling_list.hpp"
#include "platform/ui/scroll_view.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/toggle.hpp"

namespace rorizar {

namespace {

// Stores a setter that remembers which member to write and lets that member's type choose the
// conversion. The cast is unchecked and the compiler cannot tell which component `type` describes,
// so T must be the class it was registered for: &Label::text on Toggle's entry would compile and
// write into the wrong object.
template <class T, class F>
void Field(ComponentType& type, const char* name, F T::*member) {
  type.fields[name] = [member](Component& c, const LayoutValue& v, BindContext& ctx) {
    layout::Convert(v, ctx, static_cast<T&>(c).*member);
  };
}

// Returns a reference to the registry's own entry. Callers must bind it with auto&, or the fields
// they add would go into a copy.
template <class T>
ComponentType& Plain(ComponentRegistry& registry) {
  return registry.Register<T>();
}

}  // namespace

void RegisterElements(ComponentRegistry& registry) {
  {
    auto& t = Plain<Label>(registry);
    Field(t, "text", &Label::text);
    Field(t, "color", &Label::color);
    Field(t, "fontSize", &Label::fontSize);
    Field(t, "bold", &Label::bold);
    Field(t, "wrap", &Label::wrap);
    Field(t, "align", &Label::align);
    Field(t, "valign", &Label::valign);
  }
  {
    auto& t = Plain<TextInput>(registry);
    // text() is a function, not a member Field could point at, so the value is converted into a
    // local first and handed to the setter that does not notify.
    t.fields["text"] = [](Component& c, const LayoutValue& v, BindContext& ctx) {
      std::string text;
      layout::Convert(v, ctx, text);
      static_cast<TextInput&>(c).SetTextWithoutNotify(std::move(text));
    };
    Field(t, "placeholder", &TextInput::placeholder);
    Field(t, "interactable", &TextInput::interactable);
    Field(t, "content", &TextInput::content);
    Field(t, "characterLimit", &TextInput::characterLimit);
    Field(t, "textColor", &TextInput::textColor);
    Field(t, "fontSize", &TextInput::fontSize);
    Field(t, "label", &TextInput::label);
    // Builds the subscriber for either text signal. The handler is copied into the listener
    // because the parameter is gone once subscribing returns; the input can be held by reference
    // because the signal is part of it.
    auto textEvent = [](Signal<const std::string&> TextInput::*signal) {
      return [signal](Component& c, BoundHandler h) {
        auto& input = static_cast<TextInput&>(c);
        (input.*signal).AddListener([h, &input](const std::string& text) {
          EventArgs e;
          e.source = &input;
          // Points at the signal's own argument, so a handler that needs the text after it returns
          // must copy it.
          e.text = &text;
          h(e);
        });
      };
    };
    t.events["onValueChanged"] = textEvent(&TextInput::onValueChanged);
    t.events["onEndEdit"] = textEvent(&TextInput::onEndEdit);
  }
  {
    auto& t = Plain<Toggle>(registry);
    t.fields["isOn"] = [](Component& c, const LayoutValue& v, BindContext& ctx) {
      // Starts as off, which is what the toggle is set to should the conversion leave it
      // untouched.
      bool on = false;
      layout::Convert(v, ctx, on);
      static_cast<Toggle&>(c).SetIsOnWithoutNotify(on);
    };
    Field(t, "interactable", &Toggle::interactable);
    Field(t, "label", &Toggle::label);
    t.events["onValueChanged"] = [](Component& c, BoundHandler h) {
      auto& toggle = static_cast<Toggle&>(c);
      toggle.onValueChanged.AddListener([h, &toggle](bool on) {
        EventArgs e;
        e.source = &toggle;
        // The new state travels in `flag`; a click or a back event sets only `source`.
        e.flag = on;
        h(e);
      });
    };
  }
  {
    auto& t = Plain<Button>(registry);
    Field(t, "interactable", &Button::interactable);
    Field(t, "label", &Button::label);
    t.events["onClick"] = [](Component& c, BoundHandler h) {
      auto& button = static_cast<Button&>(c);
      button.onClick.AddListener([h, &button] {
        EventArgs e;
        e.source = &button;
        h(e);
      });
    };
  }
  {
    auto& t = Plain<Image>(registry);
    Field(t, "color", &Image::color);
    Field(t, "cornerRadius", &Image::cornerRadius);
    Field(t, "icon", &Image::icon);
    Field(t, "keepAspect", &Image::keepAspect);
  }
  {
    // The texture has no field here, so it has to be set from code; until then the display list
    // draws nothing for this element.
    auto& t = Plain<RawImage>(registry);
    Field(t, "color", &RawImage::color);
    Field(t, "cornerRadius", &RawImage::cornerRadius);
  }
  {
    auto& t = Plain<FadeGroup>(registry);
    Field(t, "alpha", &FadeGroup::alpha);
    Field(t, "blocksRaycasts", &FadeGroup::blocksRaycasts);
  }
  {
    auto& t = Plain<Canvas>(registry);
    Field(t, "enabled", &Canvas::enabled);
    Field(t, "sortOrder", &Canvas::sortOrder);
  }
  // Registered without fields or events: a layout value has nothing to set on it, as with MapView
  // below.
  Plain<Animator>(registry);
  {
    auto& t = Plain<ScrollView>(registry);
    Field(t, "vertical", &ScrollView::vertical);
    Field(t, "horizontal", &ScrollView::horizontal);
  }
  {
    auto& t = Plain<RecyclingList>(registry);
    Field(t, "rowTemplate", &RecyclingList::rowTemplate);
    Field(t, "rowHeight", &RecyclingList::rowHeight);
  }
  Plain<MapView>(registry);
  {
    auto& t = Plain<Modal>(registry);
    Field(t, "label", &Modal::label);
    Field(t, "holdsBack", &Modal::holdsBack);
    Field(t, "trapsFocus", &Modal::trapsFocus);
    t.events["onBack"] = [](Component& c, BoundHandler h) {
      auto& modal = static_cast<Modal&>(c);
      modal.onBack.AddListener([h, &modal] {
        EventArgs e;
        e.source = &modal;
        h(e);
      });
    };
  }
}

}  // namespace rorizar
