/*
 * Sends a running server two tables of malformed requests, POST bodies and then GET addresses,
 * under one signed-in token. Each must come back with its expected status and a JSON error. The
 * last checks show that the same server still answers that token after all the refusals, and that
 * the token did not reach its log.
 */
#include <gtest/gtest.h>

#include "backend/json.hpp"
#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

using BadInputTest = DevServerTest;

// Serves both tables. GET rows carry their input in the path, and their empty body is not sent.
struct Case {
  const char* name;
  std::string path;
  std::string body;
  long status;
};

// Nested(2) gives "[[]]". The depth of 100000 used below makes 200000 bytes, well under 1 MiB, so
// the expected 400 is for the nesting and not a 413 for the size.
std::string Nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST_F(BadInputTest, RefusedWithAShortMessageAndTheServerLivesOn) {
  const auto token = SignIn();
  // Spaces between JSON tokens are legal, so the body padded with these is well formed and has
  // nothing but its size, just over 1 MiB, to be refused for.
  const std::string big(1024 * 1024 + 16, ' ');
  const std::vector<Case> posts = {
      {"not JSON", "/api/v1/register", "phone=7900", 400},
      {"JSON but not an object", "/api/v1/register", "[1,2]", 400},
      {"cut off", "/api/v1/register", R"({"phone":"7900)", 400},
      {"phone of the wrong type", "/api/v1/register", R"({"phone":79001234567})", 400},
      {"phone missing", "/api/v1/register", "{}", 400},
      {"phone with letters", "/api/v1/register", R"({"phone":"7900abc"})", 400},
      {"phone too short", "/api/v1/register", R"({"phone":"79"})", 400},
      {"code missing", "/api/v1/login", R"({"phone":"79001234567"})", 400},
      {"code as text", "/api/v1/login", R"({"phone":"79001234567","code":"1234"})", 400},
      {"code out of range", "/api/v1/login", R"({"phone":"79001234567","code":1e12})", 400},
      {"not UTF-8", "/api/v1/register", "{\"phone\":\"79\xff\xfe\"}", 400},
      {"nested too deep", "/api/v1/register", Nested(100000), 400},
      {"volume missing", "/api/v1/buy", R"({"idVodomat":3})", 400},
      {"machine missing", "/api/v1/buy", R"({"volume":5})", 400},
      {"volume as text", "/api/v1/buy", R"({"volume":"5","idVodomat":3})", 400},
      {"volume zero", "/api/v1/buy", R"({"volume":0,"idVodomat":3})", 400},
      {"volume negative", "/api/v1/buy", R"({"volume":-5,"idVodomat":3})", 400},
      {"volume huge", "/api/v1/buy", R"({"volume":100000,"idVodomat":3})", 400},
      {"volume beyond 32 bits", "/api/v1/buy", R"({"volume":4294967301,"idVodomat":3})", 400},
      {"volume fractional", "/api/v1/buy", R"({"volume":2.5,"idVodomat":3})", 400},
      // Which of two values wins differs between readers: a check may read one and the purchase
      // the other (a 100-litre order slipped through this way).
      {"volume twice", "/api/v1/buy", R"({"volume":100000,"idVodomat":3,"volume":5})", 400},
      {"a key twice in a nested object", "/api/v1/user/update",
       R"({"region":{"tid":999,"tid":5,"name":"?"}})", 400},
      {"a key twice with one spelled by escapes", "/api/v1/register",
       R"({"phone":"79001234567","\u0070hone":"79009999999"})", 400},
      {"card id of the wrong type", "/api/v1/buy",
       R"({"volume":5,"idVodomat":3,"cardBindingId":7})", 400},
      {"unbind without id", "/api/v1/user/cards/unbind", "{}", 400},
      {"unbind with empty id", "/api/v1/user/cards/unbind", R"({"cardBindingId":""})", 400},
      {"region id as text", "/api/v1/user/update", R"({"region":{"tid":"x"}})", 400},
      {"unknown region", "/api/v1/user/update", R"({"region":{"tid":999,"name":"?"}})", 400},
      {"name too long", "/api/v1/user/update", "{\"fullname\":\"" + std::string(300, 'a') + "\"}",
       400},
      {"JSON body over 1 MiB", "/api/v1/user/update", "{\"email\":\"a\"" + big + "}", 413},
      {"any body over the limit", "/api/v1/user/update", std::string(12 * 1024 * 1024, ' '), 413},
  };
  for (const auto& c : posts) {
    SCOPED_TRACE(c.name);
    // The token goes with register and login too, so a refusal cannot be put down to a missing
    // sign-in.
    const auto reply = Http().PostJson(c.path, c.body, {TokenHeader(token)});
    EXPECT_EQ(reply.status, c.status) << reply.body.substr(0, 200);
    EXPECT_TRUE(Contains(reply.body, "\"error\":")) << reply.body.substr(0, 200);
    // The limit also catches a server that echoes its input, which here can be as long as 12 MiB.
    EXPECT_LT(reply.body.size(), 300u) << "a short message";
  }

  // Input that cannot be read or is out of range gives 400, while a well-formed id with no machine
  // behind it gives 404. An order address that is not a number counts as not found. "58x" checks
  // that the whole text must be a number, not just its start, and 91 is one degree past the
  // highest latitude.
  const std::vector<Case> gets = {
      {"near without latitude", "/api/v1/vodomats/near/?lng=56.2", "", 400},
      {"near with text", "/api/v1/vodomats/near/?lat=abc&lng=56.2", "", 400},
      {"near beyond the pole", "/api/v1/vodomats/near/?lat=91&lng=56.2", "", 400},
      {"near with a trailing word", "/api/v1/vodomats/near/?lat=58x&lng=56.2", "", 400},
      {"price without id", "/api/v1/water/price?city=5", "", 400},
      {"price with text id", "/api/v1/water/price?id=abc&city=5", "", 400},
      {"price of no machine", "/api/v1/water/price?id=999999&city=5", "", 404},
      {"order that is no number", "/api/v1/order/abc", "", 404},
      {"unknown path", "/api/v1/nothing", "", 404},
  };
  for (const auto& c : gets) {
    SCOPED_TRACE(c.name);
    const auto reply = Http().Get(c.path, {"token: " + token});
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_TRUE(Contains(reply.body, "\"error\":")) << reply.body;
  }

  // The sign-in must outlast the refusals, and the log must lack the token although the requests
  // above carried it.
  EXPECT_EQ(Http().Get("/api/v1/regions", {"token: " + token}).status, 200);
  EXPECT_TRUE(Server().Running());
  EXPECT_FALSE(Contains(Log(), token));
}

}  // namespace
}  // namespace rorizar::devserver_test
