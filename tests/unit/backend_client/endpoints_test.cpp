#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/json.hpp"
#include "backend/request_builders.hpp"
#include "platform/ui/scene_instance.hpp"
#include "tests/unit/backend_client/backend_fixture.hpp"

namespace rorizar::backend_test {
namespace {

enum class Kind { JsonPost, Get, Multipart };
enum class Completes { Awaitable, Spawned };

struct EndpointCase {
  const char* name;
  // Calls the operation; an awaitable one hands its task back.
  std::function<Task<void>(WebHandler&, ReplyCallback)> call;
  Kind kind;
  std::string path;
  std::string query;                  // as the caller passes it: appended unchanged
  std::optional<std::string> body;    // for JSON POSTs; nullopt: no body at all
  std::optional<std::string> header;  // the token header's exact name, nullopt: none
  Completes completes;
  bool hasCallback = true;
};

constexpr const char* kToken = "tok-42";

Task<void> Spawned() {
  co_return;
}

std::vector<EndpointCase> Cases() {
  const std::string water = R"({"volume":3,"idVodomat":17,"useBonus":true,"cardBindingId":"b-1"})";
  return {
      {"Register",
       [](WebHandler& w, ReplyCallback) {
         w.RegisterWraper();
         return Spawned();
       },
       Kind::JsonPost, "/api/v1/register", "", std::nullopt /* checked apart */, std::nullopt,
       Completes::Spawned, false},
      {"Login",
       [](WebHandler& w, ReplyCallback cb) {
         w.LoginWraper(std::move(cb));
         return Spawned();
       },
       Kind::JsonPost, "/api/v1/login", "", std::nullopt, std::nullopt, Completes::Spawned},
      {"UserData", [](WebHandler& w, ReplyCallback cb) { return w.GetUserDataWraper(cb); },
       Kind::Get, "/api/v1/user", "", std::nullopt, "token", Completes::Awaitable},
      {"UpdateUser",
       [](WebHandler& w, ReplyCallback cb) {
         return w.UpdateUserWrapper(cb, R"({"fullname":"Ян"})");
       },
       Kind::JsonPost, "/api/v1/user/update", "", R"({"fullname":"Ян"})", "Token",
       Completes::Awaitable},
      {"Regions", [](WebHandler& w, ReplyCallback cb) { return w.GetRegionsWrapper(cb); },
       Kind::Get, "/api/v1/regions", "", std::nullopt, "token", Completes::Awaitable},
      {"History", [](WebHandler& w, ReplyCallback cb) { return w.GetHistoryWraper(cb); }, Kind::Get,
       "/api/v1/orders", "", std::nullopt, "token", Completes::Awaitable},
      {"Stocks", [](WebHandler& w, ReplyCallback cb) { return w.GetStocksWrapper(cb); }, Kind::Get,
       "/api/v1/stocks", "", std::nullopt, "token", Completes::Awaitable},
      {"AllVodomats", [](WebHandler& w, ReplyCallback cb) { return w.GetAllVodomatsWrapper(cb); },
       Kind::Get, "/api/v1/vodomats", "", std::nullopt, "token", Completes::Awaitable},
      {"NearVodomats",
       [](WebHandler& w, ReplyCallback cb) {
         return w.GetVodomatsAddressesWrapper(cb, "/?lat=58.01&lng=56.25");
       },
       Kind::Get, "/api/v1/vodomats/near", "/?lat=58.01&lng=56.25", std::nullopt, "token",
       Completes::Awaitable},
      {"WaterPrice",
       [](WebHandler& w, ReplyCallback cb) { return w.GetWaterPriceWrapper(cb, "?id=17&city=5"); },
       Kind::Get, "/api/v1/water/price", "?id=17&city=5", std::nullopt, "token",
       Completes::Awaitable},
      {"BuyWater",
       [](WebHandler& w, ReplyCallback cb) {
         return w.BuyWaterWraper(Water{3, 17, true, "b-1"}, cb);
       },
       Kind::JsonPost, "/api/v1/buy", "", water, "Token", Completes::Awaitable},
      // The default order path, then "/" and the number, with nothing between them.
      {"OrderData",
       [](WebHandler& w, ReplyCallback cb) {
         w.GetOrderDataWrapper(cb, "/" + std::to_string(1234));
         return Spawned();
       },
       Kind::Get, "/api/v1/order", "/1234", std::nullopt, "token", Completes::Spawned},
      // No body at all, yet the JSON content type and the token.
      {"BindCard", [](WebHandler& w, ReplyCallback cb) { return w.BindCardAsync(cb); },
       Kind::JsonPost, "/api/v1/user/cards/bind", "", std::nullopt, "Token", Completes::Awaitable},
      {"UnbindCard",
       [](WebHandler& w, ReplyCallback cb) {
         return w.UnbindCardAsync(cb, ToJson(Card{"**** 1111", "b-7"}.Unbind()));
       },
       Kind::JsonPost, "/api/v1/user/cards/unbind", "", R"({"cardBindingId":"b-7"})", "Token",
       Completes::Awaitable},
      {"Logout", [](WebHandler& w, ReplyCallback cb) { return w.LogoutWrapper(cb); }, Kind::Get,
       "/api/v1/logout", "", std::nullopt, "token", Completes::Awaitable},
      {"Feedback",
       [](WebHandler& w, ReplyCallback cb) {
         w.PostFeedbackWrapper(cb, "Спасибо", std::string("\xff\xd8jpeg", 6));
         return Spawned();
       },
       Kind::Multipart, "/api/v1/feedback", "", std::nullopt, "Token", Completes::Spawned},
  };
}

class Endpoints : public BackendTest {};

TEST_F(Endpoints, EachSendsItsRequestKindPathBodyAndTokenRule) {
  SignIn(kToken);
  Http().SetHandler([](const HttpRequest& r) { return FakeHttp::Ok("reply of " + r.url); });
  for (const EndpointCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Http().ClearSent();
    client.fakes.log.Clear();
    Replies replies;
    Task<void> task = c.call(Web(), replies.Callback());
    const bool post = c.kind != Kind::Get;

    ASSERT_EQ(Http().SentCount(), 1u);
    const HttpRequest& sent = Http().Last();
    const std::string url = At(c.path + c.query);
    EXPECT_EQ(sent.url, url);
    EXPECT_EQ(sent.method, post ? "POST" : "GET");
    EXPECT_FALSE(sent.decodePicture);
    // The overlay is up while a POST is in flight; a GET never shows it.
    EXPECT_EQ(LoadingShown(), post);
    if (c.completes == Completes::Awaitable) {
      EXPECT_FALSE(task.Done());
    }

    if (c.header) {
      EXPECT_EQ(FakeHttp::HeaderExact(sent, *c.header), kToken);
    }
    for (const char* spelling : {"Token", "token"}) {
      if (!c.header || *c.header != spelling) {
        EXPECT_FALSE(FakeHttp::HeaderExact(sent, spelling)) << spelling;
      }
    }
    const auto key = FakeHttp::HeaderExact(sent, "Idempotency-Key");
    EXPECT_EQ(key.has_value(), post);

    switch (c.kind) {
      case Kind::JsonPost:
        EXPECT_EQ(FakeHttp::HeaderExact(sent, "content-type"), "application/json");
        if (c.name != std::string("Register") && c.name != std::string("Login")) {
          EXPECT_EQ(sent.body, c.body);
        }
        EXPECT_FALSE(sent.multipart);
        break;
      case Kind::Get:
        EXPECT_FALSE(sent.body);
        EXPECT_FALSE(sent.multipart);
        EXPECT_FALSE(FakeHttp::Header(sent, "content-type"));
        break;
      case Kind::Multipart:
        EXPECT_FALSE(sent.body);
        ASSERT_TRUE(sent.multipart);
        break;
    }

    client.Frames(1);
    EXPECT_FALSE(LoadingShown());
    EXPECT_TRUE(task.Done());
    EXPECT_FALSE(task.Failed());
    if (c.hasCallback) {
      EXPECT_EQ(replies.bodies, std::vector<std::string>{"reply of " + url});
    }
    if (!post) {
      // The request line of a GET: the address, the query as given, the reply.
      EXPECT_TRUE(client.fakes.log.Contains("Endpoint: " + url + ", \nParams: " + c.query +
                                            ",\nResponse: reply of " + url));
    }
  }
}

TEST_F(Endpoints, TheFeedbackFormHasTheFilePartFirstThenTheText) {
  SignIn(kToken);
  Http().SetHandler([](const HttpRequest&) { return FakeHttp::Ok("thanks"); });
  const std::string image("\xff\xd8\x00jpeg", 7);
  Replies withImage;
  Web().PostFeedbackWrapper(withImage.Callback(), "Вода вкусная", image);
  Replies withoutImage;
  Web().PostFeedbackWrapper(withoutImage.Callback(), "Без фото", std::nullopt);
  ASSERT_EQ(Http().SentCount(), 2u);

  const HttpRequest& first = Http().Sent()[0].request;
  ASSERT_TRUE(first.multipart);
  ASSERT_EQ(first.multipart->size(), 2u);
  const MultipartPart& file = (*first.multipart)[0];
  EXPECT_EQ(file.name, "feedbackImage");
  EXPECT_EQ(file.data, image);
  EXPECT_EQ(file.fileName, "name.jpg");
  EXPECT_EQ(file.contentType, "image/jpg");
  const MultipartPart& text = (*first.multipart)[1];
  EXPECT_EQ(text.name, "text");
  EXPECT_EQ(text.data, "Вода вкусная");
  EXPECT_TRUE(text.fileName.empty());
  EXPECT_TRUE(text.contentType.empty());

  const HttpRequest& second = Http().Sent()[1].request;
  ASSERT_TRUE(second.multipart);
  ASSERT_EQ(second.multipart->size(), 1u);
  EXPECT_EQ((*second.multipart)[0].name, "text");
  EXPECT_EQ((*second.multipart)[0].data, "Без фото");

  client.Frames(1);
  EXPECT_EQ(withImage.bodies, std::vector<std::string>{"thanks"});
  EXPECT_EQ(withoutImage.bodies, std::vector<std::string>{"thanks"});
}

TEST_F(Endpoints, TheTokenHeaderValueFollowsTheSession) {
  struct Case {
    const char* name;
    std::optional<std::string> token;
    std::string expected;
  };
  const Case cases[] = {
      {"signed in", "abc.def", "abc.def"},
      {"empty token is sent empty", "", ""},
      {"no token at all", std::nullopt, "0"},
  };
  Http().SetHandler([](const HttpRequest&) { return FakeHttp::Ok("{}"); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignIn(c.token);
    Http().ClearSent();
    Task<void> get = Web().GetUserDataWraper(nullptr);
    Task<void> post = Web().BindCardAsync(nullptr);
    ASSERT_EQ(Http().SentCount(), 2u);
    EXPECT_EQ(FakeHttp::HeaderExact(Http().Sent()[0].request, "token"), c.expected);
    EXPECT_EQ(FakeHttp::HeaderExact(Http().Sent()[1].request, "Token"), c.expected);
    client.Frames(1);
    EXPECT_TRUE(get.Done() && post.Done());
  }
}

TEST_F(Endpoints, RegisterSendsTheWholeNewCustomerAsTypedNow) {
  Http().SetHandler([](const HttpRequest&) { return FakeHttp::Ok("{}"); });
  Manager().userInfo = UserInfo{};
  Manager().userInfo.user->phone = "79001234567";
  Web().RegisterWraper();
  // Written at the moment of the call: a later change does not reach the request.
  Manager().userInfo.user->phone = "70000000000";
  Web().LoginWraper(nullptr);

  const auto registered = SentTo("/api/v1/register");
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].body,
            R"({"phone":"79001234567","region":{"tid":5,"name":"Пермь"},"birthday":"",)"
            R"("gender":"","fullname":"","email":"","tel_support":"","vk_support":"",)"
            R"("fb_support":"","in_support":"","firstTime":true,"pointsCount":0,"code":0,)"
            R"("smsMailing":false,"emailMailing":false,"cards":[]})");
  const auto login = SentTo("/api/v1/login");
  ASSERT_EQ(login.size(), 1u);
  ASSERT_TRUE(login[0].body);
  EXPECT_EQ(FromJson<User>(*login[0].body).phone, "70000000000");
  client.Frames(1);
}

TEST_F(Endpoints, EveryPostGetsItsOwnIdempotencyKey) {
  Http().SetHandler([](const HttpRequest&) { return FakeHttp::Ok("{}"); });
  Web().RegisterWraper();
  Web().RegisterWraper();
  Task<void> bind = Web().BindCardAsync(nullptr);
  Web().PostFeedbackWrapper(nullptr, "x", std::nullopt);
  std::vector<std::string> keys;
  for (const auto& sent : Http().Sent()) {
    const auto key = FakeHttp::HeaderExact(sent.request, "Idempotency-Key");
    ASSERT_TRUE(key);
    keys.push_back(*key);
  }
  ASSERT_EQ(keys.size(), 4u);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (std::size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]);
  }
  client.Frames(1);
}

