#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>

#include "backend/records.hpp"
#include "platform/localisation.hpp"
#include "platform/runtime/task.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/view.hpp"
#include "purchase/followed_order.hpp"
#include "shell/payment_entry.hpp"

namespace rorizar {

class ScreenContext;

// Where the customer buys water at one machine: the litres and the sum follow each other from
// the tariff, presets set common volumes, a switch chooses bonus points, and Buy pays with the
// points, the one bound card or a card picked in the card-choice pop-up. An accepted order is
// then followed for up to two minutes until the machine reports it done or cancelled.
//
// One purchase at a time: while a checkout or its follow-up runs, Buy and the card rows do
// nothing, since every further tap would be a new order and a second charge.
class PaymentScreen final : public Component, public PaymentEntry {
  RORIZAR_COMPONENT(PaymentScreen)
 public:
  std::optional<Rorizar> choosenVodomat;
  Weak<Label> vodomatNumber;
  Weak<Label> waterCost;
  Weak<TextInput> waterAmountInput;
  Weak<TextInput> priceInput;
  // Says that the litres typed are no whole number, so nothing can be ordered.
  Weak<View> litresNote;
  // Says that a volume is more than can be ordered: its sum does not fit the sum field.
  Weak<View> amountNote;
  bool usingBonuses = false;
  Weak<View> choseCardPopUp;
  Weak<View> goToSettingsPopUp;
  Weak<View> timerPopUp;
  Weak<View> loading;
  Weak<View> done;
  Weak<View> error;
  Weak<Image> background;
  Weak<View> isOn;
  Weak<View> isOff;
  Weak<Image> image1;
  Weak<Image> image2;
  Weak<Image> image3;
  // The tariff every computation uses; 0 until one is known.
  float waterPrice = 0;
  Water water;
  // The follow-up's status line.
  Weak<Label> statusText;

  void InitializePayment(const Rorizar& vodomat) override;
  // The sum was typed: the litres follow, and the sum is rewritten for whole litres.
  void CountWater();
  // The litres were typed: the sum follows, and the matching preset lights up.
  void CountPrice();
  void SetWaterAmount(std::int32_t amount);
  void UsingBonuses();
  void BuyWater();
  // The go-to-settings pop-up's own close control.
  void CloseGoToSettings();
  // Sends the purchase and follows an accepted order to its end. Returns to the caller once the
  // request is under way.
  Task<void> CheckOut(Water waterToBuy);
  // Follows `order`, as the purchase answered it, polling the service until the machine reports
  // an end or two minutes pass.
  Task<void> TimerShow(BuyResp order);
  // Takes up the follow-up of an order a previous run of the client was following, on this
  // screen opened at its machine: for the time left of its two minutes, or, when they are over,
  // by asking the order once and telling its end. Never buys.
  Task<void> Resume(FollowedOrder kept);

  // A checkout or its follow-up is running: a further purchase must wait for its end.
  bool CheckoutRunning() const { return checkoutRunning_; }

  BOOST_DESCRIBE_CLASS(PaymentScreen, (),
                       (choosenVodomat, vodomatNumber, waterCost, waterAmountInput, priceInput,
                        litresNote, amountNote, usingBonuses, choseCardPopUp, goToSettingsPopUp,
                        timerPopUp, loading, done, error, background, isOn, isOff, image1, image2,
                        image3, waterPrice, water, statusText, CountWater, CountPrice,
                        SetWaterAmount, UsingBonuses, BuyWater, CloseGoToSettings),
                       (), ())

 protected:
  void OnEnable() override;

 private:
  class RunningCheckout;

  Task<void> Activate();
  // The order as the store keeps it while it is followed.
  FollowedOrder ToFollow(const BuyResp& order) const;
  // Whether the first question about the order waits for the five-second beat of the countdown
  // or goes out at once (a follow-up taken up again knows only what the order was long ago).
  enum class FirstAsk { OnTheBeat, AtOnce };
  Task<void> FollowOrder(BuyResp order, int remaining, FirstAsk firstAsk);
  // The follow-up's end: its message and marks, held in sight for a while, then home after a
  // success seen from here.
  Task<void> ShowEnd(BuyResp order, bool timedOut, Language language);
  void PaintPresets(std::int32_t volume);
  // Whether the sum of `cost` fits the sum field whole, with its two decimals.
  bool SumFits(float cost) const;
  // Shows the note that matches `litres_`, and hides the other.
  void ShowLitresNotes();
  // This screen is the one the customer sees.
  bool Shown(const ScreenContext& ctx) const;

  bool checkoutRunning_ = false;
  // What the litres field holds: a number of litres, nothing yet, or a text that is no number of
  // litres (a fraction, a sign, other scripts' digits), which must never be read as some other
  // volume.
  // A whole number can still be too many: one whose sum the sum field cannot show whole.
  enum class Litres { Whole, Empty, NotWhole, TooMany };
  Litres litres_ = Litres::Whole;
};

}  // namespace rorizar
