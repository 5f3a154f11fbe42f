#include "platform/secret_mask.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rorizar {
namespace {

struct Case {
  const char* name;
  std::string text;
  std::string masked;
};

TEST(MaskSecrets, TableOfCases) {
  const Case cases[] = {
      {"compact", R"({"access_token":"abc123","user":{"phone":"79001234567"}})",
       R"({"access_token":"***","user":{"phone":"79001234567"}})"},
      {"spaced", R"({ "access_token" :  "abc123" , "x":1})",
       R"({ "access_token" :  "***" , "x":1})"},
      {"line breaks around the colon", "{\"access_token\"\n:\n\t\"abc\"}",
       "{\"access_token\"\n:\n\t\"***\"}"},
      {"escaped quotes inside", R"({"access_token":"ab\"c\"d","next":"visible"})",
       R"({"access_token":"***","next":"visible"})"},
      {"escaped backslash before the closing quote", R"({"access_token":"ab\\","next":"visible"})",
       R"({"access_token":"***","next":"visible"})"},
      {"every occurrence", R"([{"access_token":"one"},{"access_token":"two"}])",
       R"([{"access_token":"***"},{"access_token":"***"}])"},
      {"key in capitals", R"({"Access_Token":"abc"})", R"({"Access_Token":"***"})"},
      {"empty value stays empty", R"({"access_token":"","user":{}})",
       R"({"access_token":"","user":{}})"},
      {"null stays null", R"({"access_token":null})", R"({"access_token":null})"},
      {"a number is masked", R"({"access_token":12345,"a":1})", R"({"access_token":***,"a":1})"},
      {"cut short inside the value", R"(Response: {"access_token":"abc12)",
       R"(Response: {"access_token":"***)"},
      {"json inside a json string", R"({"body":"{\"access_token\":\"abc\",\"x\":\"y\"}"})",
       R"({"body":"{\"access_token\":\"***\",\"x\":\"y\"}"})"},
      {"json inside a json string, with an escaped quote in the value",
       R"({"body":"{\"access_token\":\"a\\\"b\",\"x\":\"y\"}"})",
       R"({"body":"{\"access_token\":\"***\",\"x\":\"y\"}"})"},
      {"other keys that merely contain the word",
       R"({"access_tokens":"keep","my_access_token_id":"keep"})",
       R"({"access_tokens":"keep","my_access_token_id":"keep"})"},
      {"the word in plain prose", "access_token is missing", "access_token is missing"},
      {"a value that only looks like the key", R"({"note":"access_token"})",
       R"({"note":"access_token"})"},
      {"token header", "Token: abc123", "Token: ***"},
      {"lower-case header among other lines",
       "Endpoint: /user\ntoken: abc123\nParams: ", "Endpoint: /user\ntoken: ***\nParams: "},
      {"header in capitals, CRLF line", "TOKEN:abc\r\nnext", "TOKEN:***\r\nnext"},
      {"indented header, space before the colon", "  Token : abc", "  Token : ***"},
      {"empty header value", "Token: ", "Token: "},
      {"header names that only start with the word", "Tokens: 3\ntokenizer: x",
       "Tokens: 3\ntokenizer: x"},
      {"header word later in the line",
       "Received Registration Token: ", "Received Registration Token: "},
      {"both kinds in one line set", "Token: t1\n{\"access_token\":\"t2\"}",
       "Token: ***\n{\"access_token\":\"***\"}"},
      {"nothing to hide", "Endpoint: http://127.0.0.1/vodomats, \nParams: ?id=1",
       "Endpoint: http://127.0.0.1/vodomats, \nParams: ?id=1"},
      {"empty text", "", ""},
      {"lone underscore at the start", "_", "_"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaskSecrets(c.text), c.masked) << c.name;
  }
}

TEST(MaskSecrets, SecretNeverSurvivesInAnyPrefixOfAReply) {
  // A log line may be cut anywhere; whatever part of the value is present must not show.
  const std::string reply = R"({"user":{"name":"Анна"},"access_token":"SECRETVALUE","x":1})";
  for (std::size_t n = 0; n <= reply.size(); ++n) {
    const std::string masked = MaskSecrets(reply.substr(0, n));
    const std::size_t value = reply.find("SECRETVALUE");
    if (n > value) {
      EXPECT_EQ(masked.find('S', value), std::string::npos) << "prefix of " << n << ": " << masked;
    }
  }
}

}  // namespace
}  // namespace rorizar