TEST_F(Endpoints, TheLayoutSettingsAndTheBuiltInDefaultsGiveThePaths) {
  WebHandler& web = Web();
  EXPECT_EQ(web.servAddress, kService);
  EXPECT_EQ(web.orderDataEndpoint, "/api/v1/order");
  EXPECT_EQ(web.addCardEndpoint, "/api/v1/user/cards/bind");
  EXPECT_EQ(web.removeCardEndpoint, "/api/v1/user/cards/unbind");
  // A fresh handler has those three and nothing else.
  WebHandler fresh;
  EXPECT_EQ(fresh.orderDataEndpoint, "/api/v1/order");
  EXPECT_TRUE(fresh.registerEndpoint.empty());
  EXPECT_TRUE(fresh.allVodomatsEndpoint.empty());
}

TEST(EndpointSettings, ASettingOnTheCommandLineMovesAnEndpoint) {
  ClientHarness::Options options;
  options.settings = {{"servAddress", kService}, {"userEndpoint", "/v2/me"}};
  ClientHarness other(options);
  other.Frames(1);
  other.fakes.http.SetHandler([](const HttpRequest&) { return FakeHttp::Ok("{}"); });
  WebHandler* web = SceneInstance<WebHandler>();
  ASSERT_NE(web, nullptr);
  Task<void> task = web->GetUserDataWraper(nullptr);
  ASSERT_EQ(other.fakes.http.SentCount(), 1u);
  EXPECT_EQ(other.fakes.http.Last().url, At("/v2/me"));
  other.Frames(1);
  EXPECT_TRUE(task.Done());
}

}  // namespace
}  // namespace rorizar::backend_test
