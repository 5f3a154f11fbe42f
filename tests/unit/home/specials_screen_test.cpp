/*
 * Checks the specials screen from the outside: when it asks the server for promotions, which rows
 * it builds from them, what its city label says, and what its banners open. A test prepares the
 * manager's shared state, switches screens, steps frames, and then reads the view tree, the sent
 * requests and the fakes. Loading is spread over frames, so a switch alone builds nothing and most
 * expectations need frames stepped first. Rows are rebuilt by leaving for the settings screen and
 * returning, which makes views and components taken before a reopening stale.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "home/article_object.hpp"
#include "home/banner_object.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/scene.hpp"
#include "shell/screen_context.hpp"
#include "shell/state_lists.hpp"
#include "tests/unit/home/home_fixture.hpp"

namespace rorizar::home_test {
namespace {

constexpr const char* kRegion = "SpecialsScreen/Region";
constexpr const char* kChooseCity = "Выберите город в настройках профиля.";

// A signed-in customer who has not been to the home screen: the manager holds no promotions.
class Specials : public ClientTest {
 protected:
  // Starts signed out and then writes the user info straight into the state. No promotions are
  // requested on the way, so request counts in the tests start at zero.
  void SetUp() override {
    StartSignedOut();
    Manager(*client).State().userInfo = FromJson<UserInfo>(StoredSession("session-token-1"));
  }

  // Three frames are enough for the loading to start, the promotions to arrive and the rows to be
  // built. Tests that look at pictures step more frames themselves.
  void Open() {
    Manager(*client).SwitchScreen(Screen::Specials);
    client->Frames(3);
  }
  // Goes through another screen because the specials screen rebuilds its rows when it is opened.
  // The state is kept, so whatever a test wrote there beforehand is what the new rows show.
  void Reopen() {
    Manager(*client).SwitchScreen(Screen::Settings);
    client->Frames(1);
    Open();
  }

  View& Banners() { return *client->Find("SpecialsScreen/Banners"); }
  View& ArticleColumn() { return *client->Find("SpecialsScreen/Articles"); }

  // Child order is display order, first child topmost, so the result reads as the customer sees
  // the column.
  std::vector<std::string> Headers() {
    std::vector<std::string> headers;
    for (const auto& article : ArticleColumn().children()) {
      headers.push_back(article->Find("Header")->GetComponent<Label>()->text);
    }
    return headers;
  }
  // The index ties a row to its entry in State().stocks.banners; {0, 1} means the first row stands
  // for the first promotion and the second for the next.
  std::vector<std::int32_t> BannerIndices() {
    std::vector<std::int32_t> indices;
    for (const auto& banner : Banners().children()) {
      indices.push_back(banner->GetComponent<BannerObject>()->index);
    }
    return indices;
  }
  // The component belongs to its row and goes when the rows are rebuilt, so ask again after
  // Reopen() instead of keeping the pointer.
  RawImage* BannerPicture(std::size_t i) {
    return Banners().children().at(i)->GetComponent<RawImage>();
  }
  RawImage* ArticlePicture(std::size_t i) {
    return ArticleColumn().children().at(i)->Find("Picture")->GetComponent<RawImage>();
  }
};

TEST_F(Specials, AFirstOpeningFetchesAndShowsTheArticlesReversedAndTheBannersInOrder) {
  Open();
  EXPECT_EQ(SentCount(kStocksUrl), 1u);
  EXPECT_EQ(Manager(*client).State().stocks.articles.size(), 3u);
  // The reversal belongs to this screen's own fetch. Promotions already held, or fetched by the
  // home screen, keep their order, as the next two tests show.
  EXPECT_EQ(Headers(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(ArticleColumn().children()[0]->Find("Body")->GetComponent<Label>()->text, "About C");
  EXPECT_EQ(BannerIndices(), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(Manager(*client).State().stocks.banners, Promotions({}, {"X", "Y"}).banners);

  // Every row shows a picture of its own download (loads in flight are not shared), and the
  // prefetch filled the cache for the next showing.
  client->Frames(2);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_NE(BannerPicture(i)->texture, nullptr) << i;
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(ArticlePicture(i)->texture, nullptr) << i;
  // The cache is keyed by the full address, the kPictures prefix followed by the path.
  for (const char* picture : {"a/A.png", "a/B.png", "a/C.png", "b/X.png", "b/Y.png"}) {
    EXPECT_NE(Web(*client).cachedImages.Find(kPictures + picture), nullptr) << picture;
  }

  // Rows do not lie on top of one another: banners go left to right, articles top to bottom.
  const auto& banners = Banners().children();
  // The 1 is a tolerance. If the first banner ends at 300, the second has to start beyond 299, so
  // banners that touch exactly still pass.
  EXPECT_LT(banners[0]->localPosition().x + banners[0]->size().x,
            banners[1]->localPosition().x + 1);
  const auto& articles = ArticleColumn().children();
  // y grows upwards here: the lower edge of the first article must be at or above the upper edge
  // of the second. The next check keeps the first article from sticking out of the top of the
  // column.
  EXPECT_GE(articles[0]->localPosition().y, articles[1]->localPosition().y + articles[1]->size().y);
  EXPECT_LE(articles[0]->localPosition().y + articles[0]->size().y, ArticleColumn().size().y);
}

TEST_F(Specials, PromotionsAlreadyHeldAreShownAsTheyAreWithoutARequest) {
  Manager(*client).State().stocks = Promotions({"A", "B", "C"}, {"X"});
  Open();
  EXPECT_EQ(SentCount(kStocksUrl), 0u);
  EXPECT_EQ(Headers(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(BannerIndices(), (std::vector<std::int32_t>{0}));
}

TEST_F(Specials, TheHomeScreenKeepsTheOrderItReceivedAndTheSpecialsScreenThenFetchesNothing) {
  // Replaces the signed-out client from SetUp, because this case needs a start that goes through
  // the home screen. The single request counted below is the one made there.
  Restart();
  StartSignedIn();
  client->RunFor(1);
  Open();
  EXPECT_EQ(SentCount(kStocksUrl), 1u);
  EXPECT_EQ(Headers(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(Specials, OneListEmptyIsFetchedAgain) {
  // One filled list is not enough to count as held. The fetched promotions then replace the old
  // ones, so "Old" must not appear among the headers.
  Manager(*client).State().stocks = Promotions({"Old"}, {});
  Open();
  EXPECT_EQ(SentCount(kStocksUrl), 1u);
  EXPECT_EQ(Headers(), (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(Specials, TheCityLabelNamesAChosenCityOrAsksForOne) {
  struct Case {
    const char* name;
    std::optional<User> user;
    const char* shown;
  };
  auto customer = [](std::optional<Region> region) {
    User user;
    user.region = std::move(region);
    return user;
  };
  // A city is named only when the region has both a non-zero id and a name. With id 0 even
  // "Казань" gives way to the request to choose.
  const std::vector<Case> cases = {
      {"a city", customer(Region{7, "Казань"}), "Казань"},
      {"tid 0", customer(Region{0, "Казань"}), kChooseCity},
      {"empty name", customer(Region{7, ""}), kChooseCity},
      {"no name", customer(Region{7, std::nullopt}), kChooseCity},
      {"no city", customer(std::nullopt), kChooseCity},
      {"no customer", std::nullopt, kChooseCity},
  };
  // Both lists are filled so that no opening in the loop has to fetch; only the customer differs
  // between cases.
  Manager(*client).State().stocks = Promotions({"A"}, {"X"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Manager(*client).State().userInfo.user = c.user;
    Reopen();
    EXPECT_EQ(client->Text(kRegion), c.shown);
  }
}

TEST_F(Specials, AskForACityInEnglishTooWhenTheCustomerHasNone) {
  // The restart brings a new client, so the session has to be written again as SetUp did. Only the
  // region is removed, which leaves a customer without a city rather than no customer.
  Restart("English");
  StartSignedOut();
  Manager(*client).State().userInfo = FromJson<UserInfo>(StoredSession("session-token-1"));
  Manager(*client).State().userInfo.user->region = std::nullopt;
  Manager(*client).State().stocks = Promotions({"A"}, {"X"});
  Open();
  EXPECT_EQ(client->Text(kRegion), "Choose your city in the profile settings.");
}

TEST_F(Specials, OpeningAgainRebuildsOneSetOfRowsFromTheCurrentPromotions) {
  Open();
  ASSERT_EQ(Banners().children().size(), 2u);
  Reopen();
  EXPECT_EQ(Banners().children().size(), 2u);
  EXPECT_EQ(ArticleColumn().children().size(), 3u);
  // Still the request of the first opening: the second one found both lists filled.
  EXPECT_EQ(SentCount(kStocksUrl), 1u);

  // A city choice replaced the promotions meanwhile.
  Manager(*client).State().stocks = Promotions({"N"}, {"Z"});
  Reopen();
  EXPECT_EQ(Headers(), std::vector<std::string>{"N"});
  EXPECT_EQ(BannerIndices(), std::vector<std::int32_t>{0});
}

TEST_F(Specials, TappingABannerOpensItsLink) {
  Open();
  client->Tap("SpecialsScreen/Banners/Banner");
  EXPECT_EQ(client->fakes.app.OpenedUrls(), std::vector<std::string>{"https://promo.test/X"});
  // The second banner opens its own link, once per tap: reopening adds no second action.
  Reopen();
  // The rows share the name Banner and the path used above reaches the first of them, so the
  // second is picked by position.
  Button* second = Banners().children().at(1)->GetComponent<Button>();
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->Click());
  EXPECT_EQ(client->fakes.app.OpenedUrls(),
            (std::vector<std::string>{"https://promo.test/X", "https://promo.test/Y"}));
}

TEST_F(Specials, OnlyWebLinksAreHandedToTheDevice) {
  struct Case {
    std::optional<std::string> link;
    bool opened;
  };
  // A link passes with an http or https scheme in either letter case and a host after it. Other
  // schemes, a bare host and a leading space are refused.
  const std::vector<Case> cases = {
      {"https://promo.test/summer?x=1", true},
      {"http://promo.test/", true},
      {"HTTPS://PROMO.TEST/", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"tel://88001234567", false},
      {"intent://scan/#Intent;scheme=zxing;end", false},
      {"promo.test/summer", false},
      {"https://", false},
      {" https://promo.test/", false},
      {"", false},
      {std::nullopt, false},
  };
  Stocks stocks = Promotions({"A"}, {"X"});
  Manager(*client).State().stocks = stocks;
  Open();
  Button* button = Banners().children().at(0)->GetComponent<Button>();
  ASSERT_NE(button, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link.value_or("<absent>"));
    // The link is changed under a row that is already built. The click looks it up in the state at
    // that moment, so one button serves every case without reopening.
    Manager(*client).State().stocks.banners[0].bannerUrl = c.link;
    const std::size_t before = client->fakes.app.OpenedUrls().size();
    // Cleared for each case, or the message from an earlier refusal would satisfy the check for a
    // later one.
    client->fakes.log.Clear();
    ASSERT_TRUE(button->Click());
    if (c.opened) {
      ASSERT_EQ(client->fakes.app.OpenedUrls().size(), before + 1);
      EXPECT_EQ(client->fakes.app.OpenedUrls().back(), *c.link);
    } else {
      EXPECT_EQ(client->fakes.app.OpenedUrls().size(), before);
      EXPECT_TRUE(client->fakes.log.Contains("not a web address"));
    }
  }
}

TEST_F(Specials, ABannerWaitsForItsBannerThenFillsItself) {
  Manager(*client).State().stocks = Promotions({"A"}, {"X"});
  Open();
  auto prefab = client->scene->FindPrefab("Banner");
  ASSERT_TRUE(prefab);
  View& extra = Instantiate(*prefab, Banners());
  auto* banner = extra.GetComponent<BannerObject>();
  // Given the app's banners as the screen gives every banner it builds.
  banner->ShowFrom(BannersList(ScreenContext(*banner)));
  // Index 2 has no entry yet, since the state holds one banner at index 0. Until it has one, a tap
  // does nothing and no picture appears.
  banner->ScrollCellIndex(2);
  client->Frames(5);
  ASSERT_TRUE(extra.GetComponent<Button>()->Click());
  EXPECT_TRUE(client->fakes.app.OpenedUrls().empty());
  EXPECT_EQ(extra.GetComponent<RawImage>()->texture, nullptr);

  // Now index 2 exists and is Z. The waiting row has to notice this by itself, as nothing calls it
  // again.
  Manager(*client).State().stocks.banners = Promotions({}, {"X", "Y", "Z"}).banners;
  client->Frames(3);
  ASSERT_TRUE(extra.GetComponent<Button>()->Click());
  EXPECT_EQ(client->fakes.app.OpenedUrls(), std::vector<std::string>{"https://promo.test/Z"});
  EXPECT_NE(extra.GetComponent<RawImage>()->texture, nullptr);
}

TEST_F(Specials, LeavingTheScreenClearsPicturesAndBannerActions) {
  Open();
  client->Frames(2);
  ASSERT_NE(BannerPicture(0)->texture, nullptr);
  ASSERT_NE(ArticlePicture(0)->texture, nullptr);
  Button* button = Banners().children().at(0)->GetComponent<Button>();
  ASSERT_GT(button->onClick.Count(), 0u);

  // No frame is stepped after the switch, so the clearing must happen within it. The rows
  // themselves stay, which is why the button can still be examined.
  Manager(*client).SwitchScreen(Screen::Settings);
  EXPECT_EQ(BannerPicture(0)->texture, nullptr);
  EXPECT_EQ(BannerPicture(1)->texture, nullptr);
  EXPECT_EQ(ArticlePicture(0)->texture, nullptr);
  EXPECT_EQ(button->onClick.Count(), 0u);
}

TEST_F(Specials, APictureArrivingForARowThatWasRebuiltGoesNowhere) {
  client->fakes.http.HoldAll(true);
  Open();
  // The promotions arrive; every picture download is then held.
  ASSERT_TRUE(client->fakes.http.ReleaseFirst(kStocksUrl));
  client->Frames(2);
  ASSERT_EQ(Banners().children().size(), 2u);
  // Weak handles turn false once their object is freed, which tells a destroyed row from one that
  // is merely hidden.
  const Weak<View> oldBanner = Banners().children()[0]->GetWeak();
  const Weak<RawImage> oldPicture = BannerPicture(0)->WeakAs(BannerPicture(0));
  const std::size_t held = client->fakes.http.HeldCount();
  ASSERT_GT(held, 0u);

  // Holding is still on, so the old rows are destroyed while their downloads are in flight.
  Reopen();
  EXPECT_FALSE(oldBanner);
  EXPECT_FALSE(oldPicture);
  // Holding ends before the release, so requests that follow from the released answers are not
  // caught again.
  client->fakes.http.HoldAll(false);
  client->fakes.http.ReleaseAll();
  client->Frames(3);
  // The rebuilt rows get their pictures; the old ones were already freed when theirs came.
  ASSERT_EQ(Banners().children().size(), 2u);
  EXPECT_NE(BannerPicture(0)->texture, nullptr);
  EXPECT_NE(BannerPicture(1)->texture, nullptr);
  EXPECT_NE(ArticlePicture(2)->texture, nullptr);
  // Downloads abandoned by their rows must not be taken for a lost connection.
  EXPECT_FALSE(Manager(*client).State().noInternet);
}

// An empty address can never be downloaded: asking for it would hold the customer in the
// no-network view until some Reconnect, for a picture that does not exist.
TEST_F(Specials, PromotionsWithoutAPictureAddressAreShownWithoutAskingForOne) {
  Stocks stocks = Promotions({"A", "B"}, {"X", "Y"});
  stocks.articles[0].imgUrl = "";
  stocks.banners[1].imgUrl.reset();
  Manager(*client).State().stocks = stocks;
  Open();
  client->Frames(3);
  EXPECT_FALSE(Manager(*client).State().noInternet);
  EXPECT_FALSE(client->Visible("NoInternet"));
  // rfind with position 0 is a starts-with test: each request sent must lie under kPictures. Both
  // lists are held, so no promotions request is expected either.
  for (const std::string& url : SentUrls(client->fakes.http)) {
    EXPECT_EQ(url.rfind(kPictures, 0), 0u) << "asked for \"" << url << "\"";
  }
  EXPECT_EQ(Headers(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ArticlePicture(0)->texture, nullptr);
  EXPECT_NE(ArticlePicture(1)->texture, nullptr);
  EXPECT_NE(BannerPicture(0)->texture, nullptr);
  EXPECT_EQ(BannerPicture(1)->texture, nullptr);
}

TEST_F(Specials, AScreenLeftBeforeItsLoadingStartsFetchesAndBuildsNothing) {
  // No frame runs between the two switches, so the loading of the first never gets its turn.
  Manager(*client).SwitchScreen(Screen::Specials);
  Manager(*client).SwitchScreen(Screen::Settings);
  client->Frames(3);
  EXPECT_EQ(SentCount(kStocksUrl), 0u);
  EXPECT_TRUE(Banners().children().empty());
  EXPECT_TRUE(ArticleColumn().children().empty());
}

TEST_F(Specials, PromotionsThatDoNotDecodeLeaveTheScreenAsItWas) {
  Manager(*client).State().stocks = Promotions({"A"}, {"X"});
  Open();
  // Emptying the banners forces the next opening to fetch, and the body set below has a number
  // where a title belongs.
  Manager(*client).State().stocks.banners.clear();
  service.bodies[kStocksUrl] = "{\"articles\":[{\"title\":7}]}";
  Reopen();
  EXPECT_EQ(SentCount(kStocksUrl), 1u);
  EXPECT_TRUE(client->fakes.log.Contains("Unhandled failure in a task"));
  // Both the row and the held article survive: a failed decode must neither store anything nor
  // clear the rows already built.
  EXPECT_EQ(Headers(), std::vector<std::string>{"A"});
  EXPECT_EQ(Manager(*client).State().stocks.articles.size(), 1u);
}

}  // namespace
}  // namespace rorizar::home_test
