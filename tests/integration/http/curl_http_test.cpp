/*
 * Runs the curl-based HTTP service against servers on the loopback address and checks the bytes it
 * sends, how it reports replies and failures, and when it calls back. A test sends a request and
 * then runs frames, each a wait for activity followed by a delivery of completions, until the
 * callback has come. Completions are expected from the delivery call alone, not from sending or
 * waiting. Raw servers capture exact requests or misbehave halfway through a reply, while httplib
 * servers give ordinary ones.
 */
#include "platform/desktop/curl_http.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <strings.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "local_http_server.hpp"
#include "platform/desktop/desktop_pictures.hpp"
#include "raw_http_server.hpp"
#include "tests/fakes/reference_pictures.hpp"

namespace rorizar {
namespace {

using namespace std::chrono_literals;
using fakes::BlueOverRed;
using fakes::CloseTo;
using fakes::JpegFromTopDownRows;
using fakes::PngFromTopDownRows;
using fakes::PngHeaderClaiming;
using testing::FreeLoopbackPort;
using testing::LocalHttpServer;
using testing::RawConnection;
using testing::RawHttpServer;
using testing::RawReply;
using testing::RawRequest;
using testing::SplitForm;

// The count stands beside the response so that a test can tell no callback, one callback and a
// repeated one apart. After a repeat, the response is the latest.
struct Outcome {
  int calls = 0;
  HttpResponse response;
};

// The completion keeps a reference to the outcome, not a copy. The outcome must stay alive until
// the request has been delivered, cancelled or dropped with its service.
HttpCompletion Record(Outcome& outcome) {
  return [&outcome](HttpResponse response) {
    ++outcome.calls;
    outcome.response = std::move(response);
  };
}

// The switch has no default, so compilers that warn about unhandled enumerators point here when a
// result is added. The "?" is reached only by a value outside those listed.
const char* Name(HttpResult result) {
  switch (result) {
    case HttpResult::Success:
      return "Success";
    case HttpResult::ConnectionError:
      return "ConnectionError";
    case HttpResult::ProtocolError:
      return "ProtocolError";
    case HttpResult::DataProcessingError:
      return "DataProcessingError";
  }
  return "?";
}

// The reply every byte-exact test gets once its request has been captured.
void ReplyOk(RawConnection& connection, const std::string&) {
  connection.Write(RawReply("200 OK", "{\"ok\":true}"));
}

class CurlHttpTest : public ::testing::Test {
 protected:
  void Restart(CurlHttpOptions options) {
    // The old service is destroyed before the new one is built, so the two never overlap and
    // requests still pending in the old one are dropped.
    http.reset();
    http = std::make_unique<CurlHttp>(pictures, options);
  }

  // Runs frames until `done` holds; the watchdog fails the test instead of letting it hang.
  ::testing::AssertionResult RunUntil(const std::function<bool()>& done,
                                      std::chrono::milliseconds deadline = 10s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before the first frame, so one that already holds returns without
    // delivering anything. The deadline is looked at once per frame, which means a wait of up to
    // 50 ms and a delivery can run past it.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) {
        return ::testing::AssertionFailure() << "still waiting after " << deadline.count() << " ms";
      }
      http->WaitForActivity(0.05);
      http->DeliverCompletions();
    }
    return ::testing::AssertionSuccess();
  }

  // Sends one request and runs frames until its completion has come, exactly once.
  HttpResponse Fetch(HttpRequest request) {
    Outcome outcome;
    http->Send(std::move(request), Record(outcome));
    // This holds for refused requests too: the failure is known at once, yet the caller must hear
    // of it from a delivery, not from inside its own call to Send.
    EXPECT_EQ(outcome.calls, 0) << "completion called inside Send";
    EXPECT_TRUE(http->Busy());
    EXPECT_TRUE(RunUntil([&] { return outcome.calls > 0; }));
    // One more delivery after the first callback gives a duplicate the chance to appear; the count
    // of exactly 1 then rules it out.
    http->DeliverCompletions();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(http->Busy());
    return outcome.response;
  }

  static HttpRequest Get(std::string url, bool picture = false) {
    HttpRequest request;
    request.url = std::move(url);
    request.decodePicture = picture;
    return request;
  }

  // Declared before the service that is built with it. Members are destroyed in reverse order, so
  // the service goes first and the decoder outlives it.
  DesktopPictures pictures;
  std::unique_ptr<CurlHttp> http = std::make_unique<CurlHttp>(pictures);
};

