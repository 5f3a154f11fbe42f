/*
 * Drives the bank cards on the profile through the whole client, from a tap to the HTTP request
 * and from the reply back to the rows and the session. Both fixtures save a signed-in user and set
 * the HTTP handler before they start the scene, because the session is read from the store. One
 * swaps in a small profile layout and answers from a table of replies; the other keeps the real
 * layout and moves between screens as a customer does. Tests let replies and timers take effect
 * with Frames and RunFor, so a check made straight after a tap would come too early.
 */
#include "purchase/card_row.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/user_profile_screen.hpp"
#include "backend/json.hpp"
#include "purchase/web_view_window.hpp"
#include "shell/app_manager.hpp"
#include "shell/screens.hpp"
#include "tests/fakes/client_harness.hpp"
#include "tests/fakes/record_defaults_guard.hpp"

namespace rorizar {
namespace {

using fakes::ClientHarness;
using fakes::FakeHttp;

const std::string kService = "http://127.0.0.1:8080";
const std::string kBindUrl = kService + "/api/v1/user/cards/bind";
const std::string kUnbindUrl = kService + "/api/v1/user/cards/unbind";
const std::string kUpdateUrl = kService + "/api/v1/user/update";
constexpr std::int32_t kProfileScreen = 6;

// The profile reduced to what the cards need: the container, the row template, the add-card
// button and the page overlay; the rest of the real layout stays as it is.
const char* kProfileLayout = R"({
  "name": "ProfileScreen",
  "active": false,
  "rect": [0, 0, 390, 844],
  "components": [
    {"type": "Canvas"},
    {"type": "UserProfileScreen", "cardsParent": {"ref": "Cards"},
     "cardRowTemplate": {"prefab": "CardRow"}, "webViewWindow": {"ref": "/WebViewWindow"}},
    {"type": "CardBinding", "webViewWindow": {"ref": "/WebViewWindow"}}
  ],
  "children": [
    {"name": "Cards", "rect": [24, 270, 342, 300]},
    {"name": "AddCard", "rect": [24, 226, 342, 38],
     "components": [{"type": "Image"}, {"type": "Button", "onClick": "UserProfileScreen.BindCardAsync"}]}
  ]
})";

// One builder makes both the saved session and the service's replies, so the two have the same
// shape.
std::string UserWithCards(const std::vector<Card>& cards) {
  UserInfo info;
  info.access_token = "token-1";
  info.user = User{};
  info.user->phone = "79001112233";
  info.user->cards = cards;
  return ToJson(info);
}

Card MakeCard(const std::string& mask, const std::string& id) {
  Card card;
  card.mask = mask;
  card.bindingId = id;
  return card;
}

class CardsTest : public ::testing::Test {
 protected:
  // The harness is made with start off, which leaves room to fill the store and set the handler
  // before the scene starts.
  CardsTest() : client(Options()) {
    client.fakes.store.SetString("userInfo", UserWithCards({MakeCard("•••• 1111", "bind-1"),
                                                            MakeCard("•••• 2222", "bind-2")}));
    client.fakes.http.SetHandler([this](const HttpRequest& request) {
      // The table is searched at each request, so a test may add or change a reply at any time
      // before the tap that needs it. An address without an entry gets an empty JSON object.
      auto it = replies.find(request.url);
      return it == replies.end() ? FakeHttp::Ok("{}") : FakeHttp::Ok(it->second);
    });
    client.scene->Start();
    client.Frames(1);
    Manager().SwitchScreen(kProfileScreen);
    client.RunFor(0.5);
  }

  // Static, because it runs in the initialiser list before the client exists.
  static ClientHarness::Options Options() {
    ClientHarness::Options options;
    options.start = false;
    const LayoutFiles real = LayoutFolder(ClientHarness::LayoutDir());
    // The real lookup is captured by value, since the function outlives this call. Only the
    // profile's file is replaced; other paths go on to the real layout.
    options.files = [real](const std::string& path) -> std::optional<std::string> {
      if (path == "screens/profile.json") return std::string(kProfileLayout);
      return real(path);
    };
    return options;
  }

  AppManager& Manager() { return *client.Get<AppManager>("AppManager"); }

