#include <ctime>
#include <optional>
#include <string>

#include "endpoints.hpp"
#include "secrets.hpp"
#include "server_log.hpp"
#include "text_escaping.hpp"
#include "wire.hpp"

namespace rorizar::devserver {

namespace {

// Long enough to type a card in, short enough that a leaked address is soon worthless.
constexpr std::int64_t kFormLifetimeMs = 15 * 60 * 1000;
// Used both for the address handed out and for the route pattern, so the two cannot drift apart.
constexpr const char* kFormPath = "/cards/form/";

// The number and the code have been through Digits; the expiry and the holder are as typed and
// must be escaped before they go into a page.
struct CardInput {
  std::string number;  // digits only
  std::string expiry;
  std::string cvc;
  std::string holder;
};

// Drops the spaces and hyphens people type between groups. Other characters are dropped as well
// but clear the flag: "4000-12x" gives "400012" with clean false, so the caller must look at the
// flag and not only at the digits.
std::string Digits(const std::string& text, bool& clean) {
  std::string digits;
  clean = true;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c != ' ' && c != '-') {
      clean = false;
    }
  }
  return digits;
}

// Luhn check: from the right, every second digit is doubled and the sum must end in 0. For "59"
// that is 9 + 1 = 10, as 5 doubled is 10 and 10 - 9 is 1. An empty text sums to 0 and passes, so
// the length has to be checked separately.
bool PassesLuhn(const std::string& digits) {
  int sum = 0;
  bool twice = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int d = *it - '0';
    if (twice) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
    twice = !twice;
  }
  return sum % 10 == 0;
}

// "MM/YY" or "MM/YYYY", or the same digits without the slash as a phone's number pad types
// them ("1239"), not yet past: a card is valid through the last day of its month.
bool ExpiryValid(const std::string& text) {
  const auto slash = text.find('/');
  std::string month;
  std::string year;
  if (slash != std::string::npos) {
    month = text.substr(0, slash);
    year = text.substr(slash + 1);
  } else if (text.size() == 4 || text.size() == 6) {
    month = text.substr(0, 2);
    year = text.substr(2);
  } else {
    return false;
  }
  if (month.empty() || month.size() > 2 || (year.size() != 2 && year.size() != 4)) return false;
  for (const char c : month + year) {
    if (c < '0' || c > '9') return false;
  }
  const int m = std::stoi(month);
  int y = std::stoi(year);
  if (year.size() == 2) y += 2000;
  if (m < 1 || m > 12) return false;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int thisYear = local.tm_year + 1900;
  const int thisMonth = local.tm_mon + 1;
  return y > thisYear || (y == thisYear && m >= thisMonth);
}

// Which field a refusal is about, so the form can point at it.
enum class Field { None, Number, Expiry, Cvc, Holder };

// The text is shown to the customer as it stands; the field tells ReplyForm which input to mark.
struct Refusal {
  std::string text;
  Field field;
};

// The problem with the entered card, or nullopt when it can be bound.
std::optional<Refusal> Problem(const CardInput& card, bool numberClean, bool cvcClean) {
  // Checks run in the order of the fields on the page, and the first problem is the one reported.
  if (!numberClean) return Refusal{"Номер карты состоит из цифр.", Field::Number};
  // The minimum of 12 digits is also what lets SubmitForm cut off the last four without a check of
  // its own.
  if (card.number.size() < 12 || card.number.size() > 19 || !PassesLuhn(card.number)) {
    return Refusal{"Проверьте номер карты.", Field::Number};
  }
  if (!ExpiryValid(card.expiry))
    return Refusal{"Проверьте срок действия карты (ММ/ГГ).", Field::Expiry};
  // Tested before the length, because "12a3" has already been reduced to "123" and would pass as a
  // three-digit code.
  if (!cvcClean) return Refusal{"Код CVC состоит из цифр.", Field::Cvc};
  if (card.cvc.size() < 3 || card.cvc.size() > 4) return Refusal{"Проверьте код CVC.", Field::Cvc};
  // An empty holder is accepted; the page does not require one either.
  if (card.holder.size() > 100)
    return Refusal{"Имя держателя карты слишком длинное.", Field::Holder};
  return std::nullopt;
}

