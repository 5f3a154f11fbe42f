/*
 * Pins down how the scripted HTTP service behaves, since tests built on it depend on its timing.
 * Send records the request and picks its answer but runs no callback; DeliverCompletions does that
 * in a separate step. A held answer must first be released and then waits for the next step, and a
 * cancelled request drops out of either stage. Busy stays true while a request is waiting or held.
 * With a picture decoder attached, the service also decodes reply bodies on request.
 */
#include "tests/fakes/fake_http.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/fakes/fake_pictures.hpp"

namespace rorizar::fakes {
namespace {

HttpRequest Get(const std::string& url) {
  HttpRequest r;
  r.url = url;
  return r;
}

class FakeHttpTest : public ::testing::Test {
 protected:
  // Sends and records what came back.
  void SendTo(const std::string& url) {
    // The URL is captured by value, so each answer keeps its label whatever order the deliveries
    // come in.
    http.Send(Get(url), [this, url](HttpResponse r) { answers.emplace_back(url, std::move(r)); });
  }

  FakeHttp http;
  std::vector<std::pair<std::string, HttpResponse>> answers;
};

TEST_F(FakeHttpTest, AnswersOnlyInTheCompletionsStep) {
  http.Respond("http://s/a", FakeHttp::Ok("body a"));
  SendTo("http://s/a");
  EXPECT_TRUE(answers.empty()) << "a completion ran inside Send";
  EXPECT_TRUE(http.Busy());
  http.DeliverCompletions();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].second.body, "body a");
  EXPECT_TRUE(answers[0].second.Succeeded());
  EXPECT_FALSE(http.Busy());
}

TEST_F(FakeHttpTest, ARequestSentFromACompletionIsAnsweredInALaterStep) {
  http.Respond("http://s/first", FakeHttp::Ok("1"));
  http.Respond("http://s/second", FakeHttp::Ok("2"));
  // The callback sends a second request while the first step is still running. That step handles
  // only what was waiting when it began, so a chain of requests advances one link per step and
  // cannot loop forever inside one call.
  http.Send(Get("http://s/first"), [this](HttpResponse) { SendTo("http://s/second"); });
  http.DeliverCompletions();
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(http.Busy());
  http.DeliverCompletions();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].second.body, "2");
}

TEST_F(FakeHttpTest, HeldResponseStaysInFlightUntilReleased) {
  http.Respond("http://s/slow", FakeHttp::Ok("late"), FakeHttp::Delivery::Held);
  http.Respond("http://s/fast", FakeHttp::Ok("early"));
  SendTo("http://s/slow");
  SendTo("http://s/fast");
  // Three steps show that a held answer does not leak out with time; only the fast one arrives.
  for (int frame = 0; frame < 3; ++frame) http.DeliverCompletions();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].first, "http://s/fast");
  EXPECT_TRUE(http.Busy()) << "a held request is still in flight";
  EXPECT_EQ(http.HeldCount(), 1u);

  // Releasing moves the answer to the waiting ones, and the following step delivers it. A second
  // release finds nothing held for that URL and returns false.
  EXPECT_TRUE(http.ReleaseFirst("http://s/slow"));
  EXPECT_EQ(answers.size(), 1u) << "release must not deliver by itself";
  http.DeliverCompletions();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].second.body, "late");
  EXPECT_FALSE(http.Busy());
  EXPECT_FALSE(http.ReleaseFirst("http://s/slow"));
}

TEST_F(FakeHttpTest, HeldAnswerCanBeReplacedBeforeRelease) {
  // With everything held, even a response scripted without the Held option stays back.
  http.HoldAll(true);
  http.Respond("http://s/x", FakeHttp::Ok("first answer"));
  SendTo("http://s/x");
  ASSERT_EQ(http.HeldSequences().size(), 1u);
  const std::size_t sequence = http.HeldSequences()[0];
  EXPECT_EQ(http.Sent()[0].sequence, sequence);
  // The sequence number ties the held answer to its recorded request, so the reply can be
  // exchanged after sending. Status 403 must arrive as a protocol error with its body kept, as the
  // server did answer.
  EXPECT_TRUE(http.Answer(sequence, FakeHttp::Status(403, "expired")));
  EXPECT_TRUE(http.Release(sequence));
  http.DeliverCompletions();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].second.result, HttpResult::ProtocolError);
  EXPECT_EQ(answers[0].second.status, 403);
  EXPECT_EQ(answers[0].second.body, "expired");
}

