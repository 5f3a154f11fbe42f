#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "backend/json.hpp"
#include "tests/fakes/reference_pictures.hpp"
#include "tests/integration/backend/real_client.hpp"
#include "tests/integration/http/local_http_server.hpp"
#include "tests/integration/http/raw_http_server.hpp"

namespace rorizar::backend_integration {
namespace {

using namespace std::chrono_literals;
using testing::FreeLoopbackPort;
using testing::LocalHttpServer;
using testing::RawConnection;
using testing::RawHttpServer;
using testing::RawReply;
using testing::RawRequest;
using testing::SplitForm;

// Accepts only a lower-case version 4 UUID: the third group starts with 4 and the fourth with 8,
// 9, a or b. regex_match must match the whole header value, so extra characters around it fail
// too.
const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

TEST(BackendOverHttp, AJsonPostArrivesByteForByte) {
  RawHttpServer server([](RawConnection& connection, const std::string&) {
    connection.Write(RawReply("200 OK", R"({"order":{"id":41,"payStatus":"ok"}})"));
  });
  RealClient client(server.Url(""));
  client.Manager().State().userInfo.access_token = "tok-Ж1";
  Task<BuyResp> buy = client.Web().Buy(Water{5, 1234, true, "bind-9"});
  ASSERT_TRUE(client.RunUntil([&] { return buy.Done(); }));
  ASSERT_FALSE(buy.Failed());
  const BuyResp bought = buy.Result();
  ASSERT_TRUE(bought.order);
  EXPECT_EQ(bought.order->id, 41);
  EXPECT_EQ(bought.order->payStatus, "ok");

  ASSERT_EQ(server.Requests().size(), 1u);
  const RawRequest sent = RawRequest::Parse(server.Requests()[0]);
  const std::string body =
      R"({"volume":5,"idVodomat":1234,"useBonus":true,"cardBindingId":"bind-9"})";
  EXPECT_EQ(sent.lines[0], "POST /api/v1/buy HTTP/1.1");
  EXPECT_TRUE(sent.HasLine("content-type: application/json"));
  EXPECT_TRUE(sent.HasLine("Token: tok-Ж1"));
  EXPECT_TRUE(std::regex_match(sent.Header("Idempotency-Key"), kUuid))
      << sent.Header("Idempotency-Key");
  EXPECT_TRUE(sent.HasLine("Content-Length: " + std::to_string(body.size())));
  EXPECT_EQ(sent.body, body);
}

TEST(BackendOverHttp, AGetCarriesTheLowerCaseTokenAndTheQueryAsGiven) {
  RawHttpServer server([](RawConnection& connection, const std::string&) {
    connection.Write(RawReply("200 OK", "31.5"));
  });
  RealClient client(server.Url(""));
  client.Manager().State().userInfo.access_token = "";
  Task<float> get = client.Web().GetWaterPrice("?id=17&city=5");
  ASSERT_TRUE(client.RunUntil([&] { return get.Done(); }));
  EXPECT_EQ(get.Result(), 31.5f);
  ASSERT_EQ(server.Requests().size(), 1u);
  const RawRequest sent = RawRequest::Parse(server.Requests()[0]);
  EXPECT_EQ(sent.lines[0], "GET /api/v1/water/price?id=17&city=5 HTTP/1.1");
  EXPECT_TRUE(sent.HasLine("token:")) << "an empty token is sent empty";
  EXPECT_FALSE(sent.HasHeader("Idempotency-Key"));
  EXPECT_FALSE(sent.HasHeader("Content-Type"));
}

TEST(BackendOverHttp, TheFeedbackFormSendsTheFilePartFirstThenTheText) {
  RawHttpServer server([](RawConnection& connection, const std::string&) {
    connection.Write(RawReply("200 OK", "{}"));
  });
  RealClient client(server.Url(""));
  client.Manager().State().userInfo.access_token = "tok-2";
  const std::string image =
      std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11) + std::string(5000, 'q');
  Task<void> sending = client.Web().PostFeedback("Кулер течёт", image);
  ASSERT_TRUE(client.RunUntil([&] { return sending.Done(); }));
  EXPECT_FALSE(sending.Failed());

