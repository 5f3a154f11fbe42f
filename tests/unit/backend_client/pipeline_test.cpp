/*
 * Follows requests from sending to the end of their tasks and checks what the customer, the log
 * and the shared state show on the way. A fake HTTP layer gives prepared replies, used in the
 * order they were queued for an address, and the tests advance frames by hand. Connection trouble
 * and server errors set the noInternet flag and leave the request waiting for it to clear; a
 * refusal fails the task with a message, and a 403 ends the session, while sign-in reads 400 and
 * 403 as a wrong code. Replies arrive in a later frame than the call, so where each Frames call
 * stands is part of what is checked.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/json.hpp"
#include "backend/web_handler_binding.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/sequence_ended.hpp"
#include "platform/ui/scene_instance.hpp"
#include "shell/pop_up.hpp"
#include "tests/unit/backend_client/backend_fixture.hpp"

namespace rorizar::backend_test {
namespace {

// Expected after a 403 in the language the fixture starts with; the English text has a test of its
// own.
constexpr const char* kExpiredMessage =
    "Произошла ошибка авторизации. Пожалуйста войдите в приложение повторно.";

class Pipeline : public BackendTest {};

// The failures that keep a request waiting for Reconnect, whatever their kind.
TEST_F(Pipeline, AnyOtherFailureShowsTheNoNetworkViewAndResendsARebuiltRequestOnReconnect) {
  // All cases run in one client, so each must finish with its request done and the view hidden
  // before the next begins.
  struct Case {
    const char* name;
    HttpResponse failure;
  };
  // Built from a successful reply and changed only in its result and error, so the pipeline has to
  // look at the transfer's result and not just at the status.
  HttpResponse undecodable = FakeHttp::Ok("half a reply");
  undecodable.result = HttpResult::DataProcessingError;
  undecodable.error = "transfer closed with bytes remaining";
  const Case cases[] = {
      {"500 while online", FakeHttp::Status(500, "internal trouble")},
      {"503 with a reason", FakeHttp::Status(503, R"({"error":"try again shortly"})")},
      {"408", FakeHttp::Status(408, "")},
      {"429 without a reason", FakeHttp::Status(429, "")},
      {"no connection", FakeHttp::Unreachable()},
      {"a reply that cannot be taken", undecodable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the counts of sent requests below belong to this case alone.
    Http().ClearSent();
    SignIn("old-token");
    // Two replies are queued for one address: the first attempt takes the failure and the resend
    // takes the order.
    Http().Respond(At("/api/v1/buy"), c.failure);
    Http().Respond(At("/api/v1/buy"), FakeHttp::Ok(R"({"order":{"id":9}})"));
    Task<BuyResp> buy = Web().Buy(Water{2, 17, false, std::nullopt});
    client.Frames(1);

    EXPECT_TRUE(Manager().State().noInternet);
    EXPECT_TRUE(NoInternetShown());
    EXPECT_FALSE(LoadingShown());
    // Left alone, it waits: nothing is resent however long the customer stays away.
    client.RunFor(30);
    // One entry shows that waiting alone sends nothing; only Reconnect leads to the second.
    EXPECT_EQ(SentTo("/api/v1/buy").size(), 1u);
    EXPECT_TRUE(NoInternetShown());
    EXPECT_FALSE(buy.Done());

    // The session renewed meanwhile: the resend is built afresh and carries the new token, but
    // keeps the key of the request it repeats.
    SignIn("new-token");
    ASSERT_TRUE(client.Tap("NoInternet/Reconnect"));
    EXPECT_FALSE(NoInternetShown());
    EXPECT_FALSE(Manager().State().noInternet);
    const auto sent = SentTo("/api/v1/buy");
    // No frame has run since the tap, so the resend must have left during the tap itself.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(FakeHttp::HeaderExact(sent[0], "Token"), "old-token");
    EXPECT_EQ(FakeHttp::HeaderExact(sent[1], "Token"), "new-token");
    EXPECT_EQ(sent[1].body, sent[0].body);
    // After a 500 or a broken transfer the client cannot know whether the purchase went through.
    // An unchanged key lets the service recognise the repeat instead of selling twice.
    EXPECT_EQ(FakeHttp::HeaderExact(sent[1], "Idempotency-Key"),
              FakeHttp::HeaderExact(sent[0], "Idempotency-Key"));
    EXPECT_TRUE(LoadingShown()) << "a resent POST shows the overlay again";

    client.Frames(1);
    ASSERT_TRUE(buy.Done());
    // The order comes from the second reply, so the task that was waiting all along receives the
    // result of the resend.
    const BuyResp bought = buy.Result();
    ASSERT_TRUE(bought.order);
    EXPECT_EQ(bought.order->id, 9);
    EXPECT_FALSE(LoadingShown());
    // The failed attempt wrote its error text, then its body.
    EXPECT_TRUE(client.fakes.log.Contains(c.failure.error));
  }
}

// A refusal is the service's answer to the request itself (not enough points, a machine out of
// order): resending it would only be refused again, so the customer is told why instead of being
// left on a no-network view that Reconnect can never clear.
TEST_F(Pipeline, ARefusalShowsItsReasonFailsTheRequestAndIsNeverResent) {
  struct Case {
    const char* name;
    HttpResponse refusal;
    std::string shown;
  };
  // The reason may stand under "error" or "message". A body that is no JSON, or an empty reason,
  // falls back to a general sentence, so the pop-up is never blank.
  const Case cases[] = {
      {"402 with an error text", FakeHttp::Status(402, R"({"error":"Недостаточно баллов"})"),
       "Недостаточно баллов"},
      {"404 with a message", FakeHttp::Status(404, R"({"message":"Водомат не найден"})"),
       "Водомат не найден"},
      {"400 whose body is no JSON", FakeHttp::Status(400, "bad volume"), "Сервис отклонил запрос."},
      {"422 with an empty error", FakeHttp::Status(422, R"({"error":""})"),
       "Сервис отклонил запрос."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Http().ClearSent();
    SignIn("token");
    Http().Respond(At("/api/v1/buy"), c.refusal);
    Task<BuyResp> buy = Web().Buy(Water{2, 17, false, std::nullopt});
    EXPECT_TRUE(LoadingShown());
    client.Frames(1);

    EXPECT_TRUE(buy.Done());
    EXPECT_TRUE(buy.Failed()) << "whoever awaits the request stops at it";
    // The same stored exception is thrown twice, because it must be catchable both as the specific
    // refusal and as the general end of a sequence.
    EXPECT_THROW(std::rethrow_exception(buy.Error()), RequestRefused);
    // Ended quietly: whoever spawned the sequence writes no failure of its own.
    EXPECT_THROW(std::rethrow_exception(buy.Error()), SequenceEnded);
    EXPECT_FALSE(LoadingShown());
    EXPECT_FALSE(NoInternetShown());
    EXPECT_FALSE(Manager().State().noInternet);
    EXPECT_TRUE(client.Visible("PopUp"));
    EXPECT_EQ(client.Text("PopUp/Message"), c.shown);
    // The session stays: only a 403 signs out.
    EXPECT_EQ(Manager().State().userInfo.access_token, "token");
    client.RunFor(30);
    // Still one request after the long wait: unlike the failures above, a refusal leaves nothing
    // waiting to be sent.
    EXPECT_EQ(SentTo("/api/v1/buy").size(), 1u);
    EXPECT_TRUE(client.fakes.log.Contains(c.refusal.body));
  }
}

// A refusal is the service's answer to a request; a picture that is not there, wherever it is
// hosted, fails as a picture without a message for the customer.
TEST_F(Pipeline, APicturesRefusalFailsThePictureWithoutAMessage) {
  // One address is on another host and one on the service's own. The body carries an error text
  // that an ordinary request would show, so silence here depends on the request being for a
  // picture.
  const char* const urls[] = {"https://cdn.test/missing.png", "http://svc.test/pictures/gone.png"};
  for (const char* url : urls) {
    SCOPED_TRACE(url);
    Http().Respond(url, FakeHttp::Status(404, R"({"error":"no such picture"})"));
    int calls = 0;
    Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>&) { ++calls; }, url);
    client.Frames(2);
    EXPECT_FALSE(client.Visible("PopUp"));
    EXPECT_FALSE(NoInternetShown());
    client.RunFor(3);
    // On failure the callback is not called at all, so a caller cannot count on it to learn that a
    // picture is missing.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Http().SentTo(url).size(), 1u);
  }
}

TEST(PipelineInEnglish, ARefusalWithoutAReasonIsToldInTheCustomersLanguage) {
  // Uses its own harness because the language is chosen in the options, before the client is
  // created.
  ClientHarness::Options options;
  options.settings = {{"servAddress", kService}};
  options.language = "English";
  ClientHarness client(options);
  client.Frames(1);
  // An HTML body holds no reason to quote, which forces the general sentence and so shows which
  // language it is taken from.
  client.fakes.http.Respond(At("/api/v1/regions"), FakeHttp::Status(409, "<html>conflict</html>"));
  Task<Regions> regions = fakes::Web(client).GetRegions(Regions{});
  client.Frames(1);
  EXPECT_TRUE(regions.Failed());
  EXPECT_EQ(client.Text("PopUp/Message"), "The service refused the request.");
  EXPECT_FALSE(client.Visible("NoInternet"));
}

TEST_F(Pipeline, ReconnectWhileStillDownBringsTheViewBackAndTheRequestWaitsAgain) {
  // Three replies for three attempts: the first request, the resend that fails again, and the one
  // that succeeds.
  Http().Respond(At("/api/v1/regions"), FakeHttp::Unreachable());
  Http().Respond(At("/api/v1/regions"), FakeHttp::Unreachable());
  Http().Respond(At("/api/v1/regions"), FakeHttp::Ok(R"({"regions":[]})"));
  Task<Regions> regions = Web().GetRegions(Regions{});
  client.Frames(1);
  ASSERT_TRUE(NoInternetShown());

  ASSERT_TRUE(client.Tap("NoInternet/Reconnect"));
  EXPECT_FALSE(NoInternetShown()) << "hidden while the resend is in flight";
  client.Frames(1);
  EXPECT_TRUE(Manager().State().noInternet);
  EXPECT_TRUE(NoInternetShown());
  EXPECT_EQ(SentTo("/api/v1/regions").size(), 2u);
  client.RunFor(5);
  // The second wait is like the first: a failed resend does not start a series of automatic
  // attempts.
  EXPECT_EQ(SentTo("/api/v1/regions").size(), 2u);

  ASSERT_TRUE(client.Tap("NoInternet/Reconnect"));
  client.Frames(1);
  ASSERT_TRUE(regions.Done());
  // Two failed attempts leave no mark on the task; its caller sees only the final success.
  EXPECT_FALSE(regions.Failed());
  EXPECT_FALSE(Manager().State().noInternet);
  EXPECT_FALSE(NoInternetShown());
  EXPECT_EQ(SentTo("/api/v1/regions").size(), 3u);
}

TEST_F(Pipeline, WhileTheFlagIsSetTheViewStaysUpWhateverHidesIt) {
  Http().Respond(At("/api/v1/stocks"), FakeHttp::Unreachable());
  Task<Stocks> stocks = Web().GetStocks();
  client.Frames(1);
  ASSERT_TRUE(NoInternetShown());
  // Only the view is hidden here, not the flag, so the next frame must bring it back.
  client.Find("NoInternet")->SetActive(false);
  client.Frames(1);
  EXPECT_TRUE(NoInternetShown());
  // Clearing the flag by any means ends the wait; the view follows the flag.
  Http().Respond(At("/api/v1/stocks"), FakeHttp::Ok("{}"));
  // No button is involved. The first frame acts on the cleared flag and hides the view; the second
  // gives the resend's reply time to arrive.
  Manager().State().noInternet = false;
  client.Frames(1);
  EXPECT_FALSE(NoInternetShown());
  client.Frames(1);
  EXPECT_TRUE(stocks.Done());
}

TEST_F(Pipeline, OneReconnectReleasesEveryWaitingRequest) {
  // One handler fails all three requests, so they wait on the same flag together.
  Http().SetHandler([](const HttpRequest&) { return FakeHttp::Unreachable(); });
  Task<UserInfo> user = Web().GetUserData(UserInfo{});
  Task<Orders> history = Web().GetHistory();
  Task<CardResp> card = Web().BindCard();
  client.Frames(1);
  ASSERT_TRUE(NoInternetShown());
  EXPECT_EQ(Http().SentCount(), 3u);

  // Each reply names the address it answers, so a reply handed to the wrong request shows.
  Http().SetHandler([](const HttpRequest& r) {
    if (r.url == At("/api/v1/user")) return FakeHttp::Ok(R"({"user":{"fullname":"user"}})");
    if (r.url == At("/api/v1/orders")) return FakeHttp::Ok(R"({"orders":[{"id":2}]})");
    // The request's address is pasted into formUrl, so BindCard's result proves which request this
    // reply answered.
    return FakeHttp::Ok(R"({"formUrl":")" + r.url + R"("})");
  });
  ASSERT_TRUE(client.Tap("NoInternet/Reconnect"));
  EXPECT_EQ(Http().SentCount(), 6u) << "all three are resent in the frame of the tap";
  client.Frames(1);
  ASSERT_TRUE(user.Done() && history.Done() && card.Done());
  EXPECT_EQ(user.Result().user->fullname, "user");
  ASSERT_EQ(history.Result().orders.size(), 1u);
  EXPECT_EQ(card.Result().formUrl, At("/api/v1/user/cards/bind"));
}

TEST_F(Pipeline, TheFirstAttemptToFinishHidesTheSharedOverlay) {
  // Both replies are held, so the test decides which of the two overlapping requests ends first.
  Http().Respond(At("/api/v1/buy"), FakeHttp::Ok("{}"), FakeHttp::Delivery::Held);
  Http().Respond(At("/api/v1/user/cards/bind"), FakeHttp::Ok("{}"), FakeHttp::Delivery::Held);
  Task<BuyResp> buy = Web().Buy(Water{});
  Task<CardResp> bind = Web().BindCard();
  client.RunFor(2);
  EXPECT_TRUE(LoadingShown());
  ASSERT_TRUE(Http().ReleaseFirst(At("/api/v1/buy")));
  client.Frames(1);
  EXPECT_TRUE(buy.Done());
  // The second request is still running while the overlay is already gone, so a hidden overlay
  // does not mean that nothing is in flight.
  EXPECT_FALSE(bind.Done());
  EXPECT_FALSE(LoadingShown()) << "not counted: the first to end hides it for both";
  Http().ReleaseAll();
  client.Frames(1);
  EXPECT_TRUE(bind.Done());
}

TEST_F(Pipeline, AGetThatEndsHidesTheOverlayAPostRaised) {
  // Only the POST is held. The GET raises no overlay of its own, yet its end hides the one that
  // belongs to the unfinished purchase.
  Http().Respond(At("/api/v1/buy"), FakeHttp::Ok("{}"), FakeHttp::Delivery::Held);
  Http().Respond(At("/api/v1/regions"), FakeHttp::Ok("{}"));
  Task<BuyResp> buy = Web().Buy(Water{});
  Task<Regions> regions = Web().GetRegions(Regions{});
  ASSERT_TRUE(LoadingShown());
  client.Frames(1);
  EXPECT_TRUE(regions.Done());
  EXPECT_FALSE(buy.Done());
  EXPECT_FALSE(LoadingShown());
  Http().ReleaseAll();
  client.Frames(1);
  EXPECT_TRUE(buy.Done());
}

TEST_F(Pipeline, AWrongCodeIsAnsweredAsSuchWithoutResendOrNoNetworkView) {
  struct Case {
    const char* name;
    long status;
  };
  // Elsewhere a 400 is a refusal with a pop-up and a 403 signs the customer out. Login turns both
  // into an ordinary result, so reading it below does not throw.
  for (const Case& c : {Case{"400", 400}, Case{"403 counts as a wrong code", 403}}) {
    SCOPED_TRACE(c.name);
    Http().ClearSent();
    SignIn("kept");
    const std::string body = R"({"message":"wrong phone or code"})";
    Http().Respond(At("/api/v1/login"), FakeHttp::Status(c.status, body));
    Task<SignInReply> login = Web().Login();
    client.Frames(1);
    ASSERT_TRUE(login.Done());
    EXPECT_TRUE(login.Result().wrongCode);
    client.RunFor(3);
    EXPECT_EQ(SentTo("/api/v1/login").size(), 1u);
    EXPECT_FALSE(NoInternetShown());
    EXPECT_FALSE(Manager().State().noInternet);
    EXPECT_FALSE(LoadingShown());
    EXPECT_EQ(Manager().State().userInfo.access_token, "kept") << "no sign-out";
    EXPECT_TRUE(client.fakes.log.Contains(body));
  }
}

TEST_F(Pipeline, TheSignOutMessageIsInTheCustomersLanguage) {
  // The language changes after the client has started, so the message has to be looked up when it
  // is shown and not kept from the start.
  client.fakes.localisation.SetLanguage("English");
  SignIn("expired");
  Http().Respond(At("/api/v1/user"), FakeHttp::Status(403, "token expired"));
  Task<UserInfo> user = Web().GetUserData(Manager().State().userInfo);
  client.Frames(1);
  ASSERT_TRUE(user.Done());
  EXPECT_EQ(client.Text("PopUp/Message"), "Your session has expired. Please sign in again.");
}

// A reply of many megabytes, failed or fetched, must not write itself whole into the log on every
// attempt; what is written names neither a token nor a customer's number.
TEST_F(Pipeline, ABodyIsLoggedAtMost4KBWithTheRestCountedAndNoPhone) {
  // The phone and the token stand at the very start, inside the part that is written, so cutting
  // the body cannot hide them; they must be masked.
  std::string big = R"({"phone":"79001234567","access_token":"tok-x","pad":")";
  big += std::string(100000, 'z') + "\"}";
  struct Case {
    const char* name;
    HttpResponse reply;
  };
  const Case cases[] = {{"a failed reply", FakeHttp::Status(500, big)},
                        {"a fetched reply", FakeHttp::Ok(big)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client.fakes.log.Clear();
    Http().Respond(At("/api/v1/regions"), c.reply);
    Http().Respond(At("/api/v1/regions"), FakeHttp::Ok("{}"));
    Task<Regions> regions = Web().GetRegions(Regions{});
    client.Frames(1);
    // Only the 500 raises the view. Its resend takes the second, short reply, while the successful
    // case goes straight on.
    if (NoInternetShown()) {
      ASSERT_TRUE(client.Tap("NoInternet/Reconnect"));
    }
    ASSERT_TRUE(Finish(regions));
    bool cut = false;
    for (const auto& [level, line] : client.fakes.log.Lines()) {
      // Allows 4096 bytes of body and 200 more for the text around it.
      EXPECT_LT(line.size(), 4096u + 200u) << line.substr(0, 200);
      // Looks for the last seven digits only, so a masked form may keep the beginning of the
      // number.
      EXPECT_EQ(line.find("1234567"), std::string::npos) << line.substr(0, 200);
      EXPECT_EQ(line.find("tok-x"), std::string::npos) << line.substr(0, 200);
      // Collected over all lines, since only the line with the long body carries the count of what
      // was left out.
      cut = cut || line.find(" more bytes)") != std::string::npos;
    }
    EXPECT_TRUE(cut) << "the rest of the body is counted, not written";
  }
}

TEST_F(Pipeline, The403SignsTheCustomerOutAndEndsTheRequestWithoutItsBody) {
  SignIn("expired");
  // Fills more than the token, so the comparison with an empty UserInfo below shows that the whole
  // record is cleared.
  Manager().State().userInfo.user->fullname = "Анна";
  Manager().SwitchScreen(Screen::Addresses);
  ASSERT_TRUE(client.Visible("BottomBar"));
  client.fakes.store.SetString("userInfo", R"({"access_token":"expired"})");
  client.fakes.store.SetString("phoneToShow", "+ 7 900");
  // Writes the values to durable storage first; otherwise the later check that it is empty would
  // pass without any erasing.
  client.fakes.store.Flush();
  Http().Respond(At("/api/v1/user"), FakeHttp::Status(403, "token expired"));

  Task<UserInfo> user = Web().GetUserData(Manager().State().userInfo);
  EXPECT_FALSE(LoadingShown()) << "a GET never shows the overlay";
  client.Frames(1);

  ASSERT_TRUE(user.Done());
  // Nothing that awaits it may act on the refused reply or write over the sign-out's message.
  EXPECT_THROW(std::rethrow_exception(user.Error()), SessionExpired);
  // The sign-out has to clear three places: this state, the store's current values and its durable
  // copy. A token left in one of them would outlive the session.
  EXPECT_EQ(Manager().State().userInfo, UserInfo{});
  EXPECT_EQ(Manager().activeScreenIndex, Screen::PhoneEntry);
  EXPECT_TRUE(client.Visible("LoginScreen"));
  EXPECT_FALSE(client.Visible("BottomBar"));
  EXPECT_TRUE(client.fakes.store.Values().empty());
  EXPECT_TRUE(client.fakes.store.DurableValues().empty()) << "the old token left on disk";
  EXPECT_TRUE(client.Visible("PopUp"));
  EXPECT_EQ(client.Text("PopUp/Message"), kExpiredMessage);
  EXPECT_FALSE(NoInternetShown());
  EXPECT_FALSE(LoadingShown());
  client.RunFor(3);
  EXPECT_EQ(SentTo("/api/v1/user").size(), 1u) << "no resend";
}

TEST_F(Pipeline, A403HidesTheNoNetworkViewAndTheOverlay) {
  // One request waits for the network while another is rejected.
  Http().Respond(At("/api/v1/orders"), FakeHttp::Unreachable());
  // Held so that the 403 arrives only after the other request has brought up the no-network view.
  Http().Respond(At("/api/v1/buy"), FakeHttp::Status(403, "{}"), FakeHttp::Delivery::Held);
  Task<Orders> history = Web().GetHistory();
  Task<BuyResp> buy = Web().Buy(Water{});
  client.Frames(1);
  ASSERT_TRUE(NoInternetShown());
  // Something else raised the overlay meanwhile.
  client.Find("Backend/Loading")->SetActive(true);
  ASSERT_TRUE(Http().ReleaseFirst(At("/api/v1/buy")));
  client.Frames(1);
  EXPECT_TRUE(buy.Done());
  EXPECT_FALSE(LoadingShown());
  EXPECT_EQ(Manager().activeScreenIndex, Screen::PhoneEntry);
  // The waiting request still waits on the flag: the view is back in the next frame.
  client.Frames(1);
  EXPECT_TRUE(NoInternetShown());
  // Signing out does not end a request that is waiting for the network; it stays until the flag
  // clears.
  EXPECT_FALSE(history.Done());
}

// The reply is decoded by the operation; when it does not decode, the awaiting flow stops there.
Task<void> FetchUserThenRead(WebHandler& web, AppManager& manager,
                             std::optional<std::string>& seen) {
  // The coroutine keeps references to its arguments, so the caller's objects, seen included, must
  // outlive the returned task.
  Task<UserInfo> fetch = web.GetUserData(manager.State().userInfo);
  // A failed fetch throws at co_await, before the assignment, so the known record stays as it was
  // and seen remains empty.
  manager.State().userInfo = co_await fetch;
  seen = manager.State().userInfo.user->fullname.value_or("(none)");
}

TEST_F(Pipeline, AnAwaitedOperationHandsBackItsReplyReadOverTheKnownRecord) {
  SignIn("t1");
  // The reply holds no access_token. Decoding into a fresh record would lose the token; decoding
  // over the known one keeps it.
  Http().Respond(At("/api/v1/user"), FakeHttp::Ok(R"({"user":{"fullname":"Ольга"}})"));
  std::optional<std::string> seen;
  Task<void> flow = FetchUserThenRead(Web(), Manager(), seen);
  ASSERT_TRUE(Finish(flow));
  EXPECT_FALSE(flow.Failed());
  EXPECT_EQ(seen, "Ольга");
  EXPECT_EQ(Manager().State().userInfo.access_token, "t1") << "read over: the token stays";
}

TEST_F(Pipeline, AReplyThatDoesNotDecodeFailsTheAwaitingFlowAtThatStep) {
  SignIn("t1");
  // The transfer itself succeeds with status 200, so this is a decoding failure: no waiting, no
  // resend and no no-network view.
  Http().Respond(At("/api/v1/user"), FakeHttp::Ok("<html>gateway</html>"));
  std::optional<std::string> seen;
  Task<void> flow = FetchUserThenRead(Web(), Manager(), seen);
  ASSERT_TRUE(Finish(flow));
  EXPECT_TRUE(flow.Failed());
  // Empty because the flow never got past its await.
  EXPECT_FALSE(seen);
  EXPECT_THROW(flow.Result(), JsonError);
  EXPECT_EQ(Manager().State().userInfo.access_token, "t1");
  EXPECT_FALSE(NoInternetShown());
}

TEST_F(Pipeline, ASpawnedOperationWhoseReplyDoesNotDecodeGoesToTheLog) {
  Http().Respond(At("/api/v1/order/5"), FakeHttp::Ok("not json"));
  // Nobody awaits a spawned task, so the log is the only place where its failure can appear.
  Spawn(Web().GetOrder(5, BuyResp{}));
  client.Frames(1);
  EXPECT_TRUE(client.fakes.log.Contains("Unhandled failure in a task"));
}

// A refusal has already been told to the customer; the spawned sequence it ends is no failure.
TEST_F(Pipeline, ASpawnedOperationThatIsRefusedWritesNoFailure) {
  Http().Respond(At("/api/v1/order/5"), FakeHttp::Status(404, R"({"error":"Нет заказа"})"));
  Spawn(Web().GetOrder(5, BuyResp{}));
  client.Frames(1);
  EXPECT_EQ(client.Text("PopUp/Message"), "Нет заказа");
  // The refusal is also a SequenceEnded, which is why it is left out of the log while the
  // undecodable reply above is reported.
  EXPECT_FALSE(client.fakes.log.Contains("Unhandled failure in a task"));
}

TEST_F(Pipeline, ASecondBackendBindingRemovesItselfAndTheFirstSettingsStay) {
  WebHandler& web = Web();
  View& holder = client.scene->Find("Backend")->AddChild("Extra");
  auto& extra = holder.AddComponent<WebHandlerBinding>();
  // A different address makes it visible if the second binding were to overwrite the settings of
  // the first.
  extra.servAddress = "http://127.0.0.1:9";
  client.Frames(1);
  EXPECT_TRUE(client.fakes.log.Contains("Too much objects WebHandler"));
  // Only the component goes; the view that held it stays and can still be asked.
  EXPECT_EQ(holder.GetComponent<WebHandlerBinding>(), nullptr);
  EXPECT_EQ(client.scene->FindAll<WebHandlerBinding>().size(), 1u);
  // Compares addresses: the handler must be the same object as before, not an equal replacement.
  EXPECT_EQ(&Web(), &web);
  EXPECT_EQ(web.servAddress, kService);
}

// The client goes with the scene, after every view: a request under way ends, and the reply
// that comes later touches nothing that went.
TEST(PipelineUnloading, ARequestOfAClientThatWentEndsWithoutTouchingIt) {
  ClientHarness::Options options;
  options.settings = {{"servAddress", kService}};
  ClientHarness client(options);
  client.Frames(1);
  // Keeps the request in flight until after the scene is destroyed.
  client.fakes.http.Respond(At("/api/v1/user"), FakeHttp::Ok("{}"), FakeHttp::Delivery::Held);
  Task<UserInfo> inFlight = fakes::Web(client).GetUserData(UserInfo{});
  client.Frames(1);
  ASSERT_FALSE(inFlight.Done());
  const std::size_t errorsBefore = client.fakes.log.Count(LogLevel::Error);
  // Destroys the scene while the test still holds the task, so the task must end without relying
  // on anything in the scene.
  client.scene.reset();
  client.fakes.http.ReleaseAll();
  // With the scene gone no frame can be run, so the late reply is delivered by a direct call.
  client.fakes.http.DeliverCompletions();
  // The task ends as failed and does not stay pending, so code awaiting it is not left hanging.
  EXPECT_TRUE(inFlight.Failed());
  EXPECT_EQ(client.fakes.log.Count(LogLevel::Error), errorsBefore);
}

TEST(WebHandlerCreation, HidesTheLoadingOverlay) {
  ClientHarness::Options options;
  // The client must not start by itself, or the overlay could not be switched on before Start, the
  // step whose effect is checked.
  options.start = false;
  ClientHarness fresh(options);
  fresh.Find("Backend/Loading")->SetActive(true);
  fresh.scene->Start();
  EXPECT_FALSE(fresh.Visible("Backend/Loading"));
}

// Every line written during a whole sign-in, with the token in replies, bodies and headers, and
// failures of every kind along the way, is searched for the token.
TEST_F(Pipeline, NoLogLineOfAWholeSignInShowsTheAccessToken) {
  const std::string token = "SeCrEt-7f3a9c";
  // The same body serves successes and failures, so both ways of logging a reply meet the token.
  const std::string session =
      R"({"access_token":")" + token + R"(","user":{"phone":"79001234567","fullname":"Ян"}})";
  Http().Respond(At("/api/v1/register"), FakeHttp::Ok("{}"));
  // Fails with the token in its body and leaves the login waiting, which is why a Reconnect tap
  // follows.
  Http().Respond(At("/api/v1/login"), FakeHttp::Status(502, session));
  Http().Respond(At("/api/v1/login"), FakeHttp::Ok(session));
  Http().Respond(At("/api/v1/user"), FakeHttp::Ok(session));
  // Here the token sits one level deeper, inside "echo", so masking only top-level fields would
  // not be enough.
  Http().Respond(At("/api/v1/user/update"), FakeHttp::Status(500, "{\"echo\":" + session + "}"));
  Http().Respond(At("/api/v1/user/update"), FakeHttp::Ok(session));
  Http().Respond(At("/api/v1/regions"), FakeHttp::Status(403, session));

  Manager().State().userInfo.user->phone = "79001234567";
  Task<void> registering = Web().Register();
  client.Frames(1);
  Task<SignInReply> login = Web().Login();
  client.Frames(1);
  ASSERT_TRUE(client.Tap("NoInternet/Reconnect"));
  client.Frames(1);
  ASSERT_TRUE(login.Done());
  // Login returns the session in its result. Once it is stored here, the following requests carry
  // the token in their header too.
  Manager().State().userInfo = login.Result().session;
  client.fakes.store.SetString("userInfo", ToJson(Manager().State().userInfo));
  ASSERT_EQ(Manager().State().userInfo.access_token, token);

  Task<UserInfo> user = Web().GetUserData(Manager().State().userInfo);
  ASSERT_TRUE(Finish(user));
  Manager().State().userInfo = user.Result();
  Task<UserInfo> update =
      Web().UpdateUser(*Manager().State().userInfo.user, Manager().State().userInfo);
  client.Frames(1);
  // Releases the update after its 500, so the token is sent, and possibly logged, a second time.
  ASSERT_TRUE(client.Tap("NoInternet/Reconnect"));
  ASSERT_TRUE(Finish(update));
  Task<Regions> regions = Web().GetRegions(Regions{});
  ASSERT_TRUE(Finish(regions));
  // Confirms that the regions request took its 403, so the sign-out path is among the lines
  // searched.
  ASSERT_EQ(Manager().activeScreenIndex, Screen::PhoneEntry)
      << "the sign-in ended with an expired session";

  const auto lines = client.fakes.log.Lines();
  ASSERT_FALSE(lines.empty());
  // Guards against an empty success: if replies were not logged at all, no line would contain the
  // token either.
  bool sawMaskedReply = false;
  for (const auto& [level, line] : lines) {
    EXPECT_EQ(line.find(token), std::string::npos) << line;
    sawMaskedReply = sawMaskedReply || (line.find("Response: ") != std::string::npos &&
                                        line.find("access_token") != std::string::npos);
  }
  EXPECT_TRUE(sawMaskedReply) << "the reply lines are written, with the token masked";
  // The callbacks received the bodies unchanged: the token did arrive.
  EXPECT_EQ(SentTo("/api/v1/user/update").size(), 2u);
  // Entry 1 is the resend after the 500. The real token in its header shows that masking affects
  // the log and not what is sent.
  EXPECT_EQ(FakeHttp::HeaderExact(SentTo("/api/v1/user/update")[1], "Token"), token);
}

}  // namespace
}  // namespace rorizar::backend_test