  // The rows the profile shows now, top to bottom as made.
  std::vector<CardRow*> Rows() {
    std::vector<CardRow*> rows;
    for (const auto& child : client.Find("ProfileScreen/Cards")->children()) {
      // A row that has been destroyed can still be listed among the children, so it is passed
      // over; otherwise a replaced list would show old and new rows together.
      if (child->Destroyed()) continue;
      if (CardRow* row = child->GetComponent<CardRow>()) rows.push_back(row);
    }
    return rows;
  }
  std::vector<std::string> RowMasks() {
    std::vector<std::string> masks;
    // A row without a mask label shows as a question mark, so the comparison fails with a readable
    // list instead of a null access.
    for (CardRow* row : Rows()) masks.push_back(row->cardMask ? row->cardMask->text : "?");
    return masks;
  }
  // Delete, and yes when asked.
  void TapDelete(std::size_t index) {
    // The rows are looked up again for each tap, so no pointer is kept across a click. A failed
    // ASSERT leaves only this helper, not the test that called it.
    ASSERT_LT(index, Rows().size());
    ASSERT_TRUE(Rows()[index]->deleteButton->Click());
    ASSERT_TRUE(Rows()[index]->deleteButton->Click());
  }

  // The order matters: members are destroyed in reverse, so the client goes first, while the table
  // its handler reads and the guard are still there.
  fakes::RecordDefaultsGuard reset;
  std::map<std::string, std::string> replies;
  ClientHarness client;
};

TEST_F(CardsTest, DeletingACardSendsOnlyItsBindingAndShowsTheRepliedCards) {
  ASSERT_EQ(RowMasks(), (std::vector<std::string>{"•••• 1111", "•••• 2222"}));
  replies[kUnbindUrl] = UserWithCards({MakeCard("•••• 1111", "bind-1")});
  // Index 1 is the second row, so the request must name bind-2.
  TapDelete(1);
  client.RunFor(0.5);

  const auto sent = client.fakes.http.SentTo(kUnbindUrl);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  // The whole body is compared, so sending the mask or any other field along would fail here.
  EXPECT_EQ(sent[0].body, std::optional<std::string>(R"({"cardBindingId":"bind-2"})"));
  EXPECT_EQ(RowMasks(), (std::vector<std::string>{"•••• 1111"}));
  // Checked before the next line reads through both optionals.
  ASSERT_TRUE(Manager().State().userInfo.user && Manager().State().userInfo.user->cards);
  EXPECT_EQ(Manager().State().userInfo.user->cards->size(), 1u);
  // The reply carried no token: the session keeps its own.
  EXPECT_EQ(Manager().State().userInfo.access_token, std::optional<std::string>("token-1"));
}

// A card went at the first tap on its delete button. The first tap now asks, for a few seconds;
// only a second tap while it asks unbinds the card.
TEST_F(CardsTest, DeletingACardAsksFirstAndUnbindsOnlyOnTheSecondTap) {
  // Looks the row up on each call, so the caption is read from the row shown at that moment.
  const auto caption = [this](std::size_t row) { return Rows()[row]->deleteCaption.Get()->text; };
  ASSERT_EQ(caption(1), "Удалить");
  ASSERT_TRUE(Rows()[1]->deleteButton->Click());
  // Half a second is within the time the question stays open, so the row must still be asking.
  client.RunFor(0.5);
  EXPECT_TRUE(client.fakes.http.SentTo(kUnbindUrl).empty());
  EXPECT_EQ(caption(1), "Да, удалить");
  EXPECT_EQ(caption(0), "Удалить") << "only the tapped row asks";

  // Unanswered, the question goes.
  client.RunFor(CardRow::kConfirmSeconds);
  EXPECT_EQ(caption(1), "Удалить");
  EXPECT_FALSE(Rows()[1]->AsksToConfirm());
  // This tap opens a new question that the steps below leave unanswered, so a screen change finds
  // it still open.
  ASSERT_TRUE(Rows()[1]->deleteButton->Click());
  client.RunFor(0.5);
  EXPECT_TRUE(client.fakes.http.SentTo(kUnbindUrl).empty()) << "asked again, not unbound";

  // Leaving the profile drops it too.
  Manager().SwitchScreen(8);
  client.Frames(1);
  Manager().SwitchScreen(kProfileScreen);
  client.RunFor(0.5);
  ASSERT_FALSE(Rows()[1]->AsksToConfirm());

  replies[kUnbindUrl] = UserWithCards({MakeCard("•••• 1111", "bind-1")});
  ASSERT_TRUE(Rows()[1]->deleteButton->Click());
  client.Frames(1);
  // The second tap comes one frame after the first, while the row still asks, and so it is the one
  // that unbinds.
  ASSERT_TRUE(Rows()[1]->deleteButton->Click());
  client.RunFor(0.5);
  ASSERT_EQ(client.fakes.http.SentTo(kUnbindUrl).size(), 1u);
  EXPECT_EQ(RowMasks(), (std::vector<std::string>{"•••• 1111"}));
}