  ASSERT_EQ(server.Requests().size(), 1u);
  const RawRequest sent = RawRequest::Parse(server.Requests()[0]);
  EXPECT_EQ(sent.lines[0], "POST /api/v1/feedback HTTP/1.1");
  EXPECT_TRUE(sent.HasLine("Token: tok-2"));
  EXPECT_TRUE(std::regex_match(sent.Header("Idempotency-Key"), kUuid));
  const std::string type = sent.Header("Content-Type");
  const std::string prefix = "multipart/form-data; boundary=";
  ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
  const auto parts = SplitForm(sent.body, type.substr(prefix.size()));
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].headers,
            (std::vector<std::string>{
                "Content-Disposition: form-data; name=\"feedbackImage\"; filename=\"name.jpg\"",
                "Content-Type: image/jpg"}));
  EXPECT_EQ(parts[0].data, image);
  EXPECT_EQ(parts[1].headers,
            std::vector<std::string>{"Content-Disposition: form-data; name=\"text\""});
  EXPECT_EQ(parts[1].data, "Кулер течёт");
}

TEST(BackendOverHttp, RefusedThenTheServiceComesUpThenReconnectSucceeds) {
  const int port = FreeLoopbackPort();
  RealClient client("http://127.0.0.1:" + std::to_string(port));
  Task<Regions> regions = client.Web().GetRegions(Regions{});
  ASSERT_TRUE(client.RunUntil([&] { return client.Visible("NoInternet"); }));
  EXPECT_TRUE(client.Manager().State().noInternet);
  EXPECT_FALSE(regions.Done());

  LocalHttpServer server(
      [](httplib::Server& s) {
        s.Get("/api/v1/regions", [](const httplib::Request&, httplib::Response& res) {
          res.set_content(R"({"regions":[{"tid":5,"name":"Пермь"}]})", "application/json");
        });
      },
      port);
  ASSERT_TRUE(client.Tap("NoInternet/Reconnect"));
  ASSERT_TRUE(client.RunUntil([&] { return regions.Done(); }));
  EXPECT_EQ(regions.Result().regions, (std::vector<Region>{Region{5, "Пермь"}}));
  EXPECT_FALSE(client.Visible("NoInternet"));
  EXPECT_FALSE(client.Manager().State().noInternet);
}

TEST(BackendOverHttp, AReplyCutMidBodyWaitsForReconnectAndTheResendKeepsItsKey) {
  std::atomic<int> connections{0};
  RawHttpServer server([&](RawConnection& connection, const std::string&) {
    if (connections++ == 0) {
      // The service did the work, but the reply is lost on the way.
      connection.Write("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n{\"order\":");
      return;
    }
    connection.Write(RawReply("200 OK", R"({"order":{"id":7}})"));
  });
  RealClient client(server.Url(""));
  client.Manager().State().userInfo.access_token = "tok-3";
  Task<BuyResp> buy = client.Web().Buy(Water{1, 99, false, std::nullopt});
  ASSERT_TRUE(client.RunUntil([&] { return client.Visible("NoInternet"); }));
  EXPECT_FALSE(buy.Done());
  EXPECT_FALSE(client.Visible("Backend/Loading"));

  ASSERT_TRUE(client.Tap("NoInternet/Reconnect"));
  ASSERT_TRUE(client.RunUntil([&] { return buy.Done(); }));
  ASSERT_TRUE(buy.Result().order);
  EXPECT_EQ(buy.Result().order->id, 7);
  ASSERT_EQ(server.Requests().size(), 2u);
  const RawRequest first = RawRequest::Parse(server.Requests()[0]);
  const RawRequest second = RawRequest::Parse(server.Requests()[1]);
  EXPECT_FALSE(first.Header("Idempotency-Key").empty());
  EXPECT_EQ(second.Header("Idempotency-Key"), first.Header("Idempotency-Key"));
  EXPECT_EQ(second.body, first.body);
}

TEST(BackendOverHttp, A403SignsOutAndEndsTheRequest) {
  LocalHttpServer server([](httplib::Server& s) {
    s.Get("/api/v1/user", [](const httplib::Request&, httplib::Response& res) {
      res.status = 403;
      res.set_content(R"({"message":"token expired"})", "application/json");
    });
  });
  RealClient client(server.Url(""));
  client.Manager().State().userInfo.access_token = "old";
  // A screen that sends nothing of its own when shown.
  client.Manager().SwitchScreen(Screen::Settings);
  Task<UserInfo> user = client.Web().GetUserData(client.Manager().State().userInfo);
  ASSERT_TRUE(client.RunUntil([&] { return user.Done(); }));
  EXPECT_THROW(std::rethrow_exception(user.Error()), SessionExpired);
  EXPECT_EQ(client.Manager().State().userInfo, UserInfo{});
  EXPECT_EQ(client.Manager().activeScreenIndex, Screen::PhoneEntry);
  EXPECT_FALSE(client.Visible("BottomBar"));
  EXPECT_FALSE(client.Visible("NoInternet"));
}

