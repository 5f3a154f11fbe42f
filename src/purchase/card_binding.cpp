#include "purchase/card_binding.hpp"

#include <exception>
#include <utility>

#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "purchase/web_view_window.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

Task<void> CardBinding::BindNewCard() {
  const ScreenContext ctx(*this);
  const Weak<CardBinding> self = WeakAs(this);
  // A refused session ends the step (the phone entry screen is up): a payment page over it
  // would bind nothing and hide the sign-in.
  Task<CardResp> binding = ctx.Web().BindCard();
  CardResp card;
  std::exception_ptr undecodable;
  try {
    card = co_await ctx.Step(std::move(binding));
  } catch (const JsonError&) {
    undecodable = std::current_exception();
  }

  CardBinding* binder = self.Get();
  if (binder == nullptr) co_return;
  View* overlay = binder->webViewWindow.Get();
  WebViewWindow* window = overlay != nullptr ? overlay->GetComponent<WebViewWindow>() : nullptr;
  if (window == nullptr) {
    binder->platform().log.Error("CardBinding: no payment page overlay");
    co_return;
  }
  overlay->SetActive(true);
  // A reply that does not decode fails here, with the overlay shown and no page opened.
  if (undecodable) std::rethrow_exception(undecodable);
  if (!card.formUrl || card.formUrl->empty()) {
    binder->platform().log.Warning("CardBinding: the reply holds no form address");
    co_return;
  }
  binder->StartRoutine(window->WebViewWindowInit(*card.formUrl));
}

}  // namespace rorizar
