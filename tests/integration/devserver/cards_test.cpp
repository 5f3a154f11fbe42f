/*
 * Checks card binding on the test server over HTTP, from asking for a form address to reading the
 * customer's card list. A customer's token obtains the address, the card fields are posted to that
 * address, and the result is read back from the customer record as well as from the reply. A
 * refused post leaves the form usable, while the first accepted card uses it up, so a test that
 * needs several successes starts a new binding for each. Unbinding goes by the binding id and
 * answers 200 even when it removes nothing, so the card lists show what really changed.
 */
#include <gtest/gtest.h>

#include "backend/json.hpp"
#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

using CardsTest = DevServerTest;

// The value the page puts into its input `id`, as the browser reads it (the page's escaping of
// quotes and brackets undone); empty when the input carries none.
std::string InputValue(const std::string& page, const std::string& id) {
  const auto at = page.find("<input id=\"" + id + "\"");
  // A missing input gives a marker instead of an empty string, so a check for an empty field
  // cannot pass because the field is gone.
  if (at == std::string::npos) return "<no input " + id + ">";
  // The first bracket ends the tag, since one typed into the value arrives as "&gt;".
  const auto end = page.find('>', at);
  const std::string tag = page.substr(at, end - at);
  const auto value = tag.find(" value=\"");
  if (value == std::string::npos) return "";
  // 8 is the length of the searched text: the space, "value", the equals sign and the opening
  // quote.
  const auto from = value + 8;
  std::string text = tag.substr(from, tag.find('"', from) - from);
  // The ampersand must come last: "&amp;lt;" then becomes "&lt;", the text as typed. Undone first,
  // it would be decoded a second time into "<".
  for (const auto& [escaped, plain] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"},
                                       std::pair{"&quot;", "\""}, std::pair{"&amp;", "&"}}) {
    // The search resumes after the character just put in, so "&amp;amp;" ends as "&amp;" and is
    // not decoded again.
    for (auto p = text.find(escaped); p != std::string::npos; p = text.find(escaped, p + 1)) {
      text.replace(p, std::string(escaped).size(), plain);
    }
  }
  return text;
}

// Returns the form address for the customer who owns the token, or an empty string when the reply
// has none. The status check is an EXPECT because gtest's ASSERT macros need a function returning
// void.
std::string StartBinding(const HttpClient& http, const std::string& token) {
  const auto reply = http.PostEmpty("/api/v1/user/cards/bind", {TokenHeader(token)});
  EXPECT_EQ(reply.status, 200) << reply.body;
  return FromJson<CardResp>(reply.body).formUrl.value_or("");
}

TEST_F(CardsTest, FormBindsACardAndUnbindingRemovesIt) {
  const auto token = SignIn();
  const auto form = StartBinding(Http(), token);
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  ASSERT_EQ(form.rfind(Server().Base() + "/cards/form/", 0), 0u) << form;

  const auto page = Http().Get(form);
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(Contains(page.contentType, "text/html")) << page.contentType;
  EXPECT_TRUE(Contains(page.body, "<form")) << page.body;

  // No token is sent here: the form address alone ties the card to the customer.
  const auto bound = Http().PostForm(
      form, {{"number", kGoodCard}, {"expiry", "12/39"}, {"cvc", "123"}, {"holder", "IVAN"}});
  EXPECT_EQ(bound.status, 200) << bound.body;
  const auto cards = CurrentUser(token).cards.value_or(std::vector<Card>{});
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].mask, "•••• 4242");
  const auto bindingId = cards[0].bindingId.value_or("");
  EXPECT_FALSE(bindingId.empty());
  // The number is looked for both without and with its spaces, so neither spelling may be stored.
  EXPECT_FALSE(Contains(DatabaseBytes(), "4242424242424242"));
  EXPECT_FALSE(Contains(DatabaseBytes(), "4242 4242 4242 4242"));

  // One form binds one card.
  const auto again = Http().PostForm(
      form, {{"number", "5555 5555 5555 4444"}, {"expiry", "12/39"}, {"cvc", "123"}});
  // A used form answers like an unknown address, and the second card is not added.
  EXPECT_EQ(again.status, 404);
  EXPECT_EQ(CurrentUser(token).cards.value_or(std::vector<Card>{}).size(), 1u);

  // The unbinding reply is read over the client's session: it must keep the token.
  const auto unbound =
      Http().PostJson("/api/v1/user/cards/unbind", ToJson(cards[0].Unbind()), {TokenHeader(token)});
  ASSERT_EQ(unbound.status, 200) << unbound.body;
  UserInfo session;
  session.access_token = token;
  FromJsonOverwrite(unbound.body, session);
  EXPECT_EQ(session.access_token, token);
  ASSERT_TRUE(session.user);
  EXPECT_TRUE(session.user->cards.value_or(std::vector<Card>{}).empty());
  EXPECT_TRUE(CurrentUser(token).cards.value_or(std::vector<Card>{}).empty());

  // Unbinding again leaves the account as it is.
  EXPECT_EQ(
      Http()
          .PostJson("/api/v1/user/cards/unbind", ToJson(cards[0].Unbind()), {TokenHeader(token)})
          .status,
      200);
}