TEST_F(CurlHttpTest, PostSendsExactlyTheGivenHeadersAndBody) {
  struct Case {
    const char* what;
    std::optional<std::string> body;
  };
  const Case cases[] = {
      {"JSON body", std::string("{\"phone\":\"+79001234567\",\"name\":\"Ирина\"}")},
      {"no body", std::nullopt},
      // Large enough that curl would otherwise hold it back for a 100-continue.
      {"2 MiB body", std::string(2 << 20, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh server, so the single captured request below belongs to this case.
    RawHttpServer server(ReplyOk);
    HttpRequest request;
    request.method = "POST";
    request.url = server.Url("/api/login?from=test");
    request.headers = {{"content-type", "application/json"}, {"Token", ""}};
    request.body = c.body;
    const HttpResponse response = Fetch(request);

    EXPECT_EQ(response.result, HttpResult::Success) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "{\"ok\":true}");
    EXPECT_TRUE(response.error.empty());

    ASSERT_EQ(server.Requests().size(), 1u);
    const RawRequest sent = RawRequest::Parse(server.Requests()[0]);
    EXPECT_EQ(sent.lines[0], "POST /api/login?from=test HTTP/1.1");
    EXPECT_TRUE(sent.HasLine("content-type: application/json"));
    EXPECT_TRUE(sent.HasLine("Token:")) << "the empty-valued header must be sent empty";
    // A POST without a body must still announce a length of 0, not leave the header out.
    const std::size_t length = c.body ? c.body->size() : 0;
    EXPECT_TRUE(sent.HasLine("Content-Length: " + std::to_string(length)));
    EXPECT_FALSE(sent.HasHeader("Expect"));
    // The whole body is in memory before sending, so its length can be announced and chunked
    // transfer is not needed.
    EXPECT_FALSE(sent.HasHeader("Transfer-Encoding"));
    int contentTypes = 0;
    for (const auto& line : sent.lines) {
      // "content-type:" is 13 characters long. Comparing without regard to case counts both the
      // caller's lower-case header and a "Content-Type" added by curl, so a leftover default would
      // make the count 2.
      if (line.size() > 13 && strncasecmp(line.c_str(), "content-type:", 13) == 0) ++contentTypes;
    }
    EXPECT_EQ(contentTypes, 1) << "curl's own form content type must give way to the caller's";
    EXPECT_EQ(sent.body, c.body.value_or(""));
  }
}

TEST_F(CurlHttpTest, MultipartSendsTheFilePartThenTheTextPart) {
  RawHttpServer server(ReplyOk);
  // Bytes that look like a delimiter or carry NULs must arrive untouched.
  const std::string image =
      std::string("\xff\xd8\xff\x00\r\n--x\r\n\x00", 13) + std::string(3000, 'j');
  HttpRequest request;
  request.method = "POST";
  request.url = server.Url("/feedback");
  request.headers = {{"Token", "abc"}};
  // The fields are the part's name, its data, a file name and a content type. Leaving the last two
  // empty makes a plain text part, whose only header is its Content-Disposition, as checked below.
  request.multipart = std::vector<MultipartPart>{
      {"feedbackImage", image, "name.jpg", "image/jpg"},
      {"text", "Спасибо за воду", "", ""},
  };
  const HttpResponse response = Fetch(request);
  EXPECT_EQ(response.result, HttpResult::Success) << response.error;

  ASSERT_EQ(server.Requests().size(), 1u);
  const RawRequest sent = RawRequest::Parse(server.Requests()[0]);
  EXPECT_EQ(sent.lines[0], "POST /feedback HTTP/1.1");
  EXPECT_TRUE(sent.HasLine("Token: abc"));
  EXPECT_FALSE(sent.HasHeader("Expect"));
  EXPECT_EQ(sent.Header("Content-Length"), std::to_string(sent.body.size()));
  const std::string type = sent.Header("Content-Type");
  const std::string prefix = "multipart/form-data; boundary=";
  // Everything after this prefix is taken as the boundary, so a different prefix has to stop the
  // test here.
  ASSERT_EQ(type.compare(0, prefix.size(), prefix), 0) << type;

  // curl makes up a new boundary for each form. The body is therefore split by the one announced
  // in the header instead of being compared as a whole.
  const auto parts = SplitForm(sent.body, type.substr(prefix.size()));
  ASSERT_EQ(parts.size(), 2u) << sent.body.substr(0, 400);
  EXPECT_EQ(parts[0].headers,
            (std::vector<std::string>{
                "Content-Disposition: form-data; name=\"feedbackImage\"; filename=\"name.jpg\"",
                "Content-Type: image/jpg"}));
  // The image has zero bytes inside and is built with an explicit length, because a plain literal
  // would end at the first of them. Comparing std::string values looks at all the bytes, zeros
  // included.
  EXPECT_EQ(parts[0].data, image);
  EXPECT_EQ(parts[1].headers,
            (std::vector<std::string>{"Content-Disposition: form-data; name=\"text\""}));
  EXPECT_EQ(parts[1].data, "Спасибо за воду");
}

TEST_F(CurlHttpTest, GetCarriesHeadersAndQuery) {
  RawHttpServer server(ReplyOk);
  HttpRequest request = Get(server.Url("/machines?lat=55.75&lng=37.61"));
  // libcurl takes "X-Empty:" with nothing after the colon as an order to remove the header. The
  // service has to pass an empty value in another form for it to reach the server.
  request.headers = {{"token", "secret-token"}, {"X-Empty", ""}};
  const HttpResponse response = Fetch(request);

  EXPECT_EQ(response.result, HttpResult::Success) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "{\"ok\":true}");
  ASSERT_EQ(server.Requests().size(), 1u);
  const RawRequest sent = RawRequest::Parse(server.Requests()[0]);
  EXPECT_EQ(sent.lines[0], "GET /machines?lat=55.75&lng=37.61 HTTP/1.1");
  EXPECT_TRUE(sent.HasLine("token: secret-token"));
  EXPECT_TRUE(sent.HasLine("X-Empty:"));
  // The two headers that describe a body must be absent, since this GET has none.
  EXPECT_FALSE(sent.HasHeader("Content-Length"));
  EXPECT_FALSE(sent.HasHeader("Content-Type"));
  EXPECT_EQ(sent.body, "");
}

