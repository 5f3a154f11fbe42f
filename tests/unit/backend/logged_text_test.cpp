#include "backend/logged_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/secret_mask.hpp"

namespace rorizar {
namespace {

// What the line must say, however it is worked out: the whole body masked, then cut.
std::string MaskedWholeThenCut(std::string_view body) {
  std::string text = MaskPhoneNumbers(MaskSecrets(body));
  if (text.size() <= kLoggedBodyLimit) return text;
  std::size_t cut = kLoggedBodyLimit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  const std::size_t rest = text.size() - cut;
  text.resize(cut);
  return text + " (" + std::to_string(rest) + " more bytes)";
}

std::string Padded(std::size_t before, const std::string& middle, std::size_t total) {
  std::string body(before, ' ');
  body += middle;
  if (body.size() < total) body += std::string(total - body.size(), ' ');
  return body;
}

// Only a head of a large body is masked; whatever sits where the head ends, the line is the same
// as if the whole body had been masked, and holds neither a number nor a token in the clear.
TEST(LoggedBody, AHeadMaskedAloneSaysWhatTheWholeBodyMaskedWould) {
  const std::string phone = "+7 (900) 123-45-67";
  const std::string token = R"("access_token":")" + std::string(300, 't') + "\"";
  std::vector<std::string> bodies = {
      "",
      R"({"phone":"79001234567"})",
      Padded(4000, phone, 4096),
      Padded(0, std::string(2000, 'x') + "ё", 1'000'000),
  };
  for (std::size_t size : {std::size_t{4096}, std::size_t{4097}, std::size_t{12288},
                           std::size_t{12289}, std::size_t{1'000'000}}) {
    // A number on either side of the cut, across it, and across the end of any head, with and
    // without secrets ahead that shrink what is masked.
    for (std::size_t at : {std::size_t{4070}, std::size_t{4085}, std::size_t{4090},
                           std::size_t{4096}, std::size_t{12280}, std::size_t{12285}}) {
      bodies.push_back(Padded(at, phone, size));
      bodies.push_back(Padded(0, token, 0) + Padded(at, phone, size));
      std::string manyTokens;
      for (int i = 0; i < 40; ++i) manyTokens += token + ",";
      bodies.push_back(manyTokens + Padded(at, phone, size));
    }
    // A character of two bytes on the cut.
    bodies.push_back(Padded(4095, "ж", size));
  }
  // A secret ahead that shrinks the masked head to just over what the line keeps, and a number
  // across the end of the head: the case a head masked alone would get wrong.
  const std::size_t headEnd = kLoggedBodyLimit + 8192;
  for (std::size_t over : {1, 5, 10, 15, 40, 70}) {
    // "***" stands for the value once masked.
    const std::string secret =
        R"({"access_token":")" + std::string(headEnd - kLoggedBodyLimit - over + 3, 't') + "\"";
    for (std::size_t inside : {3, 8, 12, 17}) {
      bodies.push_back(secret + Padded(headEnd - secret.size() - inside, phone, 20'000));
    }
  }
  for (const std::string& body : bodies) {
    SCOPED_TRACE("a body of " + std::to_string(body.size()) + " bytes");
    const std::string line = LoggedBody(body);
    EXPECT_EQ(line, MaskedWholeThenCut(body));
    EXPECT_EQ(line.find("900"), std::string::npos);
    EXPECT_EQ(line.find("ttt"), std::string::npos);
  }
}

}  // namespace
}  // namespace rorizar
