#include "purchase/payment_screen.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "backend/json.hpp"
#include "backend/percent_encoding.hpp"
#include "backend/request_pipeline.hpp"
#include "backend/web_handler.hpp"
#include "platform/customer_texts.hpp"
#include "platform/number_text.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"
#include "platform/secret_mask.hpp"
#include "platform/typed_number.hpp"
#include "purchase/chose_card_pop_up.hpp"
#include "purchase/water_status.hpp"
#include "shell/app_manager.hpp"
#include "shell/app_state.hpp"
#include "shell/bottom_bar.hpp"
#include "shell/order_status_text.hpp"
#include "shell/pop_up.hpp"
#include "shell/screen_context.hpp"
#include "shell/screens.hpp"

namespace rorizar {
namespace {

constexpr Color kPresetNormal = Color::Rgba(15, 28, 68, 255);
constexpr Color kHighlight = Color::Rgba(102, 172, 44, 255);
constexpr Color kSwitchOff = Color::Rgba(179, 179, 179, 255);

constexpr int kFollowUpSeconds = 120;
constexpr int kOrderPollEverySeconds = 5;
constexpr double kEndingHoldSeconds = 5;

// A view that was never set or is already gone is passed over, so callers can switch optional
// pieces without checking them.
void SetShown(const Weak<View>& view, bool shown) {
  if (View* v = view.Get()) v->SetActive(shown);
}

void SetFieldText(const Weak<TextInput>& field, std::string text) {
  // Without the change event: the other field's handler must not run again and rewrite the
  // text the customer just typed.
  if (TextInput* input = field.Get()) input->SetTextWithoutNotify(std::move(text));
}

std::string FieldText(const Weak<TextInput>& field) {
  const TextInput* input = field.Get();
  return input != nullptr ? input->text() : std::string();
}

// Whole litres for a sum at a tariff, truncated toward zero. A tariff of 0 (not yet known)
// buys nothing, and a quotient beyond the integers is no volume anyone can pour.
std::int32_t LitresFor(float sum, float tariff) {
  if (tariff == 0) return 0;
  const float litres = sum / tariff;
  if (!std::isfinite(litres)) return 0;
  constexpr float kLargest = 2147483520.0f;  // the largest float below 2^31
  // Converting a float outside the integer's range is undefined, so the range is tested before the
  // cast. NaN has to be caught earlier, by the finite test, because both comparisons here are
  // false for it.
  if (litres >= kLargest || litres <= -kLargest) return 0;
  return static_cast<std::int32_t>(litres);
}

// The machine's status as the service words it; empty while no order is known.
std::string StatusOf(const BuyResp& reply) {
  return reply.order ? reply.order->waterStatus.value_or("") : std::string();
}

// The token of the session signed in now; absent or empty when signed out.
std::optional<std::string> SessionToken(const ScreenContext& ctx) {
  const AppState* state = ctx.FindState();
  if (state == nullptr) return std::nullopt;
  return state->userInfo.access_token;
}

// Through the bar, so that its highlight names the screen shown.
void GoHome(AppManager& manager) {
  if (View* bar = manager.bottomBar.Get()) {
    if (BottomBar* buttons = bar->GetComponent<BottomBar>()) {
      buttons->Home();
      return;
    }
  }
  manager.SwitchScreen(Screen::Home);
}

// The follow-up's order requests in flight, oldest first. They are not awaited one by one: a slow
// or lost reply must not hold up the countdown, which goes on by the second whatever the network
// does.
class OrderPolls {
 public:
  void Add(Task<BuyResp> poll) { polls_.push_back(std::move(poll)); }

  // Applies every answered poll to `order`, in the order they were sent. A refused session ends
  // the follow-up (the customer has been signed out); any other failed poll is only logged, and
  // the follow-up goes on with what it held.
  void Harvest(BuyResp& order, Log& log) {
    while (!polls_.empty() && polls_.front().Done()) {
      Task<BuyResp> poll = std::move(polls_.front());
      polls_.erase(polls_.begin());
      try {
        order = poll.Result();
      } catch (const SessionExpired&) {
        throw;
      } catch (const std::exception& e) {
        log.Error(std::string("Order follow-up: ") + e.what());
      }
    }
  }

  // The follow-up has ended: what is still out finishes on its own, and nothing reads it.
  void LetFinish() {
    for (Task<BuyResp>& poll : polls_) {
      if (!poll.Done()) Spawn(std::move(poll));
    }
    polls_.clear();
  }