TEST(BackendOverHttp, PngAndJpegPicturesAreDecodedAndCached) {
  // Picture rows count from the bottom: in this picture of height 2, y = 1 is the top row and y =
  // 0, left blue, is the bottom one.
  Picture source(4, 2, 0xff0000ffu);
  for (int x = 0; x < 4; ++x) source.SetPixel(x, 1, 0xffff0000u);  // top row red
  DesktopPictures codecs;
  // The handlers capture both files by reference, so they are declared before the server and
  // outlive it.
  const std::string png = *codecs.EncodePng(source);
  const std::string jpeg = *codecs.EncodeJpeg(source, 95);
  LocalHttpServer server([&](httplib::Server& s) {
    s.Get("/p.png", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(png, "image/png");
    });
    s.Get("/p.jpg", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(jpeg, "image/jpeg");
    });
  });
  // The base address uses a reserved name that never resolves, so the pictures can load only if
  // their full addresses are used as given.
  RealClient client("http://service.invalid");
  std::shared_ptr<const Picture> fromPng, fromJpeg;
  client.Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { fromPng = p; },
                                server.Url("/p.png"));
  client.Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { fromJpeg = p; },
                                server.Url("/p.jpg"));
  ASSERT_TRUE(client.RunUntil([&] { return fromPng && fromJpeg; }));
  EXPECT_EQ(fromPng->Width(), 4);
  EXPECT_EQ(fromPng->Height(), 2);
  // PNG is lossless, so exact colours are expected, one from each row.
  EXPECT_EQ(fromPng->GetPixel(0, 1), 0xffff0000u);
  EXPECT_EQ(fromPng->GetPixel(3, 0), 0xff0000ffu);
  ASSERT_EQ(fromJpeg->Width(), 4);
  // JPEG changes colours slightly, so the red pixel is only required to have red above 200 and
  // blue below 60.
  const std::uint32_t top = fromJpeg->GetPixel(1, 1);
  EXPECT_GT((top >> 16) & 0xff, 200u) << std::hex << top;
  EXPECT_LT(top & 0xff, 60u) << std::hex << top;
  // There is one entry for each of the two addresses.
  EXPECT_EQ(client.Web().cachedImages.Size(), 2u);
  EXPECT_FALSE(client.Visible("Backend/Loading"));
}

TEST(BackendOverHttp, AnOversizedPictureFailsAloneAndNothingIsCached) {
  // As RGBA the claimed size would need 100000 x 100000 x 4 bytes, 40 GB, while the file itself is
  // tiny; the client has to give up without decoding it.
  const std::string huge = fakes::PngHeaderClaiming(100000, 100000);
  LocalHttpServer server([&](httplib::Server& s) {
    s.Get("/huge.png", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(huge, "image/png");
    });
  });
  RealClient client("http://service.invalid");
  int calls = 0;
  client.Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>&) { ++calls; },
                                server.Url("/huge.png"));
  // The callback is not expected to run, so the log line is the sign that the attempt has ended.
  ASSERT_TRUE(
      client.RunUntil([&] { return client.fakes.log.Contains("picture does not decode"); }));
  // A few more frames give a late window or callback the chance to appear before the checks that
  // there is none.
  for (int i = 0; i < 5; ++i) client.Frame();
  EXPECT_FALSE(client.Visible("NoInternet")) << "the same bytes would come again";
  EXPECT_FALSE(client.Visible("Backend/Loading"));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(client.Web().cachedImages.Size(), 0u);
}

