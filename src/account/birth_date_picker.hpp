#pragma once

#include <boost/describe.hpp>
#include <cstdint>

#include "account/birth_date.hpp"
#include "account/user_profile_screen.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"

namespace rorizar {

// The birth date picker of the profile: day, month and year, each moved by its buttons, never
// today or later nor before 1900. Choosing writes the date into the customer record as "dd.MM.yyyy"
// and has the profile send it.
class BirthDatePicker final : public Component {
  RORIZAR_COMPONENT(BirthDatePicker)
 public:
  Weak<Label> day;
  Weak<Label> month;
  Weak<Label> year;
  Weak<UserProfileScreen> profile;

  void DayStep(std::int32_t delta);
  void MonthStep(std::int32_t delta);
  void YearStep(std::int32_t delta);
  void Choose();
  void Cancel();

  const CalendarDay& Shown() const { return shown_; }

  BOOST_DESCRIBE_CLASS(BirthDatePicker, (),
                       (day, month, year, profile, DayStep, MonthStep, YearStep, Choose, Cancel),
                       (), ())

 protected:
  // Every opening starts from the record's date, or from a plausible one when it has none that
  // reads as a date.
  void OnEnable() override;

 private:
  CalendarDay Today() const;
  void Step(DatePart part, std::int32_t delta);
  void Show();

  CalendarDay shown_;
};

}  // namespace rorizar