TEST_F(CurlHttpTest, RefusedConnectionFailsThenTheSameServiceReachesANewServer) {
  // Nothing listens on this port yet, so the first request is refused. The same number is then
  // given to the server, which lets both requests use one address.
  const int port = FreeLoopbackPort();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/ping";
  const HttpResponse refused = Fetch(Get(url));
  EXPECT_EQ(refused.result, HttpResult::ConnectionError) << Name(refused.result);
  // Status 0 means that no HTTP reply came at all.
  EXPECT_EQ(refused.status, 0);
  EXPECT_FALSE(refused.error.empty());

  LocalHttpServer server(
      [](httplib::Server& s) {
        s.Get("/ping", [](const httplib::Request&, httplib::Response& res) {
          res.set_content("up", "text/plain");
        });
      },
      port);
  // Uses the same service object as the refused request, to show that a failed connection leaves
  // nothing behind that blocks the next one.
  const HttpResponse reached = Fetch(Get(url));
  EXPECT_EQ(reached.result, HttpResult::Success) << reached.error;
  EXPECT_EQ(reached.body, "up");
}

TEST_F(CurlHttpTest, ReplyCutOffMidBodyIsAFailure) {
  RawHttpServer server([](RawConnection& connection, const std::string&) {
    // Announces 1000 bytes but sends 10. Although status 200 has arrived by then, the short body
    // makes the result a DataProcessingError, and the partial reply must not pass as a success.
    connection.Write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
  });
  const HttpResponse response = Fetch(Get(server.Url("/cut")));
  EXPECT_EQ(response.result, HttpResult::DataProcessingError) << Name(response.result);
  EXPECT_FALSE(response.Succeeded());
  EXPECT_FALSE(response.error.empty());
}

TEST_F(CurlHttpTest, ErrorStatusesKeepTheirBody) {
  struct Case {
    int status;
    const char* body;
    HttpResult expected;
  };
  const Case cases[] = {
      {403, "{\"message\":\"token expired\"}", HttpResult::ProtocolError},
      {500, "internal trouble", HttpResult::ProtocolError},
      {400, "wrong phone or code", HttpResult::ProtocolError},
      {404, "", HttpResult::ProtocolError},
      {201, "made", HttpResult::Success},
  };
  LocalHttpServer server([&](httplib::Server& s) {
    // The status wanted is part of the path: "/status/403" captures 403, and the table then
    // supplies the body that goes with it.
    s.Get(R"(/status/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
      const int status = std::stoi(req.matches[1]);
      res.status = status;
      for (const auto& c : cases) {
        if (c.status == status) res.set_content(c.body, "application/json");
      }
    });
  });
  for (const auto& c : cases) {
    const HttpResponse response = Fetch(Get(server.Url("/status/" + std::to_string(c.status))));
    EXPECT_EQ(response.result, c.expected) << c.status << " gave " << Name(response.result);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.body, c.body) << c.status;
    // The error text is empty exactly when the result is a success, so a caller can rely on having
    // a message for each failing status, even the 404 with no body.
    EXPECT_EQ(response.error.empty(), c.expected == HttpResult::Success)
        << c.status << ": " << response.error;
  }
}

