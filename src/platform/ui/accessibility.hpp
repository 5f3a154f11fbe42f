#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/geometry.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

// What a person who cannot see or touch the screen is told about the view tree: each control's
// role and name, and which of them can be reached now. Keyboard focus and the screen-reader
// mirror of any platform read the same answers, so a control a reader names is one the keyboard
// can reach, and the other way round.

enum class AccessibleRole : std::uint8_t {
  None,
  Button,     // a Button
  Toggle,     // a Toggle: a check box with an on state
  TextField,  // a TextInput
  Dialog,     // a Modal: a pop-up, panel or picker over what is below
  Text,       // a Label outside any control: what the screen says
};

// The role's name as ARIA spells it ("button", "checkbox", "textbox", "dialog", "text"); empty
// for None.
std::string_view RoleName(AccessibleRole role);

// The role a view plays by its components; a control wins over a dialog on the same view.
AccessibleRole RoleOf(const View& view);

// A control's name: the layout's `label` where it has one (icon-only controls); else the text it
// shows (its labels, in tree order); for a field, its placeholder; for a toggle or field with
// neither, the labels beside it (a caption next to a switch). Empty when nothing names it.
std::string AccessibleName(const View& view);

// Whether `view` is `root` or lies under it.
bool WithinView(const View& view, const View& root);

// Whether the control takes input now: switched on (`interactable`) and active.
bool Usable(const View& view);

// Whether a person could reach the view where it is drawn: for a control, a tap at the centre
// of its visible part lands on it; for a text, on it or its own backing; nothing covers it.
bool Reachable(const Scene& scene, const View& view);

// Shown views in reading order: top to bottom, and left to right within a row (two views whose
// vertical middles each lie within the other's height), stable otherwise.
void SortInReadingOrder(std::vector<View*>& views);

// The controls keyboard focus moves through, in reading order: shown, usable and reachable
// buttons, toggles and fields inside the topmost shown dialog, or on the screen and overlays when
// none is shown.
std::vector<View*> FocusOrder(const Scene& scene);

}  // namespace rorizar
