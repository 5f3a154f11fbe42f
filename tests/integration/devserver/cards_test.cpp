/*
 * Follows a bank card through the server: a signed-in customer asks for a form address, the card
 * is posted to that form as a browser would, and the customer record then lists it by mask and
 * binding id until it is unbound. The tests check the results through the customer record as well
 * as the reply status, because some requests that change nothing still answer 200.
 */
#include <gtest/gtest.h>

#include "backend/json.hpp"
#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

using CardsTest = DevServerTest;

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value. A
// reply without formUrl gives an empty string, which fails the address check in the first test.
std::string StartBinding(const HttpClient& http, const std::string& token) {
  const auto reply = http.PostEmpty("/api/v1/user/cards/bind", {TokenHeader(token)});
  EXPECT_EQ(reply.status, 200) << reply.body;
  return FromJson<CardResp>(reply.body).formUrl.value_or("");
}

TEST_F(CardsTest, FormBindsACardAndUnbindingRemovesIt) {
  const auto token = SignIn();
  const auto form = StartBinding(Http(), token);
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // address begins with the server's own base.
  ASSERT_EQ(form.rfind(Server().Base() + "/cards/form/", 0), 0u) << form;

  // Neither opening nor submitting the form sends a token: the address alone ties the card to the
  // customer.
  const auto page = Http().Get(form);
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(Contains(page.contentType, "text/html")) << page.contentType;
  EXPECT_TRUE(Contains(page.body, "<form")) << page.body;

  const auto bound = Http().PostForm(
      form, {{"number", kGoodCard}, {"expiry", "12/39"}, {"cvc", "123"}, {"holder", "IVAN"}});
  EXPECT_EQ(bound.status, 200) << bound.body;
  const auto cards = CurrentUser(token).cards.value_or(std::vector<Card>{});
  // Fatal, since cards[0] is read next. A record with no cards field counts as an empty list.
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].mask, "•••• 4242");
  const auto bindingId = cards[0].bindingId.value_or("");
  EXPECT_FALSE(bindingId.empty());
  // Searches the raw bytes of the database, so the full number would be found in whatever column
  // it was kept, written with or without spaces.
  EXPECT_FALSE(Contains(DatabaseBytes(), "4242424242424242"));
  EXPECT_FALSE(Contains(DatabaseBytes(), "4242 4242 4242 4242"));

  // One form binds one card.
  const auto again = Http().PostForm(
      form, {{"number", "5555 5555 5555 4444"}, {"expiry", "12/39"}, {"cvc", "123"}});
  EXPECT_EQ(again.status, 404);
  EXPECT_EQ(CurrentUser(token).cards.value_or(std::vector<Card>{}).size(), 1u);

  // The unbinding reply is read over the client's session: it must keep the token.
  const auto unbound =
      Http().PostJson("/api/v1/user/cards/unbind", ToJson(cards[0].Unbind()), {TokenHeader(token)});
  ASSERT_EQ(unbound.status, 200) << unbound.body;
  // The session starts with just a token, so a reply that brought a different or empty one would
  // show, and the user read below must have come from the reply.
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
  // Each row spoils one field and leaves the others good, so the page has one right field to mark.
  // The rows share one form, which a refusal must not use up.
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
    // The holder name is markup in all the rows, so each refused page has to show it escaped.
    const auto reply = Http().PostForm(form, {{"number", c.number},
                                              {"expiry", c.expiry},
                                              {"cvc", c.cvc},
                                              {"holder", "<script>alert(1)</script>"}});
    EXPECT_EQ(reply.status, 400);
    EXPECT_TRUE(Contains(reply.body, "&lt;script&gt;alert(1)&lt;/script&gt;")) << reply.body;
    EXPECT_FALSE(Contains(reply.body, "<script>"));
    EXPECT_TRUE(Contains(reply.body, "role=\"alert\"")) << reply.body;
    EXPECT_TRUE(Contains(reply.body, "id=\"" + c.wrongField + "\" name=\"" + c.wrongField + "\""))
        << reply.body;
    const auto at = reply.body.find("id=\"" + c.wrongField + "\"");
    EXPECT_NE(reply.body.find("aria-invalid=\"true\"", at), std::string::npos);
    // The first mark in the whole page must also be the first one after this field's id, so no
    // field before it is marked. In the "expired" row, for example, a mark on the number field
    // would come earlier and fail here.
    EXPECT_EQ(reply.body.find("aria-invalid"), reply.body.find("aria-invalid", at)) << reply.body;
    // Card numbers and codes never come back into the page.
    if (!c.number.empty()) {
      // An empty number would be found in any text, hence the guard.
      EXPECT_FALSE(Contains(reply.body, c.number));
    }
  }
  EXPECT_TRUE(CurrentUser(token).cards.value_or(std::vector<Card>{}).empty());
  // After the refusals the same form still binds a good card.
  EXPECT_EQ(
      Http().PostForm(form, {{"number", kGoodCard}, {"expiry", "12/39"}, {"cvc", "123"}}).status,
      200);
  EXPECT_EQ(CurrentUser(token).cards.value_or(std::vector<Card>{}).size(), 1u);
}

// Opening and submitting must both give 404, the second even with good card details.
TEST_F(CardsTest, UnknownFormAddressIsNotFound) {
  const auto reply = Http().Get("/cards/form/" + std::string(64, '0'));
  EXPECT_EQ(reply.status, 404);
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
  // The answer is 200 although nothing is unbound, the same as for a card already removed, so only
  // the owner's list can show that the card is still there.
  ASSERT_EQ(
      Http().PostJson("/api/v1/user/cards/unbind", ToJson(body), {TokenHeader(second)}).status,
      200);
  EXPECT_EQ(CurrentUser(first).cards.value_or(std::vector<Card>{}).size(), 1u);
}

}  // namespace
}  // namespace rorizar::devserver_test