TEST_F(CurlHttpTest, PictureRepliesAreDecodedBottomRowFirst) {
  const std::string png = PngFromTopDownRows(6, 4, PNG_FORMAT_RGB, BlueOverRed(6, 4));
  // 4:4:4 sampling keeps colour at full resolution, so the coding does not blend blue and red
  // across neighbouring pixels as subsampling would.
  const std::string jpeg = JpegFromTopDownRows(16, 32, TJPF_RGB, TJSAMP_444, BlueOverRed(16, 32));
  LocalHttpServer server([&](httplib::Server& s) {
    s.Get("/p.png", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(png, "image/png");
    });
    s.Get("/p.jpg", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(jpeg, "image/jpeg");
    });
  });
  struct Case {
    const char* path;
    int width, height, tolerance;
  };
  // The last number is the colour difference allowed. PNG is lossless and must match exactly,
  // while JPEG may be off by up to 12.
  for (const Case& c : {Case{"/p.png", 6, 4, 0}, Case{"/p.jpg", 16, 32, 12}}) {
    const HttpResponse response = Fetch(Get(server.Url(c.path), true));
    ASSERT_EQ(response.result, HttpResult::Success) << c.path << ": " << response.error;
    ASSERT_TRUE(response.picture) << c.path;
    EXPECT_EQ(response.picture->Width(), c.width) << c.path;
    EXPECT_EQ(response.picture->Height(), c.height) << c.path;
    EXPECT_TRUE(CloseTo(response.picture->GetPixel(1, 0), 0xffff0000u, c.tolerance))
        << c.path << ": row 0 is the bottom row, red";
    EXPECT_TRUE(CloseTo(response.picture->GetPixel(1, c.height - 1), 0xff0000ffu, c.tolerance))
        << c.path << ": the last row is the top row, blue";
  }
}

TEST_F(CurlHttpTest, PicturesThatCannotBeTakenAreRefused) {
  // The header claims 100000 by 100000 pixels. At four bytes each that is 40 GB, so the size has
  // to be judged before any memory for the pixels is taken.
  const std::string huge = PngHeaderClaiming(100000, 100000);
  LocalHttpServer server([&](httplib::Server& s) {
    s.Get("/huge.png", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(huge, "image/png");
    });
    s.Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{\"not\":\"a picture\"}", "application/json");
    });
    s.Get("/gone.png", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such picture", "text/plain");
    });
  });
  struct Case {
    const char* path;
    HttpResult expected;
    const char* errorMentions;
  };
  const Case cases[] = {
      {"/huge.png", HttpResult::DataProcessingError, "too large"},
      {"/text", HttpResult::DataProcessingError, "not a JPEG or PNG"},
      // An error status is the service's answer, not a picture that failed to decode.
      {"/gone.png", HttpResult::ProtocolError, "404"},
  };
  for (const auto& c : cases) {
    const HttpResponse response = Fetch(Get(server.Url(c.path), true));
    EXPECT_EQ(response.result, c.expected) << c.path << " gave " << Name(response.result);
    EXPECT_FALSE(response.picture) << c.path;
    // The text is checked as well as the result, since the first two cases share one result and
    // differ only in their reason.
    EXPECT_NE(response.error.find(c.errorMentions), std::string::npos)
        << c.path << ": " << response.error;
  }
}

TEST_F(CurlHttpTest, RepliesOverTheLimitAreCutOff) {
  // The encoded length of this small picture serves as the limit below: exactly that many bytes
  // must pass, and a limit one byte lower must fail.
  const std::string png = *pictures.EncodePng(Picture(40, 40, 0xff123456u));
  LocalHttpServer server([&](httplib::Server& s) {
    s.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'b'), "text/plain");
    });
    s.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t total = std::stoul(req.matches[1]);
      res.set_chunked_content_provider(
          "text/plain", [total](size_t offset, httplib::DataSink& sink) {
            // httplib calls this again and again with the number of bytes sent so far. For a total
            // of 1001 it writes ten pieces of 100 and one of 1, then ends the reply. No length is
            // announced, so the client can find the excess only by counting what arrives.
            if (offset >= total) {
              sink.done();
              return true;
            }
            const std::string piece(std::min<std::size_t>(100, total - offset), 'c');
            sink.write(piece.data(), piece.size());
            return true;
          });
    });
    s.Get("/p.png", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(png, "image/png");
    });
  });
  struct Case {
    std::string path;
    bool picture;
    std::size_t bodyLimit, pictureLimit;
    HttpResult expected;
  };
  // A limit is the largest size still accepted: 1000 bytes pass under a limit of 1000 and 1001 do
  // not, with the length announced or chunked.
  const Case cases[] = {
      {"/bytes/1000", false, 1000, 1 << 20, HttpResult::Success},
      {"/bytes/1001", false, 1000, 1 << 20, HttpResult::DataProcessingError},
      {"/chunked/1000", false, 1000, 1 << 20, HttpResult::Success},
      {"/chunked/1001", false, 1000, 1 << 20, HttpResult::DataProcessingError},
      // Pictures have their own limit, whichever of the two is larger.
      {"/p.png", true, 10, png.size(), HttpResult::Success},
      {"/p.png", true, 1 << 20, png.size() - 1, HttpResult::DataProcessingError},
  };
  for (const auto& c : cases) {
    CurlHttpOptions options;
    options.maxBodyBytes = c.bodyLimit;
    options.maxPictureBytes = c.pictureLimit;
    // The limits are handed over when the service is built, so each case needs a new one.
    Restart(options);
    const HttpResponse response = Fetch(Get(server.Url(c.path), c.picture));
    EXPECT_EQ(response.result, c.expected)
        << c.path << " with limits " << c.bodyLimit << "/" << c.pictureLimit << " gave "
        << Name(response.result) << ": " << response.error;
    // Both plain cases that succeed ask for 1000 bytes, so this shows that a reply exactly at the
    // limit arrives whole.
    if (c.expected == HttpResult::Success && !c.picture) {
      EXPECT_EQ(response.body.size(), 1000u);
    }
  }
}