TEST_F(FakeHttpTest, ScriptOrderQueueThenHandlerThenFailure) {
  http.Respond("http://s/a", FakeHttp::Ok("queued 1"));
  http.Respond("http://s/a", FakeHttp::Ok("queued 2"));
  http.SetHandler([](const HttpRequest& r) {
    if (r.url == "http://s/a") return FakeHttp::Ok("from handler");
    return FakeHttp::Unreachable("handler says no");
  });
  // The first two sends use up the queue for this URL in order, and the third falls through to the
  // handler. The fourth URL has no queue, so it goes to the handler at once.
  SendTo("http://s/a");
  SendTo("http://s/a");
  SendTo("http://s/a");
  SendTo("http://s/other");
  http.DeliverCompletions();
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0].second.body, "queued 1");
  EXPECT_EQ(answers[1].second.body, "queued 2");
  EXPECT_EQ(answers[2].second.body, "from handler");
  EXPECT_EQ(answers[3].second.result, HttpResult::ConnectionError);
  EXPECT_EQ(answers[3].second.error, "handler says no");

  // With neither queue nor handler the request still completes, as a connection error naming the
  // URL, so a forgotten script shows up in the test that caused it.
  FakeHttp bare;
  std::optional<HttpResponse> got;
  bare.Send(Get("http://s/nothing"), [&](HttpResponse r) { got = std::move(r); });
  bare.DeliverCompletions();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->result, HttpResult::ConnectionError);
  EXPECT_NE(got->error.find("http://s/nothing"), std::string::npos);
}

TEST_F(FakeHttpTest, AThrowingCompletionDoesNotLoseTheOthers) {
  http.Respond("http://s/bad", FakeHttp::Ok("not json"));
  http.Respond("http://s/good", FakeHttp::Ok("fine"));
  http.Send(Get("http://s/bad"), [](HttpResponse) { throw std::runtime_error("does not decode"); });
  SendTo("http://s/good");
  // The exception leaves DeliverCompletions before the second callback has run. The failing
  // request is used up and the other stays queued, so the next call delivers it instead of
  // throwing again.
  EXPECT_THROW(http.DeliverCompletions(), std::runtime_error);
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(http.Busy());
  http.DeliverCompletions();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].second.body, "fine");
}

TEST_F(FakeHttpTest, RecordsRequestsWithHeadersAndBody) {
  HttpRequest post;
  post.method = "POST";
  post.url = "http://s/login";
  post.headers = {{"content-type", "application/json"}, {"Token", ""}};
  post.body = R"({"phone":"7900"})";
  http.Send(post, nullptr);
  ASSERT_EQ(http.SentCount(), 1u);
  const HttpRequest& sent = http.Last();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, post.body);
  // Header ignores the case of the name, while HeaderExact tells Token from token.
  EXPECT_EQ(FakeHttp::Header(sent, "Content-Type"), "application/json");
  EXPECT_EQ(FakeHttp::HeaderExact(sent, "Token"), "");
  EXPECT_FALSE(FakeHttp::HeaderExact(sent, "token").has_value());
  EXPECT_EQ(http.SentTo("http://s/login").size(), 1u);
  http.DeliverCompletions();  // a request without a callback completes quietly
  EXPECT_EQ(http.DeliveredCount(), 1u);
}

