/*
 * Checks two maskers that hide private values in text meant for logs. MaskSecrets replaces the
 * value of an access_token key or a Token header with three stars and leaves the text around it
 * untouched, even when the text is cut short or is JSON nested in a JSON string. MaskPhoneNumbers
 * stars out digits one by one, keeping separators and the last two digits. The tables hold as many
 * texts that must stay readable as the rules need, since masking too much would spoil the logs.
 */
#include "platform/secret_mask.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rorizar {
namespace {

// Both tables share this row type; the name appears in the failure message, because the texts
// themselves are hard to tell apart.
struct Case {
  const char* name;
  std::string text;
  std::string masked;
};

TEST(MaskSecrets, TableOfCases) {
  // The mask has three stars whatever the length of the value, so the length does not show either.
  // Empty values and null stay as they are, which keeps a missing token visible in the log. A
  // backslash decides where a value ends: \" continues it, while in \\" the backslash is itself
  // escaped and the quote closes it. A header counts only at the start of its line, after optional
  // spaces.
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
  // The bound is inclusive, so both the empty text and the whole reply are tried. Cuts are made by
  // bytes and may fall inside a Cyrillic letter of the name.
  for (std::size_t n = 0; n <= reply.size(); ++n) {
    const std::string masked = MaskSecrets(reply.substr(0, n));
    const std::size_t value = reply.find("SECRETVALUE");
    // From here on the prefix holds at least the first letter of the value; shorter prefixes have
    // nothing to hide.
    if (n > value) {
      // The text before the value is unchanged by masking, so the offset found in the full reply
      // also fits the masked text. A capital S occurs only as the first letter of the secret, so
      // finding one means that the value leaked.
      EXPECT_EQ(masked.find('S', value), std::string::npos) << "prefix of " << n << ": " << masked;
    }
  }
}

// Phone numbers are masked like tokens, keeping the last two digits; numbers that are not phones
// (ids, prices, coordinates, times) stay readable.
TEST(MaskPhoneNumbers, TableOfCases) {
  // A phone is a run of 10 to 15 digits, counted across its separators: "+7 (900) 123-45-67" has
  // 11, so nine become stars. Nine or sixteen digits stay. The date rows matter because
  // "2020-09-13 15" alone already has ten digits in groups and would pass for a phone. In the last
  // row the date must not join the number after it, or the total would be 19 digits and the phone
  // would stay readable.
  const Case cases[] = {
      {"in a reply", R"({"phone":"79001234567","id":7})", R"({"phone":"*********67","id":7})"},
      {"written for people", "+7 (900) 123-45-67", "+* (***) ***-**-67"},
      {"as the client shows it", "+ 8 (904) 123-45-67", "+ * (***) ***-**-67"},
      {"ten digits", "call 9001234567.", "call ********67."},
      {"fifteen digits", "n=123456789012345", "n=*************45"},
      {"every occurrence", "79001234567 and 89001234599", "*********67 and *********99"},
      {"a short number stays", R"({"id":123456789,"price":31.5})",
       R"({"id":123456789,"price":31.5})"},
      {"sixteen digits stay", "1234567890123456", "1234567890123456"},
      {"decimals of a coordinate stay", "58.01054321234567", "58.01054321234567"},
      {"a number before decimals stays", "12345678901.5", "12345678901.5"},
      {"inside a word stays", "id-a79001234567 79001234567b", "id-a79001234567 79001234567b"},
      {"groups split too far apart stay apart", "900   123 45 67", "900   123 45 67"},
      {"no digits", "Заявка принята", "Заявка принята"},
      {"a date and its time stay", "2020-09-13 15:26:40", "2020-09-13 15:26:40"},
      {"a date written the other way stays", "13-09-2020 15:26", "13-09-2020 15:26"},
      {"a phone after a date", "2020-09-13 79001234567", "2020-09-13 *********67"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskPhoneNumbers(c.text), c.masked) << c.name;
}

}  // namespace
}  // namespace rorizar