// The request does go out, but an undecodable reply must touch neither the rows nor the cards kept
// in the session; both still hold two.
TEST_F(CardsTest, AnUnbindingReplyThatDoesNotDecodeChangesNothing) {
  replies[kUnbindUrl] = "<html>oops</html>";
  TapDelete(0);
  client.RunFor(0.5);

  EXPECT_EQ(client.fakes.http.SentTo(kUnbindUrl).size(), 1u);
  EXPECT_EQ(RowMasks(), (std::vector<std::string>{"•••• 1111", "•••• 2222"}));
  EXPECT_EQ(Manager().State().userInfo.user->cards->size(), 2u);
}

// The space in the replied address turns into %20, while the path and the query after it stay as
// the service sent them. The bind request itself carries no body.
TEST_F(CardsTest, BindingOpensTheRepliedFormUnchangedButForSpaces) {
  replies[kBindUrl] = R"({"formUrl":"https://bank.test/cards/form/ab cd?x=1"})";
  ASSERT_TRUE(client.Tap("ProfileScreen/AddCard"));
  client.RunFor(0.5);

  const auto sent = client.fakes.http.SentTo(kBindUrl);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_FALSE(sent[0].body.has_value());
  EXPECT_TRUE(client.Visible("WebViewWindow"));
  const auto page = client.fakes.webView.LastWindow();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->loads, (std::vector<std::string>{"https://bank.test/cards/form/ab%20cd?x=1"}));
}

TEST_F(CardsTest, ABindingReplyWithoutAFormShowsTheOverlayAndOpensNothing) {
  // The address is missing, then empty, then the reply is not JSON at all.
  for (const std::string reply : {R"({})", R"({"formUrl":""})", "not json"}) {
    replies[kBindUrl] = reply;
    // Hidden before each round, or the overlay left open by the previous reply would pass the
    // check below.
    client.Find("WebViewWindow")->SetActive(false);
    ASSERT_TRUE(client.Tap("ProfileScreen/AddCard"));
    client.RunFor(0.5);
    EXPECT_TRUE(client.Visible("WebViewWindow")) << reply;
    // The overlay is up, yet no native page was even created behind it.
    EXPECT_TRUE(client.fakes.webView.Windows().empty()) << reply;
  }
}

// A 403 differs from a reply without a form: the client goes to screen 0 and the overlay stays
// closed, so nothing covers that screen.
TEST_F(CardsTest, ARefusedSessionOpensNoPageOverTheSignIn) {
  client.fakes.http.SetHandler([](const HttpRequest& request) {
    return request.url == kBindUrl ? FakeHttp::Status(403, R"({"error":"expired"})")
                                   : FakeHttp::Ok("{}");
  });
  ASSERT_TRUE(client.Tap("ProfileScreen/AddCard"));
  client.RunFor(0.5);

  EXPECT_EQ(Manager().activeScreenIndex, 0);
  EXPECT_FALSE(client.Visible("WebViewWindow"));
  EXPECT_TRUE(client.fakes.webView.Windows().empty());
}

TEST_F(CardsTest, ClosingThePageOverTheProfileBringsTheNewCardIn) {
  replies[kBindUrl] = R"({"formUrl":"https://bank.test/cards/form/1"})";
  ASSERT_TRUE(client.Tap("ProfileScreen/AddCard"));
  client.RunFor(0.5);
  // The card is bound on the provider's page; the service now lists it.
  replies[kUpdateUrl] =
      UserWithCards({MakeCard("•••• 1111", "bind-1"), MakeCard("•••• 2222", "bind-2"),
                     MakeCard("•••• 3333", "bind-3")});
  // Closing the page is what makes the client ask for the user again. Until then it still shows
  // two cards, although the service already lists three.
  ASSERT_TRUE(client.Tap("WebViewWindow/Band/Close"));
  client.RunFor(0.5);

  EXPECT_EQ(client.fakes.http.SentTo(kUpdateUrl).size(), 1u);
  EXPECT_FALSE(client.Visible("WebViewWindow"));
  // The native page is a window of its own, so hiding the overlay is not enough; it has to be
  // hidden as well.
  EXPECT_FALSE(client.fakes.webView.LastWindow()->Visible());
  EXPECT_EQ(RowMasks(), (std::vector<std::string>{"•••• 1111", "•••• 2222", "•••• 3333"}));
}