TEST_F(FakeHttpTest, ACancelledRequestIsNeverAnswered) {
  http.Respond("http://s/held", FakeHttp::Ok("held"), FakeHttp::Delivery::Held);
  http.Respond("http://s/ready", FakeHttp::Ok("ready"));
  http.Respond("http://s/kept", FakeHttp::Ok("kept"));
  auto keepsState = std::make_shared<int>(0);
  std::weak_ptr<int> watch = keepsState;
  HttpRequestHandle held =
      http.Send(Get("http://s/held"), [keepsState](HttpResponse) { ADD_FAILURE() << "held"; });
  // The callback now owns the only strong reference, so the weak pointer expires exactly when the
  // service destroys the callback.
  keepsState.reset();
  HttpRequestHandle ready =
      http.Send(Get("http://s/ready"), [](HttpResponse) { ADD_FAILURE() << "ready"; });
  SendTo("http://s/kept");

  // One request is held and the other is ready for delivery, so both places must let go of a
  // cancelled request. ReleaseAll below must not bring the held one back.
  held.Cancel();
  ready.Cancel();
  EXPECT_TRUE(watch.expired()) << "the cancelled completion must be released at once";
  EXPECT_EQ(http.HeldCount(), 0u);
  http.ReleaseAll();
  http.DeliverCompletions();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].first, "http://s/kept");
  EXPECT_EQ(http.SentCount(), 3u) << "a cancelled request was still sent";
  EXPECT_FALSE(http.Busy());
}

TEST_F(FakeHttpTest, ACompletionCanCancelAnotherOfTheSameStep) {
  http.SetHandler([](const HttpRequest&) { return FakeHttp::Ok("x"); });
  HttpRequestHandle second;
  // The callback refers to a handle that is assigned only on the next line. This works because no
  // callback runs inside Send.
  http.Send(Get("http://s/first"), [&second](HttpResponse) { second.Cancel(); });
  second = http.Send(Get("http://s/second"), [](HttpResponse) { ADD_FAILURE() << "cancelled"; });
  http.DeliverCompletions();
  EXPECT_TRUE(second.Cancelled());
  // The cancelled request does not count as delivered, even though both were waiting when the step
  // began.
  EXPECT_EQ(http.DeliveredCount(), 1u);

  // Cancelling after the answer, twice, or after the service is gone changes nothing.
  HttpRequestHandle answered = http.Send(Get("http://s/third"), nullptr);
  http.DeliverCompletions();
  answered.Cancel();
  answered.Cancel();
  auto gone = std::make_unique<FakeHttp>();
  HttpRequestHandle orphan = gone->Send(Get("http://s/orphan"), nullptr);
  // The handle outlives its service, so Cancel must not reach into the destroyed object, yet it
  // still reports itself as cancelled.
  gone.reset();
  orphan.Cancel();
  EXPECT_TRUE(orphan.Cancelled());
}

TEST(FakeHttpPictures, PictureRepliesAreDecoded) {
  FakePictures pictures;
  // The service is given the address of a local object, so the pictures fake is declared first and
  // is destroyed last.
  FakeHttp http(&pictures);
  http.Respond("http://img/ok", FakeHttp::Ok(FakePictures::Bytes(2, 3, 0xFF112233)));
  http.Respond("http://img/bad", FakeHttp::Ok("<html>not found</html>"));
  std::vector<HttpResponse> got;
  for (const char* url : {"http://img/ok", "http://img/bad"}) {
    HttpRequest r;
    r.url = url;
    r.decodePicture = true;
    http.Send(r, [&](HttpResponse response) { got.push_back(std::move(response)); });
  }
  http.DeliverCompletions();
  ASSERT_EQ(got.size(), 2u);
  ASSERT_TRUE(got[0].Succeeded());
  ASSERT_TRUE(got[0].picture);
  EXPECT_EQ(got[0].picture->Width(), 2);
  EXPECT_EQ(got[0].picture->GetPixel(1, 2), 0xFF112233u);
  // The exchange itself worked and only the decoding failed, which has its own result value apart
  // from connection and protocol errors.
  EXPECT_EQ(got[1].result, HttpResult::DataProcessingError);
  EXPECT_FALSE(got[1].picture);
  EXPECT_FALSE(got[1].error.empty());
}

}  // namespace
}  // namespace rorizar::fakes
