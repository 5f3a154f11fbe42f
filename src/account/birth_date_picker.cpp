/*
 * Keeps a working date that each opening reloads from the customer record and the step buttons
 * move and redraw. The record stays untouched until the date is chosen; cancelling only hides the
 * view. Limits come from the local clock, read afresh for every operation that needs them.
 */
#include "account/birth_date_picker.hpp"

#include <string>

#include "platform/date_time.hpp"
#include "platform/platform.hpp"
#include "shell/app_state.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {
namespace {

// Where the picker opens for a record without a usable date: a grown-up customer's year.
constexpr int kYearsBackByDefault = 30;

}  // namespace

void BirthDatePicker::OnEnable() {
  const CalendarDay today = Today();
  std::optional<CalendarDay> recorded;
  if (const AppState* state = ScreenContext(*this).FindState();
      state != nullptr && state->userInfo.user) {
    recorded = ParseBirthday(state->userInfo.user->birthday.value_or(""));
  }
  // Clamping also covers a recorded date outside the range; without a readable one, an opening in
  // 2024 shows 1 January 1994.
  shown_ =
      ClampBirthday(recorded.value_or(CalendarDay{today.year - kYearsBackByDefault, 1, 1}), today);
  Show();
}

CalendarDay BirthDatePicker::Today() const {
  const DateTime now = LocalNow(platform().wallClock);
  return CalendarDay{now.year, now.month, now.day};
}

void BirthDatePicker::Step(DatePart part, std::int32_t delta) {
  shown_ = StepBirthday(shown_, part, delta, Today());
  Show();
}

void BirthDatePicker::DayStep(std::int32_t delta) {
  Step(DatePart::Day, delta);
}
void BirthDatePicker::MonthStep(std::int32_t delta) {
  Step(DatePart::Month, delta);
}
void BirthDatePicker::YearStep(std::int32_t delta) {
  Step(DatePart::Year, delta);
}

void BirthDatePicker::Show() {
  // The cuts rely on the fixed dd.MM.yyyy layout: 05.03.1990 gives 05, 03 and 1990.
  const std::string text = BirthdayText(shown_);
  if (Label* label = day.Get()) label->text = text.substr(0, 2);
  if (Label* label = month.Get()) label->text = text.substr(3, 2);
  if (Label* label = year.Get()) label->text = text.substr(6, 4);
}

void BirthDatePicker::Choose() {
  AppState* state = ScreenContext(*this).FindState();
  UserProfileScreen* screen = profile.Get();
  // Checked before anything changes, so on failure the record is as it was and the picker stays
  // open.
  if (state == nullptr || screen == nullptr) {
    platform().log.Error("BirthDatePicker: no profile screen; the date is not kept");
    return;
  }
  // Today may have moved on since the picker opened; the date still must lie before it.
  shown_ = ClampBirthday(shown_, Today());
  if (!state->userInfo.user) state->userInfo.user = User{};
  // Written before BDateEdit runs, since that call is passed no date.
  state->userInfo.user->birthday = BirthdayText(shown_);
  view().SetActive(false);
  screen->BDateEdit();
}

void BirthDatePicker::Cancel() {
  view().SetActive(false);
}

}  // namespace rorizar