TEST_F(CurlHttpTest, ConnectionThatStallsFailsAsAConnectionError) {
  struct Case {
    const char* what;
    const char* sentBeforeStalling;
  };
  const Case cases[] = {
      {"no reply at all", ""},
      {"reply stops mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"},
  };
  for (const auto& c : cases) {
    RawHttpServer server([&](RawConnection& connection, const std::string&) {
      connection.Write(c.sentBeforeStalling);
      // Keeps the connection open and silent. Returning here would end the reply early, which is a
      // different failure from a stall. The 20 seconds exceed both the one-second timeout and
      // RunUntil's ten, so the client is the side that has to give up.
      connection.WaitForClientClose(20s);
    });
    CurlHttpOptions options;
    options.stallTimeoutSeconds = 1;
    Restart(options);
    const HttpResponse response = Fetch(Get(server.Url("/stall")));
    // A stall counts as a connection error even after part of the body has come, unlike a reply
    // that is cut off, which is a data error.
    EXPECT_EQ(response.result, HttpResult::ConnectionError)
        << c.what << " gave " << Name(response.result) << ": " << response.error;
  }
}

// A server that keeps a connection barely alive must not hold a request for hours; a slow but
// steady one must still be waited for past the window, since there is no overall limit.
TEST_F(CurlHttpTest, AReplyBelowTheLowSpeedFailsAndASteadyOneIsWaitedFor) {
  struct Case {
    const char* what;
    std::size_t chunk;  // bytes written every 100 ms
    HttpResult expected;
  };
  const Case cases[] = {
      {"2 bytes a second after the head", 0, HttpResult::ConnectionError},
      {"about 20 KB a second for 3 seconds", 2000, HttpResult::Success},
  };
  constexpr std::size_t kBody = 60000;
  for (const auto& c : cases) {
    RawHttpServer server([&](RawConnection& connection, const std::string&) {
      connection.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBody) + "\r\n\r\n");
      std::size_t sent = 0;
      // The steady case needs 60000 / 2000 = 30 ticks of 100 ms, about 3 seconds, which is longer
      // than the 2-second window. The cap of 100 ticks ends the trickle after about 10 seconds if
      // the client does not hang up.
      for (int tick = 0; sent < kBody && tick < 100; ++tick) {
        // The trickle sends one byte every fifth tick: never "no byte at all" for a second.
        const std::size_t n =
            c.chunk > 0 ? std::min(c.chunk, kBody - sent) : (tick % 5 == 0 ? 1 : 0);
        if (n > 0) connection.Write(std::string(n, 'x'));
        sent += n;
        // Sets the pace and watches the client at once: it waits 100 ms between writes, and leaves
        // as soon as the client has closed the connection.
        if (connection.WaitForClientClose(100ms)) return;
      }
    });
    CurlHttpOptions options;
    options.stallTimeoutSeconds = 2;
    Restart(options);
    const auto started = std::chrono::steady_clock::now();
    const HttpResponse response = Fetch(Get(server.Url("/trickle")));
    EXPECT_EQ(response.result, c.expected)
        << c.what << " gave " << Name(response.result) << ": " << response.error;
    if (c.expected == HttpResult::Success) {
      EXPECT_EQ(response.body.size(), kBody) << c.what;
      // Without this check a reply that finished within the window would pass too and prove
      // nothing about waiting beyond it.
      EXPECT_GT(std::chrono::steady_clock::now() - started, 2s) << "the reply outlasts the window";
    }
  }
}