// The profile as the customer has it, reached and left through the bottom bar and the back key.
class CardsOnTheProfileTest : public ::testing::Test {
 protected:
  // Starts on Home with one saved card, so each opening of the profile goes through the bottom
  // bar.
  CardsOnTheProfileTest() : client(Options()) {
    client.fakes.store.SetString("userInfo", UserWithCards({MakeCard("•••• 1111", "bind-1")}));
    client.fakes.http.SetHandler([](const HttpRequest&) { return FakeHttp::Ok("{}"); });
    client.scene->Start();
    client.Frames(1);
    Manager().SwitchScreen(Screen::Home);
    client.RunFor(0.5);
  }

  static ClientHarness::Options Options() {
    ClientHarness::Options options;
    options.start = false;
    return options;
  }
  AppManager& Manager() { return *client.Get<AppManager>("AppManager"); }
  // Searches the whole profile instead of a named container, so it does not depend on where the
  // real layout puts the rows. A row counts as gone when either it or its view is destroyed.
  CardRow* Row() {
    std::vector<CardRow*> rows;
    client.Find("ProfileScreen")->GetComponentsInChildren(rows, true);
    for (CardRow* row : rows) {
      if (!row->Destroyed() && !row->view().Destroyed()) return row;
    }
    return nullptr;
  }
  // Its ASSERTs end only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
  // well. After it succeeds, Row() is not null.
  void OpenProfile() {
    ASSERT_TRUE(client.Tap("BottomBar/Settings"));
    client.RunFor(0.5);
    ASSERT_EQ(Manager().activeScreenIndex, Screen::Profile);
    ASSERT_NE(Row(), nullptr);
  }

  fakes::RecordDefaultsGuard reset;
  ClientHarness client;
};

// A first tap on a card's delete button asks for a few seconds. Coming back to the profile must
// not find the question still open, whichever way it was left and however long it was away.
TEST_F(CardsOnTheProfileTest, LeavingTheProfileEndsTheQuestionOnTheCardRow) {
  struct Case {
    const char* name;
    std::function<void(ClientHarness&)> leave;
    double away;
  };
  // The first and last cases return while the question would still be within its time, so leaving
  // itself must end it. The middle one stays away for kConfirmSeconds + 1, so the time runs out
  // while another screen is shown.
  const std::vector<Case> cases = {
      {"back key", [](ClientHarness& c) { c.Back(); }, 0.5},
      {"back key, away past the question's time", [](ClientHarness& c) { c.Back(); },
       CardRow::kConfirmSeconds + 1},
      {"bar", [](ClientHarness& c) { ASSERT_TRUE(c.Tap("BottomBar/Home")); }, 0.5},
  };
  for (const Case& leaving : cases) {
    SCOPED_TRACE(leaving.name);
    ASSERT_NO_FATAL_FAILURE(OpenProfile());
    ASSERT_TRUE(Row()->deleteButton->Click());
    client.Frames(1);
    ASSERT_EQ(Row()->deleteCaption->text, "Да, удалить");

    leaving.leave(client);
    client.RunFor(leaving.away);
    // Makes sure the profile was really left; otherwise reopening it would prove nothing.
    ASSERT_EQ(Manager().activeScreenIndex, Screen::Home);
    ASSERT_NO_FATAL_FAILURE(OpenProfile());
    EXPECT_FALSE(Row()->AsksToConfirm());
    EXPECT_EQ(Row()->deleteCaption->text, "Удалить");

    // One tap now only asks again.
    ASSERT_TRUE(Row()->deleteButton->Click());
    client.RunFor(0.5);
    EXPECT_TRUE(client.fakes.http.SentTo(kUnbindUrl).empty());
    // Leaves the question just opened and waits past its time, so the next case starts on Home
    // with nothing pending.
    ASSERT_TRUE(client.Tap("BottomBar/Home"));
    client.RunFor(CardRow::kConfirmSeconds + 1);
  }
}

}  // namespace
}  // namespace rorizar