 private:
  std::vector<Task<BuyResp>> polls_;
};

}  // namespace

// Marks the screen busy for as long as one checkout, with its follow-up, is running; cleared on
// every way out, a refused or undecodable reply included.
class PaymentScreen::RunningCheckout {
 public:
  explicit RunningCheckout(PaymentScreen& screen) : screen_(screen.WeakAs(&screen)) {
    screen.checkoutRunning_ = true;
  }
  ~RunningCheckout() {
    // The coroutine that holds this guard can end after the screen is destroyed, so the flag is
    // reached through the weak handle.
    if (PaymentScreen* screen = screen_.Get()) screen->checkoutRunning_ = false;
  }
  // A copy would clear the flag when it died, while the checkout was still running.
  RunningCheckout(const RunningCheckout&) = delete;
  RunningCheckout& operator=(const RunningCheckout&) = delete;

 private:
  Weak<PaymentScreen> screen_;
};

void PaymentScreen::OnEnable() {
  // Spawned, not a routine: nothing cancels a screen's loading when the customer leaves.
  Spawn(Activate());
}

Task<void> PaymentScreen::Activate() {
  const ScreenContext ctx(*this);
  const Weak<PaymentScreen> self = WeakAs(this);
  // Never done in this frame: the entry that switched here sets the machine right after the
  // switch, and what follows must see it.
  co_await NextFrame();
  ctx.Check();

  PaymentScreen* screen = self.Get();
  if (screen == nullptr) co_return;
  if (screen->choosenVodomat) {
    const Rorizar& machine = *screen->choosenVodomat;
    const std::int32_t city = machine.region ? machine.region->tid : 0;
    std::string query =
        "?id=" + PercentEncode(machine.id.value_or("")) + "&city=" + std::to_string(city);
    Task<float> asking = ctx.Web().GetWaterPrice(std::move(query));
    const float price = co_await ctx.Step(std::move(asking));
    screen = self.Get();
    if (screen == nullptr) co_return;
    if (screen->choosenVodomat) {
      screen->choosenVodomat->waterCost = price;
      screen->waterPrice = price;
    }
  }

  SetShown(screen->choseCardPopUp, false);
  SetShown(screen->goToSettingsPopUp, false);
  // A follow-up still running keeps its pop-up: the customer came back to see how it goes.
  if (!screen->checkoutRunning_) {
    SetShown(screen->timerPopUp, false);
    SetShown(screen->loading, false);
    SetShown(screen->done, false);
    SetShown(screen->error, false);
  }
}

void PaymentScreen::InitializePayment(const Rorizar& vodomat) {
  choosenVodomat = vodomat;
  const Language language = platform().localisation.language();
  if (Label* numberLabel = vodomatNumber.Get()) {
    numberLabel->text =
        Text(TextId::MachineNumber, language, {std::to_string(vodomat.externalNumber)});
  }
  if (Label* tariffLabel = waterCost.Get()) {
    tariffLabel->text = Text(TextId::Tariff, language, {FixedText(vodomat.waterCost, 2)});
  }

  SetFieldText(waterAmountInput, "0");
  SetFieldText(priceInput, "0.00");
  litres_ = Litres::Whole;
  ShowLitresNotes();
  if (waterPrice == 0) waterPrice = vodomat.waterCost;

  water = Water{};
  water.idVodomat = ParseInt32(vodomat.id.value_or("")).value_or(0);
  PaintPresets(-1);
}

void PaymentScreen::CountWater() {
  const float sum = ParseTypedAmount(FieldText(priceInput)).value_or(0.0f);
  water.volume = LitresFor(sum, waterPrice);
  const float cost = waterPrice * static_cast<float>(water.volume);
  litres_ = SumFits(cost) ? Litres::Whole : Litres::TooMany;
  SetFieldText(priceInput, litres_ == Litres::Whole ? GeneralText(cost, 7) : std::string());
  SetFieldText(waterAmountInput, std::to_string(water.volume));
  ShowLitresNotes();
}

void PaymentScreen::CountPrice() {
  const std::string typed = FieldText(waterAmountInput);
  const std::optional<std::int32_t> volume = ParseTypedCount(typed);
  if (volume) {
    litres_ = Litres::Whole;
  } else {
    litres_ =
        typed.find_first_not_of(" \t") == std::string::npos ? Litres::Empty : Litres::NotWhole;
  }
  water.volume = volume.value_or(0);
  const float cost = waterPrice * static_cast<float>(water.volume);
  if (SumFits(cost)) {
    SetFieldText(priceInput, FixedText(cost, 2));
  } else {
    // A sum cut to the field's width would show another amount than the one charged.
    litres_ = Litres::TooMany;
    SetFieldText(priceInput, "");
  }
  ShowLitresNotes();
  PaintPresets(water.volume);
}

bool PaymentScreen::SumFits(float cost) const {
  const TextInput* field = priceInput.Get();
  if (field == nullptr || field->characterLimit <= 0) return true;
  return Utf8Length(FixedText(cost, 2)) <= static_cast<std::size_t>(field->characterLimit);
}

void PaymentScreen::ShowLitresNotes() {
  // An empty field is one being typed into; it is no mistake until Buy.
  SetShown(litresNote, litres_ == Litres::NotWhole);
  SetShown(amountNote, litres_ == Litres::TooMany);
}

void PaymentScreen::SetWaterAmount(std::int32_t amount) {
  // The field has to be written before CountPrice runs, because CountPrice reads the volume back
  // from it and would otherwise restore the old amount.
  SetFieldText(waterAmountInput, std::to_string(amount));
  water.volume = amount;
  CountPrice();
}

void PaymentScreen::PaintPresets(std::int32_t volume) {
  const std::pair<const Weak<Image>*, std::int32_t> presets[] = {
      {&image1, 5}, {&image2, 10}, {&image3, 19}};
  // Each button is repainted on every call, so the earlier choice loses its highlight; a typed
  // volume of 7 matches none and leaves all three normal.
  for (const auto& [image, litres] : presets) {
    if (Image* i = image->Get()) i->color = volume == litres ? kHighlight : kPresetNormal;
  }
}

void PaymentScreen::UsingBonuses() {
  usingBonuses = !usingBonuses;
  SetShown(isOn, usingBonuses);
  SetShown(isOff, !usingBonuses);
  if (Image* b = background.Get()) b->color = usingBonuses ? kHighlight : kSwitchOff;
}

void PaymentScreen::BuyWater() {
  if (checkoutRunning_) {
    platform().log.Info("Buy: a purchase is already running; this tap does nothing");
    return;
  }
  if (litres_ == Litres::TooMany) {
    ShowLitresNotes();
    platform().log.Info("Buy: the sum of these litres does not fit its field; nothing is ordered");
    return;
  }
  if (litres_ != Litres::Whole) {
    SetShown(litresNote, true);
    platform().log.Info("Buy: the litres are no whole number; nothing is ordered");
    return;
  }
  const ScreenContext ctx(*this);
  const AppState* state = ctx.FindState();
  if (state == nullptr || !state->userInfo.user) {
    platform().log.Error("Buy: no customer to pay for");
    return;
  }
  const User& user = *state->userInfo.user;
  const float cost = waterPrice * static_cast<float>(water.volume);
  const bool enoughPoints = usingBonuses && user.pointsCount >= cost;
  const std::size_t cards = user.cards ? user.cards->size() : 0;

  if (cards == 0 && !enoughPoints) {
    SetShown(goToSettingsPopUp, true);
    return;
  }
  if (enoughPoints) {
    // Points pay it all: no card goes with it, whichever paid an earlier purchase of this visit.
    water.cardBindingId.reset();
    Spawn(CheckOut(water));
    return;
  }
  if (cards == 1) {
    water.cardBindingId = user.cards->front().bindingId;
    Spawn(CheckOut(water));
    return;
  }
  // The card is the one the customer taps, never one left from before.
  water.cardBindingId.reset();
  // Shown first: the pop-up takes its place as the one instance when it first comes into being.
  SetShown(choseCardPopUp, true);
  if (ChoseCardPopUp* popUp = ChoseCardPopUp::InstanceIn(scene())) {
    popUp->CardsPopUpInit(*this);
  } else {
    platform().log.Error("Buy: the card-choice pop-up is missing");
  }
}

void PaymentScreen::CloseGoToSettings() {
  SetShown(goToSettingsPopUp, false);
}

Task<void> PaymentScreen::CheckOut(Water waterToBuy) {
  Log& log = platform().log;
  if (checkoutRunning_) {
    log.Info("Buy: a purchase is already running; this tap does nothing");
    co_return;
  }
  const RunningCheckout running(*this);
  const ScreenContext ctx(*this);
  const Weak<PaymentScreen> self = WeakAs(this);
  Localisation& localisation = platform().localisation;

  if (waterToBuy.idVodomat == 0 || waterToBuy.volume == 0) {
    log.Warning("Water idVodomat, volume or card not set");
  }
  if (waterToBuy.cardBindingId && waterToBuy.cardBindingId->empty()) {
    log.Info("Buying water without card");
  }
  waterToBuy.useBonus = usingBonuses;
  water.useBonus = usingBonuses;

  // A refusal or a refused session ends the checkout here, with the service's or the sign-out's
  // message left in sight.
  Task<BuyResp> buying = ctx.Web().Buy(std::move(waterToBuy));
  BuyResp order = co_await ctx.Step(std::move(buying));

  PaymentScreen* screen = self.Get();
  if (screen == nullptr) co_return;
  if (ContainsAny(LowerCaseText(StatusOf(order)),
                  {water_status::kAccepted, water_status::kQueued, water_status::kProcessing})) {
    // Kept before the follow-up shows anything: a client closed or killed from here on takes the
    // follow-up up again at its next start instead of leaving the customer to guess.
    KeepFollowedOrder(screen->platform().store, log, screen->ToFollow(order));
    Task<void> following = screen->TimerShow(std::move(order));
    co_await ctx.Step(std::move(following));
    co_return;
  }
  // Not accepted: the service's own words say why, so the tap on Buy is never left unanswered.
  std::string received = StatusOf(order);
  if (received.empty()) received = Text(TextId::OrderNotAccepted, localisation);
  if (PopUp* popUp = ctx.FindPopUp()) popUp->ShowMessage(received);
}

FollowedOrder PaymentScreen::ToFollow(const BuyResp& order) const {
  FollowedOrder kept;
  kept.orderId = order.order ? order.order->id : 0;
  kept.machine = choosenVodomat;
  kept.litres = water.volume;
  kept.sum = FieldText(priceInput);
  kept.startedAt = static_cast<double>(platform().wallClock.NowUnixMillis()) / 1000.0;
  kept.waterStatus = StatusOf(order);
  return kept;
}

Task<void> PaymentScreen::TimerShow(BuyResp order) {
  return FollowOrder(std::move(order), kFollowUpSeconds, FirstAsk::OnTheBeat);
}

Task<void> PaymentScreen::Resume(FollowedOrder kept) {
  Log& log = platform().log;
  if (checkoutRunning_) {
    log.Info("A purchase is already being followed; the kept order waits for its end");
    co_return;
  }
  const RunningCheckout running(*this);
  const ScreenContext ctx(*this);
  const Weak<PaymentScreen> self = WeakAs(this);
  const Language language = platform().localisation.language();

  // The fields show what was bought, as they did then; the success message quotes the sum.
  SetFieldText(waterAmountInput, std::to_string(kept.litres));
  SetFieldText(priceInput, kept.sum.value_or(""));
  water.volume = kept.litres;
  litres_ = Litres::Whole;
  ShowLitresNotes();
  PaintPresets(kept.litres);

  BuyResp order;
  order.order = Order{};
  order.order->id = kept.orderId;
  order.order->waterStatus = kept.waterStatus;
  const double now = static_cast<double>(platform().wallClock.NowUnixMillis()) / 1000.0;
  const int left = FollowUpSecondsLeft(kept, now, kFollowUpSeconds);
  const std::string orderId = std::to_string(kept.orderId);
  log.Info("Taking up the follow-up of order " + orderId + ": " + std::to_string(left) +
           " s of it left");
  if (left > 0) {
    Task<void> following = FollowOrder(std::move(order), left, FirstAsk::AtOnce);
    co_await ctx.Step(std::move(following));
    co_return;
  }

  // The two minutes are over: the order has ended one way or another by now, and one question
  // tells which.
  SetShown(timerPopUp, true);
  SetShown(loading, true);
  SetShown(done, false);
  SetShown(error, false);
  if (Label* label = statusText.Get()) label->text = Text(TextId::OrderAsking, language, {orderId});
  Task<BuyResp> asking = ctx.Web().GetOrder(kept.orderId, order);
  try {
    order = co_await ctx.Step(std::move(asking));
  } catch (const SessionExpired&) {
    // Signed out, with the store cleared: the order is no longer this client's to tell.
    if (PaymentScreen* left = self.Get()) SetShown(left->timerPopUp, false);
    throw;
  } catch (const RequestRefused& refused) {
    // The service's words are in sight; what became of the order stays unknown.
    log.Warning(std::string("The kept order could not be asked about: ") + refused.what());
  } catch (const JsonError& e) {
    log.Error(std::string("The kept order's reply cannot be read: ") + e.what());
  }
  PaymentScreen* screen = self.Get();
  if (screen == nullptr) co_return;
  Task<void> ending = screen->ShowEnd(std::move(order), /*timedOut=*/true, language);
  co_await ctx.Step(std::move(ending));
}

Task<void> PaymentScreen::FollowOrder(BuyResp order, int remaining, FirstAsk firstAsk) {
  const ScreenContext ctx(*this);
  const Weak<PaymentScreen> self = WeakAs(this);
  // The follow-up's texts stay in the language of the moment it starts.
  const Language language = platform().localisation.language();
  // The order belongs to the session it was bought in. Once that has ended (the customer signed
  // out), nobody here is to be told about it, and asking with no session would only be refused.
  const std::optional<std::string> session = SessionToken(ctx);
  SetShown(timerPopUp, true);
  const Weak<Label> status = statusText;
  const auto setStatusText = [&status](std::string text) {
    if (Label* label = status.Get()) label->text = std::move(text);
  };

  Log& log = platform().log;
  OrderPolls polls;
  const auto ask = [&ctx, &polls, &order] {
    const std::int32_t orderId = order.order ? order.order->id : 0;
    if (WebHandler* web = ctx.FindWeb()) polls.Add(web->GetOrder(orderId, order));
  };
  if (firstAsk == FirstAsk::AtOnce) ask();
  PaymentScreen* screen = this;
  while (!ContainsAny(LowerCaseText(StatusOf(order)),
                      {water_status::kSent, water_status::kDone, water_status::kCancelled}) &&
         remaining > 0) {
    setStatusText(Text(TextId::OrderWait, language,
                       {std::to_string(remaining), ShownOrderStatus(StatusOf(order), language)}));
    SetShown(screen->loading, true);
    --remaining;
    SecondsWait second = Seconds(1);
    co_await second;
    ctx.Check();
    screen = self.Get();
    if (screen == nullptr) co_return;
    if (SessionToken(ctx) != session) {
      log.Info("Order follow-up: the session it began in has ended; it stops here");
      polls.LetFinish();
      SetShown(screen->timerPopUp, false);
      co_return;
    }
    polls.Harvest(order, log);
    if (remaining % kOrderPollEverySeconds == 0) ask();
  }
  polls.LetFinish();
  // Only an order that reached no end at all has timed out; one that ended at the last second
  // must not be followed by an error.
  Task<void> ending = screen->ShowEnd(std::move(order), remaining == 0, language);
  co_await ctx.Step(std::move(ending));
}

Task<void> PaymentScreen::ShowEnd(BuyResp order, bool timedOut, Language language) {
  const ScreenContext ctx(*this);
  const Weak<PaymentScreen> self = WeakAs(this);
  const std::string lowered = LowerCaseText(StatusOf(order));
  const bool succeeded = ContainsAny(lowered, {water_status::kSent, water_status::kDone});
  const bool cancelled = !succeeded && ContainsAny(lowered, {water_status::kCancelled});
  std::string ending;
  if (succeeded) {
    ending = Text(TextId::OrderSuccess, language, {FieldText(priceInput)});
    SetShown(loading, false);
    SetShown(done, true);
    SetShown(error, false);
  } else if (cancelled) {
    ending = Text(TextId::OrderCancelled, language);
    SetShown(loading, false);
  } else if (timedOut) {
    ending = Text(TextId::OrderTimedOut, language);
    SetShown(done, false);
    SetShown(error, true);
    SetShown(loading, false);
  } else {
    co_return;
  }
  if (Label* label = statusText.Get()) label->text = ending;
  // Told, so done with: a later start must not follow it again.
  ForgetFollowedOrder(platform().store, platform().log);
  // The follow-up's pop-up belongs to this screen: a customer who went elsewhere meanwhile is
  // told the end where they are.
  if (!Shown(ctx)) {
    if (PopUp* popUp = ctx.FindPopUp()) popUp->ShowMessage(ending, kEndingHoldSeconds);
  }
  // Every ending stays in sight for a while before the pop-up goes.
  SecondsWait hold = Seconds(kEndingHoldSeconds);
  co_await hold;
  ctx.Check();
  PaymentScreen* screen = self.Get();
  if (screen == nullptr) co_return;
  SetShown(screen->timerPopUp, false);
  // Home shows the new balance, but only a customer still waiting here is taken there; one who
  // went on to something else stays with it. The bar's highlight goes with the switch.
  if (succeeded && screen->Shown(ctx)) GoHome(ctx.Manager());
}

bool PaymentScreen::Shown(const ScreenContext& ctx) const {
  const AppManager* manager = ctx.FindManager();
  return manager != nullptr && manager->activeScreenIndex == Screen::Payment;
}

}  // namespace rorizar