// Pictures come from anywhere at any size; one is never held larger than the screen needs.
TEST_F(CurlHttpTest, APictureBeyondTheAskedSideIsDecodedShrunk) {
  Picture source(2400, 1200, 0xff0000ffu);  // blue below
  for (int y = 600; y < 1200; ++y) {
    for (int x = 0; x < 2400; ++x) source.SetPixel(x, y, 0xffff0000u);  // red above
  }
  const std::string png = *pictures.EncodePng(source);
  const std::string jpeg = *pictures.EncodeJpeg(source, 90);
  LocalHttpServer server([&](httplib::Server& s) {
    s.Get("/p.png", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(png, "image/png");
    });
    s.Get("/p.jpg", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(jpeg, "image/jpeg");
    });
  });
  struct Case {
    const char* path;
    int maxSide;
    int width, height;
  };
  // The longer side is brought down to the limit and the other follows in proportion: 2400 by 1200
  // at 500 gives 500 by 250, and at 700 gives 700 by 350. A limit of 0 means none, and one of 5000
  // does not enlarge the picture.
  const Case cases[] = {
      {"/p.png", 500, 500, 250}, {"/p.jpg", 500, 500, 250},    {"/p.jpg", 700, 700, 350},
      {"/p.png", 0, 2400, 1200}, {"/p.jpg", 5000, 2400, 1200},
  };
  for (const auto& c : cases) {
    HttpRequest request = Get(server.Url(c.path), true);
    request.pictureMaxSide = c.maxSide;
    const HttpResponse response = Fetch(request);
    ASSERT_EQ(response.result, HttpResult::Success) << c.path << ": " << response.error;
    ASSERT_NE(response.picture, nullptr);
    EXPECT_EQ(response.picture->Width(), c.width) << c.path << " at " << c.maxSide;
    EXPECT_EQ(response.picture->Height(), c.height) << c.path << " at " << c.maxSide;
    // Samples one row in from each edge, in the middle column, well away from the border between
    // the two colours. Row 0 is the bottom, so the top lies at height - 2.
    const std::uint32_t top = response.picture->GetPixel(c.width / 2, c.height - 2);
    const std::uint32_t bottom = response.picture->GetPixel(c.width / 2, 1);
    // The shift by 16 brings the red byte down, and blue is already the lowest byte. The test is
    // "above 200" and not an exact value because JPEG coding and shrinking may alter the colours
    // slightly.
    EXPECT_GT((top >> 16) & 0xffu, 200u) << c.path << std::hex << " top " << top;
    EXPECT_GT(bottom & 0xffu, 200u) << c.path << std::hex << " bottom " << bottom;
  }
}

TEST_F(CurlHttpTest, RedirectIsHandedBackNotFollowed) {
  // Atomic because the server raises it on a thread of its own while the test reads it.
  std::atomic<int> targetHits{0};
  LocalHttpServer server([&](httplib::Server& s) {
    s.Get("/from",
          [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/to"); });
    s.Get("/to", [&](const httplib::Request&, httplib::Response& res) {
      ++targetHits;
      res.set_content("followed", "text/plain");
    });
  });
  HttpRequest request = Get(server.Url("/from"));
  request.headers = {{"token", "secret"}};
  const HttpResponse response = Fetch(request);
  EXPECT_EQ(response.status, 302);
  EXPECT_NE(response.body, "followed");
  // The request carries a token, so following the redirect would also have passed that token on to
  // a second address without the caller's say.
  EXPECT_EQ(targetHits, 0);
}

TEST_F(CurlHttpTest, RequestsThatMustNotBeSentFailWithoutReachingTheNetwork) {
  RawHttpServer server(ReplyOk);
  // Starts from a plain POST to the test server and lets the given function change it, so each
  // case spells out only what makes its request unfit to send.
  auto post = [&](auto&& shape) {
    HttpRequest request;
    request.method = "POST";
    request.url = server.Url("/x");
    shape(request);
    return request;
  };
  struct Case {
    const char* what;
    HttpRequest request;
  };
  const Case cases[] = {
      {"a header value that would start a second header", post([](HttpRequest& r) {
         // CR LF ends a header line, so text after it inside a value would go out as a header of
         // its own. The multipart type below raises the same problem inside a part.
         r.headers = {{"Token", "abc\r\nX-Injected: 1"}};
       })},
      {"a header name with a space", post([](HttpRequest& r) {
         r.headers = {{"X Bad", "1"}};
       })},
      {"a multipart type that would start a second header", post([](HttpRequest& r) {
         r.multipart =
             std::vector<MultipartPart>{{"f", "d", "a.jpg", "image/jpg\r\nX-Injected: 1"}};
       })},
      {"a method other than GET or POST", post([](HttpRequest& r) { r.method = "DELETE"; })},
      {"a GET with a body", post([](HttpRequest& r) {
         r.method = "GET";
         r.body = "x";
       })},
      {"a body and a form at once", post([](HttpRequest& r) {
         r.body = "x";
         r.multipart = std::vector<MultipartPart>{{"text", "y", "", ""}};
       })},
      {"a local file address", post([](HttpRequest& r) {
         r.method = "GET";
         r.url = "file:///etc/hostname";
       })},
      {"an FTP address", post([&](HttpRequest& r) {
         r.method = "GET";
         // The address points at the test's own server, so an attempt to speak FTP would be
         // counted as a connection below.
         r.url = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/";
       })},
  };
  for (const auto& c : cases) {
    const HttpResponse response = Fetch(c.request);
    EXPECT_EQ(response.result, HttpResult::ConnectionError) << c.what;
    EXPECT_FALSE(response.error.empty()) << c.what;
    // For the file address this matters most: had the file been opened, its contents would turn up
    // here as a successful body.
    EXPECT_TRUE(response.body.empty()) << c.what << " read: " << response.body;
  }
  // Counts connections, not requests, so even one that was opened and closed without sending
  // anything would fail the test.
  EXPECT_EQ(server.Connections(), 0);
}

TEST_F(CurlHttpTest, CompletionsStartedByACompletionComeInALaterFrame) {
  RawHttpServer server(ReplyOk);
  Outcome first, second;
  http->Send(Get(server.Url("/one")), [&](HttpResponse response) {
    ++first.calls;
    first.response = std::move(response);
    // Refused at once, so only the frame boundary keeps it from completing right here.
    HttpRequest refused = Get("file:///etc/hostname");
    http->Send(refused, Record(second));
    EXPECT_EQ(second.calls, 0);
  });
  // RunUntil stops after the frame that delivers the first completion, so the check below sees the
  // state right after that one delivery.
  ASSERT_TRUE(RunUntil([&] { return first.calls > 0; }));
  EXPECT_EQ(second.calls, 0) << "a completion queued during delivery must wait for the next frame";
  http->DeliverCompletions();
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(first.calls, 1);
}

TEST_F(CurlHttpTest, ACompletionThatThrowsLeavesTheOthersForTheNextFrame) {
  // Both are refused at once, so both are ready in the same delivery.
  Outcome second;
  http->Send(Get("file:///etc/hostname"),
             [](HttpResponse) { throw std::runtime_error("caller failed"); });
  http->Send(Get("file:///etc/hostname"), Record(second));
  // The exception passes through the delivery to whoever runs the frame. The request behind it
  // stays queued, which is why the service still reports itself busy.
  EXPECT_THROW(http->DeliverCompletions(), std::runtime_error);
  EXPECT_EQ(second.calls, 0);
  EXPECT_TRUE(http->Busy());
  // This delivery must not throw, so the completion that failed has been taken off the list and is
  // not called a second time.
  http->DeliverCompletions();
  EXPECT_EQ(second.calls, 1);
  EXPECT_FALSE(http->Busy());
}

TEST_F(CurlHttpTest, SeveralTransfersRunAtOnce) {
  std::atomic<int> waiting{0};
  LocalHttpServer server([&](httplib::Server& s) {
    s.Get(R"(/slow/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
      // Every reply waits until all three requests have arrived, which only happens if they
      // really are in flight together.
      ++waiting;
      // The wait is bounded so that the server's threads finish even if the other requests do not
      // come.
      const auto deadline = std::chrono::steady_clock::now() + 5s;
      while (waiting < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
      }
      res.set_content("reply " + std::string(req.matches[1]), "text/plain");
    });
  });
  Outcome outcomes[3];
  for (int i = 0; i < 3; ++i)
    http->Send(Get(server.Url("/slow/" + std::to_string(i))), Record(outcomes[i]));
  ASSERT_TRUE(
      RunUntil([&] { return outcomes[0].calls + outcomes[1].calls + outcomes[2].calls == 3; }));
  EXPECT_EQ(waiting, 3);
  // The replies may arrive in any order. Matching each body to its index shows that no completion
  // was handed another request's reply.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(outcomes[i].calls, 1);
    EXPECT_EQ(outcomes[i].response.body, "reply " + std::to_string(i));
  }
  EXPECT_FALSE(http->Busy());
}

