/*
 * Drives the backend over HTTP for a test. Perform carries out one blocking libcurl request; the
 * other methods choose its headers and body, check for status 200 and turn the JSON reply into
 * records. A refusal goes down as a non-fatal test failure and the caller gets an empty value, so
 * a test runs on unless it checks the result. The usual order is SignIn for a token, then BindCard
 * or Machines with it, then BuyAndWait. The object keeps only the address and the admin token.
 */
#include "tests/journeys/end_to_end/service_calls.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "backend/json.hpp"

namespace rorizar::journey {

namespace {

// libcurl may call this several times for one reply, so it appends. Returning anything but the
// full byte count makes libcurl abort the transfer with a write error.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* into) {
  static_cast<std::string*>(into)->append(data, size * count);
  return size * count;
}

// One deleter for both libcurl types; the pointer's type picks the overload, so handle and header
// list are freed on every return path.
struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

ServiceReply ServiceCalls::Perform(const std::string& method, const std::string& path,
                                   const std::string& body,
                                   const std::vector<std::string>& headers) const {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    ADD_FAILURE() << "curl_easy_init failed";
    return {};
  }
  // Only a prefix at position 0 counts as absolute: "/api/v1/user" gets the address in front,
  // while a form URL starting with "http" goes out unchanged.
  const std::string url = path.rfind("http", 0) == 0 ? path : address_ + path;
  ServiceReply reply;
  curl_slist* list = nullptr;
  for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
  // libcurl keeps a pointer to this list, not a copy, so it has to live until the transfer is
  // over.
  std::unique_ptr<curl_slist, CurlDeleter> headerList(list);
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headerList.get());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
  // Limits the whole transfer to 20 seconds; NOSIGNAL keeps libcurl from using signals for its
  // timeouts.
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  // Any other method goes out as libcurl's default GET and `body` is ignored. POSTFIELDS isn't
  // copied either; the explicit size sends the body whole even with zero bytes in it.
  if (method == "POST") {
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  const CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK) {
    // Status stays 0 and the error text replaces any partial body, so the callers' `<< reply.body`
    // prints the reason.
    reply.body = curl_easy_strerror(code);
    return reply;
  }
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

ServiceReply ServiceCalls::Get(const std::string& path, const std::string& token) const {
  return Perform("GET", path, "", {"token: " + token});
}

ServiceReply ServiceCalls::PostJson(const std::string& path, const std::string& json,
                                    const std::string& token) const {
  std::vector<std::string> headers = {"Content-Type: application/json"};
  // Without a token the header is left out altogether, as in SignIn's two requests.
  if (!token.empty()) headers.push_back("Token: " + token);
  return Perform("POST", path, json, headers);
}

ServiceReply ServiceCalls::PostForm(const std::string& path, const std::string& form) const {
  return Perform("POST", path, form, {"Content-Type: application/x-www-form-urlencoded"});
}

// `phone` is pasted into the JSON without escaping, so pass plain digits. A refused registration
// is recorded but the login is still tried; only the login decides whether the result is "".
std::string ServiceCalls::SignIn(const std::string& phone) const {
  const auto registered = PostJson("/api/v1/register", R"({"phone":")" + phone + R"("})");
  EXPECT_EQ(registered.status, 200) << registered.body;
  const auto login = PostJson("/api/v1/login", R"({"phone":")" + phone + R"(","code":1234})");
  EXPECT_EQ(login.status, 200) << login.body;
  if (login.status != 200) return "";
  return FromJson<UserInfo>(login.body).access_token.value_or("");
}

std::string ServiceCalls::BindCard(const std::string& token) const {
  const auto started = PostJson("/api/v1/user/cards/bind", "", token);
  EXPECT_EQ(started.status, 200) << started.body;
  if (started.status != 200) return "";
  // The service's reply names the form to submit, which Perform accepts as a path or a full URL.
  const std::string form = FromJson<CardResp>(started.body).formUrl.value_or("");
  // Already form-encoded: "+" is a space and %2F a slash, so the expiry reads 12/39.
  const auto submitted = PostForm(form, "number=4242+4242+4242+4242&expiry=12%2F39&cvc=123");
  EXPECT_EQ(submitted.status, 200) << submitted.body;
  const auto cards = Customer(token).cards.value_or(std::vector<Card>{});
  // The binding id is read back from the customer's record, so the customer must have had no card
  // before this call.
  EXPECT_EQ(cards.size(), 1u);
  return cards.empty() ? "" : cards.back().bindingId.value_or("");
}

std::vector<Rorizar> ServiceCalls::Machines(const std::string& token) const {
  const auto reply = Get("/api/v1/vodomats", token);
  EXPECT_EQ(reply.status, 200) << reply.body;
  if (reply.status != 200) return {};
  return FromJson<Vodomats>(reply.body).vodomats;
}

Order ServiceCalls::BuyAndWait(const std::string& token, const Rorizar& machine, int volume,
                               bool useBonus, const std::string& cardBindingId) const {
  Water water;
  water.volume = volume;
  // A missing id becomes 0; an id that isn't a number makes std::stoi throw.
  water.idVodomat = std::stoi(machine.id.value_or("0"));
  water.useBonus = useBonus;
  if (!cardBindingId.empty()) water.cardBindingId = cardBindingId;
  const auto bought = PostJson("/api/v1/buy", ToJson(water), token);
  EXPECT_EQ(bought.status, 200) << bought.body;
  if (bought.status != 200) return {};
  Order order = FromJson<BuyResp>(bought.body).order.value_or(Order{});
  // Polls about every 20 ms. The deadline is checked only between requests, so a slow last request
  // can stretch the wait past 20 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto state = Get("/api/v1/order/" + std::to_string(order.id), token);
    EXPECT_EQ(state.status, 200) << state.body;
    // Hands back the order as last read, since this poll brought nothing newer.
    if (state.status != 200) return order;
    order = FromJson<BuyResp>(state.body).order.value_or(Order{});
    // A substring match, so the status may have other words around it.
    if (order.waterStatus.value_or("").find("выполнил") != std::string::npos) return order;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "order " << order.id << " was not poured: " << order.waterStatus.value_or("");
  return order;
}

User ServiceCalls::Customer(const std::string& token) const {
  const auto reply = Get("/api/v1/user", token);
  EXPECT_EQ(reply.status, 200) << reply.body;
  if (reply.status != 200) return {};
  return FromJson<UserInfo>(reply.body).user.value_or(User{});
}

Stocks ServiceCalls::Promotions(const std::string& token) const {
  const auto reply = Get("/api/v1/stocks", token);
  EXPECT_EQ(reply.status, 200) << reply.body;
  if (reply.status != 200) return {};
  return FromJson<Stocks>(reply.body);
}

void ServiceCalls::SetFaults(const std::string& json) const {
  const auto reply = Perform("POST", "/admin/faults", json,
                             {"Content-Type: application/json", "Admin-Token: " + adminToken_});
  // ASSERT_EQ works here because the function returns void; it leaves only this function, not the
  // calling test.
  ASSERT_EQ(reply.status, 200) << reply.body;
}

}  // namespace rorizar::journey