// Redirects are not followed, so a 3xx reply's body is whatever the redirecting server wrote: it
// is not the data asked for, and must not reach the screen as if it were.
TEST(BackendOverHttp, ARedirectIsAFailureToTakeTheReplyNotData) {
  std::atomic<int> served{0};
  RawHttpServer server([&](RawConnection& connection, const std::string&) {
    if (served++ == 0) {
      const std::string body = R"({"regions":[{"tid":666}]})";
      connection.Write(
          "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\n"
          "Content-Type: application/json\r\nContent-Length: " +
          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    } else {
      connection.Write(RawReply("200 OK", R"({"regions":[{"tid":5,"name":"Пермь"}]})"));
    }
  });
  RealClient client(server.Url(""));
  Task<Regions> regions = client.Web().GetRegions(Regions{});
  ASSERT_TRUE(client.RunUntil([&] { return client.Visible("NoInternet"); }));
  EXPECT_FALSE(regions.Done()) << "a redirect's body was taken as data";
  EXPECT_TRUE(client.fakes.log.Contains("HTTP 302")) << "logged with its status";
  ASSERT_TRUE(client.Tap("NoInternet/Reconnect"));
  ASSERT_TRUE(client.RunUntil([&] { return regions.Done(); }));
  EXPECT_EQ(regions.Result().regions, (std::vector<Region>{Region{5, "Пермь"}}));
}

TEST(BackendOverHttp, AConnectionThatMovesNoByteFailsTheAttempt) {
  RawHttpServer server(
      [](RawConnection& connection, const std::string&) { connection.WaitForClientClose(20s); });
  CurlHttpOptions options;
  options.stallTimeoutSeconds = 1;
  RealClient client(server.Url(""), options);
  Task<Stocks> stocks = client.Web().GetStocks();
  ASSERT_TRUE(client.RunUntil([&] { return client.Visible("NoInternet"); }, 15s));
  EXPECT_TRUE(client.Manager().State().noInternet);
  EXPECT_FALSE(stocks.Done());
}

// A picture's address comes from a reply: whatever is wrong with it, or with what it answers,
// the picture fails alone. Only the service's own requests may cover the screen or sign out.
TEST(BackendOverHttp, APictureThatCannotBeFetchedFailsAloneWhateverTheCause) {
  LocalHttpServer server([](httplib::Server& s) {
    s.Get("/forbidden.png", [](const httplib::Request&, httplib::Response& res) {
      res.status = 403;
      res.set_content(R"({"message":"forbidden"})", "application/json");
    });
    s.Get("/broken.png", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("down", "text/plain");
    });
    s.Get("/moved.png", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "http://127.0.0.1:1/x.png");
    });
  });
  const std::string port = std::to_string(server.Port());
  struct Case {
    const char* name;
    std::string url;
  };
  const Case cases[] = {
      {"nothing listens", "http://127.0.0.1:1/x.png"},
      {"a scheme that is not fetched", "ftp://127.0.0.1:" + port + "/x.png"},
      {"a malformed address", "http://[zz/x.png"},
      {"an address of 30 MB", "http://127.0.0.1:" + port + "/" + std::string(30 << 20, 'a')},
      {"a 403 from the service's own address", server.Url("/forbidden.png")},
      {"a 500 from the service's own address", server.Url("/broken.png")},
      {"a redirect", server.Url("/moved.png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RealClient client(server.Url(""));
    client.Manager().State().userInfo.access_token = "kept";
    int calls = 0;
    client.Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>&) { ++calls; }, c.url);
    ASSERT_TRUE(client.RunUntil([&] { return client.fakes.log.Contains("No picture for"); }));
    const std::size_t lines = client.fakes.log.Lines().size();
    for (int i = 0; i < 10; ++i) client.Frame();
    EXPECT_FALSE(client.Visible("NoInternet"));
    EXPECT_FALSE(client.Manager().State().noInternet);
    EXPECT_FALSE(client.Visible("Backend/Loading"));
    EXPECT_EQ(client.Manager().State().userInfo.access_token, "kept");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(client.Web().cachedImages.Size(), 0u);
    EXPECT_EQ(client.fakes.log.Lines().size(), lines) << "nothing sent again";
    for (const auto& [level, line] : client.fakes.log.Lines()) {
      EXPECT_LT(line.size(), std::size_t{16} << 10) << "a log line holds the whole address";
    }
  }
}

// A reply that keeps coming just fast enough never stalls; the attempt's own time limit ends it
// as a dead connection, and Reconnect sends it again.
TEST(BackendOverHttp, AnAttemptPastItsTimeLimitFailsAsADeadConnection) {
  std::atomic<int> served{0};
  RawHttpServer server([&](RawConnection& connection, const std::string&) {
    if (served++ == 0) {
      connection.Write(
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n");
      // Well above the stall rate, far below what would finish in time.
      for (int i = 0; i < 400 && !connection.WaitForClientClose(50ms); ++i) {
        connection.Write(std::string(256, ' '));
      }
    } else {
      connection.Write(RawReply("200 OK", R"({"stocks":[]})"));
    }
  });
  CurlHttpOptions options;
  options.lowSpeedBytesPerSecond = 1024;
  options.stallTimeoutSeconds = 30;
  RealClient client(server.Url(""), options, {{"requestTimeLimitSeconds", "2"}});
  Task<Stocks> stocks = client.Web().GetStocks();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(client.RunUntil([&] { return client.Visible("NoInternet"); }, 15s));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms) << "ended before its limit";
  EXPECT_TRUE(client.Manager().State().noInternet);
  EXPECT_FALSE(stocks.Done());
  ASSERT_TRUE(client.Tap("NoInternet/Reconnect"));
  ASSERT_TRUE(client.RunUntil([&] { return stocks.Done(); }));
  EXPECT_FALSE(stocks.Failed()) << "the second attempt's reply is taken";
}

}  // namespace
}  // namespace rorizar::backend_integration