// The title is escaped here, but the content goes in as HTML, so callers must escape any text they
// put into it.
void ReplyPage(httplib::Response& response, int status, const std::string& title,
               const std::string& content) {
  const std::string page =
      "<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>" +
      HtmlEscape(title) +
      "</title><style>"
      "body{font-family:sans-serif;margin:24px;color:#0f1c44}"
      "label{display:block;margin-top:12px}"
      "input{font-size:18px;width:100%;box-sizing:border-box;padding:8px}"
      "button{margin-top:20px;font-size:18px;padding:10px 24px;background:#66ac2c;color:#fff;"
      "border:0;border-radius:6px}.error{color:#c62828}"
      "</style></head><body><h1>" +
      HtmlEscape(title) + "</h1>" + content + "</body></html>";
  response.status = status;
  response.set_content(page, "text/html; charset=utf-8");
  // The address is the form's only key: keep it out of caches and out of other sites' logs.
  response.set_header("Cache-Control", "no-store");
  response.set_header("Referrer-Policy", "no-referrer");
  // Nothing may be loaded, scripts included; the exceptions are the inline style above and posting
  // the form back to this server.
  response.set_header("Content-Security-Policy",
                      "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
}

// Only the value is escaped: the name and the extra attributes are inserted as markup and must be
// fixed text from the code.
std::string Input(const char* name, const char* extra, Field field, Field wrong,
                  const std::string& value = "") {
  std::string html = std::string("<input id=\"") + name + "\" name=\"" + name + "\" " + extra;
  if (!value.empty()) html += " value=\"" + HtmlEscape(value) + "\"";
  // The field in error is announced, and the cursor is put back into it.
  if (field == wrong) html += " aria-invalid=\"true\" aria-describedby=\"error\" autofocus";
  return html + ">";
}

// What the customer typed comes back after a refusal, so that only the wrong part is typed
// again; the card code never does, as it must not outlive the one submission.
struct Typed {
  std::string number;
  std::string expiry;
  std::string holder;
};

void ReplyForm(httplib::Response& response, int status, const std::string& error, Field wrong,
               const Typed& typed) {
  std::string content;
  if (!error.empty()) {
    content += "<p id=\"error\" class=\"error\" role=\"alert\">" + HtmlEscape(error) + "</p>";
  }
  content +=
      "<form method=\"post\" autocomplete=\"off\">"
      "<label for=\"number\">Номер карты</label>" +
      Input("number",
            "inputmode=\"numeric\" autocomplete=\"cc-number\" maxlength=\"23\" "
            "placeholder=\"0000 0000 0000 0000\" required",
            Field::Number, wrong, typed.number) +
      "<label for=\"expiry\">Срок действия (ММ/ГГ)</label>" +
      Input("expiry",
            "inputmode=\"numeric\" autocomplete=\"cc-exp\" maxlength=\"7\" "
            "placeholder=\"12/29\" required",
            Field::Expiry, wrong, typed.expiry) +
      "<label for=\"cvc\">CVC</label>" +
      Input("cvc", "inputmode=\"numeric\" autocomplete=\"cc-csc\" maxlength=\"4\" required",
            Field::Cvc, wrong) +
      "<label for=\"holder\">Имя держателя</label>" +
      Input("holder", "autocomplete=\"cc-name\" maxlength=\"100\"", Field::Holder, wrong,
            typed.holder) +
      "<button type=\"submit\">Привязать карту</button></form>";
  ReplyPage(response, status, "Привязка банковской карты", content);
}

// Unknown, used and expired forms get this same page, so the answer does not tell which it was.
void ReplyFormGone(httplib::Response& response) {
  ReplyPage(response, 404, "Ссылка недействительна",
            "<p>Форма устарела или уже использована. Закройте страницу и начните привязку "
            "карты заново.</p>");
}

void StartBinding(Service& service, Call& call) {
  const auto secret = RandomSecret(32);
  // The address is a secret, so this reply is never written to disk; the form itself carries
  // the request key instead, and a retry after a lost reply reopens the same form.
  service.accounts.CreateCardForm(SecretDigest(secret), call.customerId, NowMs() + kFormLifetimeMs,
                                  call.requestKey);
  call.replyHoldsSecret = true;
  ReplyJson(call.response, 200, CardRespJson(service.baseAddress + kFormPath + secret));
}

void ShowForm(Service& service, Call& call) {
  if (!service.accounts.OpenCardForm(SecretDigest(call.request.matches[1].str()), NowMs())) {
    ReplyFormGone(call.response);
    return;
  }
  ReplyForm(call.response, 200, "", Field::None, Typed{});
}

void SubmitForm(Service& service, Call& call) {
  const auto digest = SecretDigest(call.request.matches[1].str());
  if (!service.accounts.OpenCardForm(digest, NowMs())) {
    ReplyFormGone(call.response);
    return;
  }
  const auto& request = call.request;
  CardInput card;
  bool numberClean = true, cvcClean = true;
  card.number = Digits(request.get_param_value("number"), numberClean);
  card.expiry = request.get_param_value("expiry");
  card.cvc = Digits(request.get_param_value("cvc"), cvcClean);
  card.holder = request.get_param_value("holder");
  if (const auto problem = Problem(card, numberClean, cvcClean)) {
    // As typed, within the field's own length, so a wrong character can be seen and mended.
    const Typed typed{request.get_param_value("number").substr(0, 23), card.expiry, card.holder};
    ReplyForm(call.response, 400, problem->text, problem->field, typed);
    return;
  }

  // Only the last four digits are kept: the full number and the code go no further than here.
  const CardRow row{"•••• " + card.number.substr(card.number.size() - 4), RandomSecret(16)};
  const auto customer = service.accounts.CompleteCardForm(digest, NowMs(), row);
  if (!customer) {
    ReplyFormGone(call.response);
    return;
  }
  LogLine("card " + row.mask + " bound for customer " + std::to_string(*customer));
  ReplyPage(call.response, 200, "Карта привязана",
            "<p>Карта " + HtmlEscape(row.mask) +
                " привязана. Закройте страницу, чтобы вернуться в приложение.</p>");
}

void Unbind(Service& service, Call& call) {
  const auto body = ReadBody<UnbindCadrd>(call.request.body, {"cardBindingId"});
  const auto bindingId = body.cardBindingId.value_or("");
  if (bindingId.empty()) throw HttpError(400, "cardBindingId is empty");
  // Unbinding a card that is not bound leaves the account as asked: a repeated tap gets the
  // same answer as the first.
  const auto contacts = service.catalogue.Contacts();
  std::string reply;
  const auto within = [&](Connection& sql) {
    const auto customer = AccountStore::CustomerIn(sql, call.customerId);
    if (!customer) throw HttpError(500, "customer record missing");
    reply = UserInfoJson(*customer, contacts, nullptr);
    if (call.recordReplyWithin) call.recordReplyWithin(sql, 200, reply);
  };
  if (!service.accounts.RemoveCard(call.customerId, bindingId, within)) {
    LogLine("unbind: customer " + std::to_string(call.customerId) + " has no such card");
  }
  ReplyJson(call.response, 200, reply);
}

}  // namespace

void AddCardEndpoints(Router& router) {
  auto& service = router.Services();
  router.Post("/api/v1/user/cards/bind", Access::Customer, Body::None,
              [&service](Call& call) { StartBinding(service, call); });
  router.Post("/api/v1/user/cards/unbind", Access::Customer, Body::Json,
              [&service](Call& call) { Unbind(service, call); });
  // Must match the secrets that StartBinding puts into addresses: exactly 64 lower-case hex
  // digits, captured as matches[1] for both handlers.
  const std::string form = std::string(kFormPath) + "([0-9a-f]{64})";
  router.Get(form, Access::Anyone, [&service](Call& call) { ShowForm(service, call); });
  router.Post(form, Access::Anyone, Body::Form,
              [&service](Call& call) { SubmitForm(service, call); });
}

}  // namespace rorizar::devserver