TEST_F(CurlHttpTest, DestroyingTheServiceAbortsTransfersWithoutCallingThem) {
  // Declared before the server, so it is destroyed after it: the handler writes to it from the
  // server's thread and may still be running when the test ends.
  std::atomic<bool> clientClosed{false};
  RawHttpServer server([&](RawConnection& connection, const std::string&) {
    clientClosed = connection.WaitForClientClose(10s);
  });
  // The completion holds a copy of this pointer. Once the test lets go of its own copy, the weak
  // pointer expires exactly when the completion is destroyed, which makes its release visible.
  auto keepsState = std::make_shared<int>(0);
  std::weak_ptr<int> watch = keepsState;
  bool called = false;
  http->Send(Get(server.Url("/never")), [&called, keepsState](HttpResponse) { called = true; });
  keepsState.reset();
  // The request has to be at the server before the service goes. Otherwise there might be no open
  // connection whose closing could be observed.
  ASSERT_TRUE(RunUntil([&] { return server.Requests().size() == 1; }));

  http.reset();
  EXPECT_FALSE(called);
  EXPECT_TRUE(watch.expired()) << "the dropped completion must be released";
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The handler notices the closed connection on its own thread, some time after the reset, so the
  // flag is polled instead of being read once.
  while (!clientClosed && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(clientClosed) << "the aborted transfer must close its connection";
}

TEST_F(CurlHttpTest, ACancelledTransferNeverCallsBackAndClosesItsConnection) {
  std::atomic<bool> clientClosed{false};
  RawHttpServer server([&](RawConnection& connection, const std::string&) {
    clientClosed = connection.WaitForClientClose(10s);
  });
  auto keepsState = std::make_shared<int>(0);
  std::weak_ptr<int> watch = keepsState;
  bool called = false;
  HttpRequestHandle handle =
      http->Send(Get(server.Url("/never")), [&called, keepsState](HttpResponse) { called = true; });
  keepsState.reset();
  ASSERT_TRUE(RunUntil([&] { return server.Requests().size() == 1; }));

  // Here the service lives on, unlike in the test before. Cancelling alone must release the
  // completion and leave the service idle, without a frame in between.
  handle.Cancel();
  EXPECT_TRUE(handle.Cancelled());
  EXPECT_TRUE(watch.expired()) << "the cancelled completion must be released at once";
  EXPECT_FALSE(http->Busy());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!clientClosed && std::chrono::steady_clock::now() < deadline) {
    // Frames keep running while the test waits, which would also bring out a callback that came
    // late in spite of the cancelling.
    http->DeliverCompletions();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(clientClosed) << "the cancelled transfer must close its connection";
  EXPECT_FALSE(called);
}

TEST_F(CurlHttpTest, AReplyThatCameButIsCancelledBeforeDeliveryIsNeverCalled) {
  RawHttpServer server(ReplyOk);
  Outcome answered, cancelled, refused;
  http->Send(Get(server.Url("/one")), Record(answered));
  HttpRequestHandle arrived = http->Send(Get(server.Url("/two")), Record(cancelled));
  // A refused request is finished at once: cancelling it leaves nothing to deliver either.
  HttpRequestHandle refusal = http->Send(Get("file:///etc/hostname"), Record(refused));
  // Takes the refused request back before any delivery, while its failure is already waiting on
  // the list.
  refusal.Cancel();
  while (server.Requests().size() < 2) http->WaitForActivity(0.05);
  // Moves replies that have come into the finished list, without delivering them.
  for (int i = 0; i < 5; ++i) {
    // The server counts a request before the client has its reply, so a few short rounds give both
    // replies time to arrive.
    std::this_thread::sleep_for(10ms);
    http->WaitForActivity(0.01);
  }
  arrived.Cancel();
  ASSERT_TRUE(RunUntil([&] { return answered.calls > 0; }));
  // Delivers once more after the first answer has come, so a cancelled completion that was still
  // queued would be called and counted.
  http->DeliverCompletions();
  EXPECT_EQ(answered.calls, 1);
  EXPECT_EQ(cancelled.calls, 0);
  EXPECT_EQ(refused.calls, 0);
  arrived.Cancel();  // twice, and after the reply came: nothing more happens
  EXPECT_FALSE(http->Busy());
}

TEST_F(CurlHttpTest, ACompletionCanCancelAnotherOfTheSameDelivery) {
  // Both are refused at once, so both are ready in the same delivery.
  Outcome second;
  // Declared before the first Send because that completion refers to it. It is filled in by the
  // second Send, still before any delivery, so it names the right request by the time the first
  // completion runs.
  HttpRequestHandle later;
  http->Send(Get("file:///etc/hostname"), [&later](HttpResponse) { later.Cancel(); });
  later = http->Send(Get("file:///etc/hostname"), Record(second));
  // The first completion cancels the second while both belong to this delivery, so the delivery
  // has to notice a cancelling that happens halfway through it.
  http->DeliverCompletions();
  EXPECT_EQ(second.calls, 0);
  EXPECT_FALSE(http->Busy());

  // A handle that outlives its service cancels nothing and breaks nothing.
  HttpRequestHandle orphan = http->Send(Get("file:///etc/hostname"), Record(second));
  // The request is still waiting to be delivered when its service goes, so the handle is left with
  // nothing to act on.
  http.reset();
  orphan.Cancel();
  EXPECT_EQ(second.calls, 0);
}

TEST_F(CurlHttpTest, WaitForActivityReturnsAtOnceWhenIdleAndSleepsWhileAReplyIsPending) {
  const auto idleStart = std::chrono::steady_clock::now();
  // Asks for up to 30 seconds, so returning within 5 shows that an idle service does not wait out
  // the time it was given.
  http->WaitForActivity(30);
  EXPECT_LT(std::chrono::steady_clock::now() - idleStart, 5s) << "nothing was in flight";

  LocalHttpServer server([](httplib::Server& s) {
    s.Get("/late", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(300ms);
      res.set_content("late", "text/plain");
    });
  });
  Outcome outcome;
  http->Send(Get(server.Url("/late")), Record(outcome));
  int rounds = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (outcome.calls == 0 && std::chrono::steady_clock::now() < deadline) {
    // May block for up to 5 seconds but has to wake when the reply comes after about 300 ms. The
    // number of rounds counted here tells a blocking wait from a busy loop.
    http->WaitForActivity(5);
    http->DeliverCompletions();
    ++rounds;
  }
  ASSERT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.response.body, "late");
  // A wait that did not block would spin thousands of times through the 300 ms.
  EXPECT_LT(rounds, 50);
}

}  // namespace
}  // namespace rorizar
