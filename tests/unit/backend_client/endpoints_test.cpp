#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/json.hpp"
#include "backend/request_builders.hpp"
#include "platform/number_text.hpp"
#include "platform/ui/scene_instance.hpp"
#include "tests/unit/backend_client/backend_fixture.hpp"

namespace rorizar::backend_test {
namespace {

enum class Kind { JsonPost, Get, Multipart };

struct EndpointCase {
  const char* name;
  // Calls the operation and writes down what it handed back.
  std::function<Task<std::string>(WebHandler&)> call;
  Kind kind;
  std::string path;
  std::string query;                  // as the caller passes it: appended unchanged
  std::optional<std::string> body;    // for JSON POSTs; nullopt: no body at all
  std::optional<std::string> header;  // the token header's exact name, nullopt: none
  std::string reply;                  // what the service answers
  std::string handedBack;             // what the operation hands back, written as JSON
};

constexpr const char* kToken = "tok-42";

template <class T>
Task<std::string> AsJson(Task<T> operation) {
  const T result = co_await operation;
  co_return ToJson(result);
}

Task<std::string> Ended(Task<void> operation) {
  co_await operation;
  co_return std::string("ended");
}

Task<std::string> SignInAsText(Task<SignInReply> operation) {
  const SignInReply reply = co_await operation;
  co_return reply.wrongCode ? std::string("wrong code") : ToJson(reply.session);
}

Task<std::string> PriceAsText(Task<float> operation) {
  const float price = co_await operation;
  co_return FloatText(price);
}

UserInfo Known() {
  UserInfo known;
  known.access_token = "kept";
  known.user->fullname = "Ян";
  return known;
}

std::vector<EndpointCase> Cases() {
  const std::string water = R"({"volume":3,"idVodomat":17,"useBonus":true,"cardBindingId":"b-1"})";
  const std::string order = R"({"order":{"id":9,"waterStatus":"принята"}})";
  const std::string orderJson = ToJson(FromJson<BuyResp>(order));
  const std::string regions = R"({"regions":[{"tid":5,"name":"Пермь"}]})";
  const std::string machines = R"({"vodomats":[{"externalNumber":12,"address":"Ленина, 1"}]})";
  const std::string stocks = R"({"articles":[{"title":"A"}],"banners":[]})";
  const std::string orders = R"({"orders":[{"id":3,"amount":15}]})";
  // Read over the known record: what the reply leaves out stays as it was.
  UserInfo overKnown = Known();
  overKnown.user->pointsCount = 7;
  const std::string knownWithPoints = ToJson(overKnown);
  BuyResp heldOrder;
  heldOrder.order = Order{};
  heldOrder.order->id = 1234;
  heldOrder.order->amount = 66.5f;
  BuyResp polled = heldOrder;
  polled.order->waterStatus = "отправлена";
  return {
      {"Register", [](WebHandler& w) { return Ended(w.Register()); }, Kind::JsonPost,
       "/api/v1/register", "", std::nullopt /* checked apart */, std::nullopt, "{}", "ended"},
      {"Login", [](WebHandler& w) { return SignInAsText(w.Login()); }, Kind::JsonPost,
       "/api/v1/login", "", std::nullopt, std::nullopt, R"({"access_token":"new"})",
       ToJson(FromJson<UserInfo>(R"({"access_token":"new"})"))},
      {"LoginWrongCode", [](WebHandler& w) { return SignInAsText(w.Login()); }, Kind::JsonPost,
       "/api/v1/login", "", std::nullopt, std::nullopt, R"({"error":"wrong phone or code"})",
       "wrong code"},
      {"UserData", [](WebHandler& w) { return AsJson(w.GetUserData(Known())); }, Kind::Get,
       "/api/v1/user", "", std::nullopt, "token", R"({"user":{"pointsCount":7}})", knownWithPoints},
      {"UpdateUser",
       [](WebHandler& w) {
         User customer;
         customer.fullname = "Ян";
         return AsJson(w.UpdateUser(customer, Known()));
       },
       Kind::JsonPost, "/api/v1/user/update", "", ToJson([] {
         User customer;
         customer.fullname = "Ян";
         return customer;
       }()),
       "Token", R"({"user":{"pointsCount":7}})", knownWithPoints},
      {"Regions", [](WebHandler& w) { return AsJson(w.GetRegions(Regions{})); }, Kind::Get,
       "/api/v1/regions", "", std::nullopt, "token", regions, ToJson(FromJson<Regions>(regions))},
      {"History", [](WebHandler& w) { return AsJson(w.GetHistory()); }, Kind::Get, "/api/v1/orders",
       "", std::nullopt, "token", orders, ToJson(FromJson<Orders>(orders))},
      {"Stocks", [](WebHandler& w) { return AsJson(w.GetStocks()); }, Kind::Get, "/api/v1/stocks",
       "", std::nullopt, "token", stocks, ToJson(FromJson<Stocks>(stocks))},
      {"AllVodomats", [](WebHandler& w) { return AsJson(w.GetAllVodomats()); }, Kind::Get,
       "/api/v1/vodomats", "", std::nullopt, "token", machines,
       ToJson(FromJson<Vodomats>(machines))},
      {"NearVodomats",
       [](WebHandler& w) { return AsJson(w.GetNearVodomats("/?lat=58.01&lng=56.25")); }, Kind::Get,
       "/api/v1/vodomats/near", "/?lat=58.01&lng=56.25", std::nullopt, "token", machines,
       ToJson(FromJson<Vodomats>(machines))},
      {"WaterPrice", [](WebHandler& w) { return PriceAsText(w.GetWaterPrice("?id=17&city=5")); },
       Kind::Get, "/api/v1/water/price", "?id=17&city=5", std::nullopt, "token", "5.5", "5.5"},
      {"BuyWater",
       [](WebHandler& w) {
         return AsJson(w.Buy(Water{3, 17, true, "b-1"}));
       },
       Kind::JsonPost, "/api/v1/buy", "", water, "Token", order, orderJson},
      // The default order path, then "/" and the number, with nothing between them; the reply is
      // read over the order held.
      {"OrderData", [heldOrder](WebHandler& w) { return AsJson(w.GetOrder(1234, heldOrder)); },
       Kind::Get, "/api/v1/order", "/1234", std::nullopt, "token",
       R"({"order":{"waterStatus":"отправлена"}})", ToJson(polled)},
      // No body at all, yet the JSON content type and the token.
      {"BindCard", [](WebHandler& w) { return AsJson(w.BindCard()); }, Kind::JsonPost,
       "/api/v1/user/cards/bind", "", std::nullopt, "Token", R"({"formUrl":"https://pay.test/f"})",
       R"({"formUrl":"https://pay.test/f"})"},
      {"UnbindCard",
       [](WebHandler& w) {
         return AsJson(w.UnbindCard(Card{"**** 1111", "b-7"}.Unbind(), Known()));
       },
       Kind::JsonPost, "/api/v1/user/cards/unbind", "", R"({"cardBindingId":"b-7"})", "Token",
       R"({"user":{"pointsCount":7}})", knownWithPoints},
      {"Logout", [](WebHandler& w) { return Ended(w.Logout()); }, Kind::Get, "/api/v1/logout", "",
       std::nullopt, "token", "{}", "ended"},
      {"Feedback",
       [](WebHandler& w) {
         return Ended(w.PostFeedback("Спасибо", std::string("\xff\xd8jpeg", 6)));
       },
       Kind::Multipart, "/api/v1/feedback", "", std::nullopt, "Token", "thanks", "ended"},
  };
}

class Endpoints : public BackendTest {};

TEST_F(Endpoints, EachSendsItsRequestKindPathBodyAndTokenRuleAndDecodesItsReplyOnce) {
  SignIn(kToken);
  for (const EndpointCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Http().ClearSent();
    client.fakes.log.Clear();
    Http().SetHandler([reply = c.reply](const HttpRequest&) { return FakeHttp::Ok(reply); });
    Task<std::string> task = c.call(Web());
    const bool post = c.kind != Kind::Get;

    ASSERT_EQ(Http().SentCount(), 1u);
    const HttpRequest& sent = Http().Last();
    const std::string url = At(c.path + c.query);
    EXPECT_EQ(sent.url, url);
    EXPECT_EQ(sent.method, post ? "POST" : "GET");
    EXPECT_FALSE(sent.decodePicture);
    // The overlay is up while a POST is in flight; a GET never shows it.
    EXPECT_EQ(LoadingShown(), post);
    EXPECT_FALSE(task.Done());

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
        if (c.path != "/api/v1/register" && c.path != "/api/v1/login") {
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

    ASSERT_TRUE(Finish(task));
    EXPECT_FALSE(LoadingShown());
    ASSERT_FALSE(task.Failed());
    EXPECT_EQ(task.Result(), c.handedBack);
    if (!post) {
      // The request line of a GET: the address, the query as given, the reply.
      EXPECT_TRUE(client.fakes.log.Contains("Endpoint: " + url + ", \nParams: " + c.query +
                                            ",\nResponse: " + c.reply));
    }
  }
}

// A reply that is not the record asked for fails the operation that asked, whichever it is:
// no screen ever sees half a record or a text it would have to read itself.
TEST_F(Endpoints, AReplyThatDoesNotDecodeFailsTheOperation) {
  SignIn(kToken);
  Http().SetHandler([](const HttpRequest&) { return FakeHttp::Ok("<html>gateway</html>"); });
  for (const EndpointCase& c : Cases()) {
    if (c.handedBack == "ended") continue;  // nothing is read from its reply
    SCOPED_TRACE(c.name);
    Task<std::string> task = c.call(Web());
    ASSERT_TRUE(Finish(task));
    EXPECT_TRUE(task.Failed());
  }
}

TEST_F(Endpoints, TheFeedbackFormHasTheFilePartFirstThenTheText) {
  SignIn(kToken);
  Http().SetHandler([](const HttpRequest&) { return FakeHttp::Ok("thanks"); });
  const std::string image("\xff\xd8\x00jpeg", 7);
  Task<void> withImage = Web().PostFeedback("Вода вкусная", image);
  Task<void> withoutImage = Web().PostFeedback("Без фото", std::nullopt);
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
  EXPECT_TRUE(withImage.Done() && !withImage.Failed());
  EXPECT_TRUE(withoutImage.Done() && !withoutImage.Failed());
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
    Task<UserInfo> get = Web().GetUserData(Manager().State().userInfo);
    Task<CardResp> post = Web().BindCard();
    ASSERT_EQ(Http().SentCount(), 2u);
    EXPECT_EQ(FakeHttp::HeaderExact(Http().Sent()[0].request, "token"), c.expected);
    EXPECT_EQ(FakeHttp::HeaderExact(Http().Sent()[1].request, "Token"), c.expected);
    client.Frames(1);
    EXPECT_TRUE(get.Done() && post.Done());
  }
}

TEST_F(Endpoints, RegisterSendsTheWholeNewCustomerAsTypedNow) {
  Http().SetHandler([](const HttpRequest&) { return FakeHttp::Ok("{}"); });
  Manager().State().userInfo = UserInfo{};
  Manager().State().userInfo.user->phone = "79001234567";
  Task<void> registering = Web().Register();
  // Written at the moment of the call: a later change does not reach the request.
  Manager().State().userInfo.user->phone = "70000000000";
  Task<SignInReply> signingIn = Web().Login();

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
  Task<void> first = Web().Register();
  Task<void> second = Web().Register();
  Task<CardResp> bind = Web().BindCard();
  Task<void> feedback = Web().PostFeedback("x", std::nullopt);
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
  // Settings of their own have those three and nothing else.
  BackendSettings fresh;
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
  WebHandler* web = &other.scene->AppObject<WebHandler>();
  Task<UserInfo> task = web->GetUserData(UserInfo{});
  ASSERT_EQ(other.fakes.http.SentCount(), 1u);
  EXPECT_EQ(other.fakes.http.Last().url, At("/v2/me"));
  other.Frames(1);
  EXPECT_TRUE(task.Done());
}

}  // namespace
}  // namespace rorizar::backend_test
