/*
 * Chooses the support number, shows it and opens it as a tel address. The number in the customer's
 * record is tried first and the supportPhone setting second, each cut and checked by DialablePart.
 * The label and the call both go through NumberToDial, which reads the state and the settings
 * afresh, so a call follows a record that changed after the label was filled.
 */
#include "signin/settings_screen.hpp"

#include <string>

#include "platform/platform.hpp"
#include "platform/ui/scene.hpp"
#include "shell/app_manager.hpp"
#include "shell/app_state.hpp"
#include "shell/notice.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

bool IsDialableNumber(std::string_view number) {
  bool digit = false;
  for (char c : number) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != ' ' && c != '+' && c != '-' && c != '(' && c != ')') {
      return false;
    }
  }
  return digit;
}

std::optional<std::string> DialablePart(std::string_view number) {
  const std::size_t end = number.find_first_of(",;#");
  // With no separator `end` is npos and the whole text is kept. "8 800 100 ,5" gives "8 800 100",
  // while ",5" leaves an empty part, which holds no digit and gives nothing.
  std::string_view part = number.substr(0, end);
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  if (!IsDialableNumber(part)) return std::nullopt;
  return std::string(part);
}

std::optional<std::string> SettingsScreen::NumberToDial(std::string* why) const {
  std::string fromRecord;
  if (const AppState* state = ScreenContext(*this).FindState()) {
    const auto& user = state->userInfo.user;
    if (user && user->tel_support) fromRecord = *user->tel_support;
  }
  // The numbers themselves stay out of the log: they are outside input and may hold line breaks.
  if (!fromRecord.empty()) {
    if (auto part = DialablePart(fromRecord)) {
      // Only the end is ever cut off, so comparing the lengths is enough to tell that something
      // was dropped.
      if (why != nullptr && part->size() != fromRecord.size()) {
        *why =
            "CallUs: the support number holds more than a phone number; its phone number is "
            "dialled";
      }
      return part;
    }
    if (why != nullptr) {
      *why =
          "CallUs: the support number from the service is not a phone number; the configured "
          "number is dialled";
    }
  }
  const std::string configured = scene().settings().GetOr("supportPhone", "");
  if (auto part = DialablePart(configured)) return part;
  // Replaces a reason set above for the record's number, so the log tells the final outcome.
  if (why != nullptr) {
    *why = "CallUs: the configured support number is not a phone number; nothing is opened";
  }
  return std::nullopt;
}

void SettingsScreen::OnEnable() {
  if (Label* label = supportNumber.Get()) label->text = NumberToDial(nullptr).value_or("");
}

void SettingsScreen::CallUs() {
  std::string why;
  const std::optional<std::string> number = NumberToDial(&why);
  // A reason can come together with a usable number, so it is logged before the number is tested.
  if (!why.empty()) platform().log.Warning(why);
  if (!number) return;
  if (!platform().app.OpenURL("tel://" + *number)) ShowNotice(*this, TextId::AddressNotOpened);
}

}  // namespace rorizar
