#include "purchase/order_resumer.hpp"

#include <optional>
#include <utility>

#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"
#include "purchase/followed_order.hpp"
#include "purchase/payment_screen.hpp"
#include "shell/app_manager.hpp"
#include "shell/app_state.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

// One look at the store at a time, however often the client comes to the front meanwhile.
class OrderResumer::Looking {
 public:
  explicit Looking(OrderResumer& resumer) : resumer_(resumer.WeakAs(&resumer)) {
    resumer.looking_ = true;
  }
  ~Looking() {
    if (OrderResumer* resumer = resumer_.Get()) resumer->looking_ = false;
  }
  Looking(const Looking&) = delete;
  Looking& operator=(const Looking&) = delete;

 private:
  Weak<OrderResumer> resumer_;
};

void OrderResumer::Start() {
  returnsSeen_ = platform().app.ReturnsToFront();
  Spawn(TakeUp());
}

void OrderResumer::Update() {
  const std::uint64_t returns = platform().app.ReturnsToFront();
  if (returns == returnsSeen_) return;
  returnsSeen_ = returns;
  if (!looking_) Spawn(TakeUp());
}

Task<void> OrderResumer::TakeUp() {
  const Looking looking(*this);
  const ScreenContext ctx(*this);
  const Weak<OrderResumer> self = WeakAs(this);
  // The manager decides the first screen and the session when it wakes; this comes after, once
  // the first frame has run, and the payment screen it opens has woken too.
  co_await NextFrame();
  ctx.Check();
  OrderResumer* resumer = self.Get();
  if (resumer == nullptr) co_return;
  KeyValueStore& store = resumer->platform().store;
  Log& log = resumer->platform().log;
  std::optional<FollowedOrder> kept = ReadFollowedOrder(store, log);
  if (!kept) co_return;

  if (!ctx.State().SignedIn()) {
    // Signing out forgets the order; one found without a session is left from a session that
    // could not be restored, and belongs to nobody here.
    log.Info("A followed order was kept, but nobody is signed in; forgotten");
    ForgetFollowedOrder(store, log);
    co_return;
  }
  PaymentScreen* payment = resumer->paymentScreen.Get();
  if (payment == nullptr) {
    log.Error("A followed order was kept, but there is no payment screen to follow it on");
    co_return;
  }
  // This run is following it already.
  if (payment->CheckoutRunning()) co_return;
  ctx.Manager().PaymentScreen(*kept->machine);
  // Started in this frame, so the screen's own start sees a follow-up running and leaves its
  // pop-up shown.
  Spawn(payment->Resume(std::move(*kept)));
}

}  // namespace rorizar