TEST_F(CardsTest, FormRefusesBadCardsAndEscapesWhatItShowsBack) {
  const auto token = SignIn();
  const auto form = StartBinding(Http(), token);
  struct Case {
    const char* name;
    std::string number, expiry, cvc;
    std::string wrongField;  // the field the page marks and puts the cursor in
  };
  // Each case spoils one field and keeps the others good, so the field to be marked is certain.
  const std::vector<Case> cases = {
      {"checksum", kBadChecksumCard, "12/39", "123", "number"},
      {"too short", "4242 4242", "12/39", "123", "number"},
      {"letters", "4242 4242 4242 424x", "12/39", "123", "number"},
      {"expired", kGoodCard, "01/20", "123", "expiry"},
      {"month 13", kGoodCard, "13/39", "123", "expiry"},
      {"no expiry", kGoodCard, "", "123", "expiry"},
      {"short code", kGoodCard, "12/39", "12", "cvc"},
      {"code with letters", kGoodCard, "12/39", "12a", "cvc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = Http().PostForm(form, {{"number", c.number},
                                              {"expiry", c.expiry},
                                              {"cvc", c.cvc},
                                              {"holder", "<script>alert(1)</script>"}});
    EXPECT_EQ(reply.status, 400);
    EXPECT_TRUE(Contains(reply.body, "&lt;script&gt;alert(1)&lt;/script&gt;")) << reply.body;
    // The holder's name is the markup probe: it has to appear escaped and never as a live tag.
    EXPECT_FALSE(Contains(reply.body, "<script>"));
    EXPECT_TRUE(Contains(reply.body, "role=\"alert\"")) << reply.body;
    EXPECT_TRUE(Contains(reply.body, "id=\"" + c.wrongField + "\" name=\"" + c.wrongField + "\""))
        << reply.body;
    const auto at = reply.body.find("id=\"" + c.wrongField + "\"");
    EXPECT_NE(reply.body.find("aria-invalid=\"true\"", at), std::string::npos);
    // The first mark in the whole page must also be the first one found from this field's id
    // onwards, so nothing earlier in the page is marked.
    EXPECT_EQ(reply.body.find("aria-invalid"), reply.body.find("aria-invalid", at)) << reply.body;
    // What was typed comes back for mending, escaped, except the card code.
    EXPECT_EQ(InputValue(reply.body, "number"), c.number);
    EXPECT_EQ(InputValue(reply.body, "expiry"), c.expiry);
    EXPECT_EQ(InputValue(reply.body, "cvc"), "");
  }
  EXPECT_TRUE(CurrentUser(token).cards.value_or(std::vector<Card>{}).empty());
  // After the refusals the same form still binds a good card.
  EXPECT_EQ(
      Http().PostForm(form, {{"number", kGoodCard}, {"expiry", "12/39"}, {"cvc", "123"}}).status,
      200);
  EXPECT_EQ(CurrentUser(token).cards.value_or(std::vector<Card>{}).size(), 1u);
}

// A phone's number pad has no slash: "1239" was refused, and the expiry field brought up the
// letters keyboard.
TEST_F(CardsTest, ExpiryIsTakenWithOrWithoutItsSlashFromANumberPad) {
  const auto token = SignIn();
  const auto page = Http().Get(StartBinding(Http(), token));
  const auto at = page.body.find("<input id=\"expiry\"");
  ASSERT_NE(at, std::string::npos) << page.body;
  // The search is cut to this one tag, so a numeric mode on another input cannot satisfy it.
  EXPECT_NE(page.body.substr(at, page.body.find('>', at) - at).find("inputmode=\"numeric\""),
            std::string::npos)
      << page.body;
  struct Case {
    const char* expiry;
    int status;
  };
  // Four or six digits pass, with or without the slash: "1239" and "122039" both mean December
  // 2039. "1339" has no such month, "0120" is past, and three or five digits fit neither form.
  const Case cases[] = {{"1239", 200},    {"122039", 200}, {"12/39", 200},
                        {"12/2039", 200}, {"1339", 400},   {"0120", 400},
                        {"123", 400},     {"12390", 400},  {"12ab", 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expiry);
    // A new form for each case, because one that has bound a card answers 404 from then on.
    const auto form = StartBinding(Http(), token);
    EXPECT_EQ(
        Http().PostForm(form, {{"number", kGoodCard}, {"expiry", c.expiry}, {"cvc", "123"}}).status,
        c.status);
  }
}

TEST_F(CardsTest, UnknownFormAddressIsNotFound) {
  const auto reply = Http().Get("/cards/form/" + std::string(64, '0'));
  EXPECT_EQ(reply.status, 404);
  // The card fields are good, so the 404 comes from the address and not from a refused card.
  EXPECT_EQ(Http()
                .PostForm("/cards/form/" + std::string(64, '0'),
                          {{"number", kGoodCard}, {"expiry", "12/39"}, {"cvc", "123"}})
                .status,
            404);
}

TEST_F(CardsTest, EachCustomerSeesOnlyTheirCards) {
  const auto first = SignIn("79001111111");
  const auto second = SignIn("79002222222");
  const auto firstCard = BindCard(first);
  BindCard(second, "5555 5555 5555 4444");
  const auto cards = CurrentUser(first).cards.value_or(std::vector<Card>{});
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].bindingId, firstCard);
  // Another customer's binding id does not unbind the card.
  UnbindCadrd body;
  body.cardBindingId = firstCard;
  // The reply is 200 although nothing is unbound, so only the first customer's list can show that
  // the card stayed.
  ASSERT_EQ(
      Http().PostJson("/api/v1/user/cards/unbind", ToJson(body), {TokenHeader(second)}).status,
      200);
  EXPECT_EQ(CurrentUser(first).cards.value_or(std::vector<Card>{}).size(), 1u);
}

}  // namespace
}  // namespace rorizar::devserver_test
