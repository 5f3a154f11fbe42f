#include "backend/picture_cache.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "backend/reply_callbacks.hpp"
#include "platform/ui/image.hpp"
#include "tests/fakes/fake_pictures.hpp"
#include "tests/unit/backend_client/backend_fixture.hpp"

namespace rorizar {

// Counts how often its view was shown.
class ShowCounter final : public Component {
  RORIZAR_COMPONENT(ShowCounter)
 public:
  int shown = 0;

 protected:
  // Runs when the view becomes active, so asking for a view that is already up leaves the count
  // alone.
  void OnEnable() override { ++shown; }
};

namespace backend_test {
namespace {

using fakes::FakePictures;

std::shared_ptr<const Picture> Pixel(std::uint32_t argb) {
  return std::make_shared<const Picture>(1, 1, argb);
}

// The cache counts four bytes a pixel, so side 16 makes 16 x 16 x 4 = 1024 bytes. Each call
// creates a new object, so comparing the pointers tells two pictures apart even when size and
// colour agree.
std::shared_ptr<const Picture> Square(int side, std::uint32_t argb) {
  return std::make_shared<const Picture>(side, side, argb);
}

// The cache must answer exactly as a plain list in order of use would: the first picture held
// under an address stays, a look-up makes an entry the most recent, and past the budget the
// least recent go first (never the one just appended).
TEST(PictureCacheIndex, AnswersAsAListInOrderOfUseWithinItsBudget) {
  const std::vector<std::string> addresses = {"https://cdn.test/a.png",    "https://cdn.test/A.png",
                                              "https://cdn.test/a.png/",   "https://cdn.test/b.jpg",
                                              "https://CDN.test/b.jpg",    "",
                                              "https://cdn.test/a.png?x=1"};
  constexpr std::size_t kLimit = 3 * 100;  // three 5 x 5 pictures, or one 8 x 8 and a 2 x 2
  std::mt19937 random(7);
  PictureCache cache(kLimit);
  // Most recent first. The model holds its pictures weakly: nothing but the cache keeps them, so
  // every one of them may be dropped.
  struct ModelEntry {
    std::string imgUrl;
    std::weak_ptr<const Picture> texture;
    std::size_t bytes;
  };
  std::vector<ModelEntry> model;
  const auto bytesOf = [](const std::vector<ModelEntry>& entries) {
    std::size_t bytes = 0;
    for (const auto& e : entries) bytes += e.bytes;
    return bytes;
  };
  const auto use = [&model](std::size_t at) {
    std::rotate(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(at),
                model.begin() + static_cast<std::ptrdiff_t>(at) + 1);
  };
  for (int step = 0; step < 3000; ++step) {
    const std::string& url = addresses[random() % addresses.size()];
    const auto held = std::find_if(model.begin(), model.end(),
                                   [&](const ModelEntry& e) { return e.imgUrl == url; });
    if (random() % 3 == 0) {
      const int side = std::vector<int>{2, 5, 8, 10}[random() % 4];
      auto picture = Square(side, static_cast<std::uint32_t>(step));
      const std::size_t bytes = PictureCache::BytesOf(picture.get());
      std::weak_ptr<const Picture> weak = picture;
      const CachedImage& kept = cache.Append(url, std::move(picture));
      if (held != model.end()) {
        use(static_cast<std::size_t>(held - model.begin()));
      } else {
        model.insert(model.begin(), ModelEntry{url, weak, bytes});
        while (bytesOf(model) > kLimit && model.size() > 1) model.pop_back();
      }
      EXPECT_EQ(kept.texture, model.front().texture.lock()) << step;
    } else {
      const CachedImage* found = cache.Find(url);
      ASSERT_EQ(found != nullptr, held != model.end()) << step << " " << url;
      if (found != nullptr) {
        EXPECT_EQ(found->texture, held->texture.lock()) << step << " " << url;
        use(static_cast<std::size_t>(held - model.begin()));
      }
    }
    ASSERT_EQ(cache.Size(), model.size()) << step;
    ASSERT_EQ(cache.Bytes(), bytesOf(model)) << step;
    std::size_t i = 0;
    for (const CachedImage& entry : cache.Entries()) {
      EXPECT_EQ(entry.imgUrl, model[i].imgUrl) << step << " at " << i;
      EXPECT_EQ(entry.texture, model[i].texture.lock()) << step << " at " << i;
      ++i;
    }
  }
}

TEST(PictureCacheIndex, ALowerBudgetDropsTheLeastRecentlyUsedAtOnce) {
  PictureCache cache(PictureCache::kDefaultLimitBytes);
  for (const char* url : {"a", "b", "c", "d"}) cache.Append(url, Square(16, 1));  // 1 KB each
  ASSERT_NE(cache.Find("a"), nullptr);  // "b" is now the least recently used
  // After the look-up the order is a, d, c, b, from most to least recent. A limit of 2048 bytes
  // has room for two entries of 1024, so c and b go during this call.
  cache.SetLimitBytes(2 * 1024);
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_NE(cache.Find("a"), nullptr);
  EXPECT_NE(cache.Find("d"), nullptr);
  EXPECT_EQ(cache.Find("b"), nullptr);
  EXPECT_EQ(cache.Find("c"), nullptr);
  // One picture over the whole budget still reaches its row, alone.
  const CachedImage& huge = cache.Append("huge", Square(64, 2));
  EXPECT_EQ(huge.texture->Width(), 64);
  EXPECT_EQ(cache.Size(), 1u);
  // That is 16 384 bytes against a limit of 2048: the other entries are dropped, but the one just
  // added is kept.
  EXPECT_EQ(cache.Bytes(), 64u * 64u * 4u);
}

TEST(PictureCacheIndex, EntriesStayWhereTheyAreAsTheCacheGrows) {
  PictureCache cache;
  const CachedImage& first = cache.Append("https://cdn.test/first", Pixel(1));
  // With the first picture this makes 5001 entries of 4 bytes, 20 004 bytes in all. The test needs
  // a default budget of at least that much, or the first entry would be evicted.
  for (int i = 0; i < 5000; ++i) cache.Append("https://cdn.test/" + std::to_string(i), Pixel(2));
  // Compares addresses, not contents: the entry itself must not have moved, because callers hold
  // references returned by Append.
  EXPECT_EQ(cache.Find("https://cdn.test/first"), &first);
  EXPECT_EQ(first.imgUrl, "https://cdn.test/first");
  ASSERT_NE(cache.Find("https://cdn.test/4999"), nullptr);
  // The loop ends at 4999, so this address was never added.
  EXPECT_EQ(cache.Find("https://cdn.test/5000"), nullptr);
}

class PictureLoading : public BackendTest {
 protected:
  // Picture bytes the fake codecs decode into a 2 x 2 picture of one colour.
  static std::string Bytes(std::uint32_t argb) { return FakePictures::Bytes(2, 2, argb); }
};

TEST_F(PictureLoading, ADownloadGoesToTheAbsoluteAddressWithoutTokenAndIsCached) {
  SignIn("secret");
  const std::string url = "https://cdn.test/banner.png";
  Http().Respond(url, FakeHttp::Ok(Bytes(0xff00ff00)));
  std::vector<std::shared_ptr<const Picture>> got;
  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { got.push_back(p); }, url);
  ASSERT_EQ(Http().SentCount(), 1u);
  const HttpRequest& sent = Http().Last();
  EXPECT_EQ(sent.url, url);
  EXPECT_EQ(sent.method, "GET");
  EXPECT_TRUE(sent.decodePicture);
  EXPECT_TRUE(sent.headers.empty()) << "no token header on a picture";
  EXPECT_TRUE(LoadingShown());
  EXPECT_TRUE(got.empty()) << "a download calls back later";

  client.Frames(1);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_NE(got[0], nullptr);
  EXPECT_EQ(got[0]->Width(), 2);
  EXPECT_EQ(got[0]->GetPixel(1, 1), 0xff00ff00u);
  EXPECT_FALSE(LoadingShown());
  ASSERT_EQ(Web().cachedImages.Size(), 1u);
  EXPECT_EQ(Web().cachedImages.Entries().front().imgUrl, url);
  // Decoded no larger than the largest place a promotion is drawn in: 300 layout units on the
  // fake screen, 720 pixels for 390 units, are 554 pixels.
  EXPECT_EQ(sent.pictureMaxSide, 554);
  EXPECT_EQ(sent.pictureMaxBytes, std::size_t{128} << 20) << "within the cache's budget";

  // Asked again: answered before the call returns, with the very same picture, and no request.
  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { got.push_back(p); }, url);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], got[0]);
  EXPECT_EQ(Http().SentCount(), 1u);
  EXPECT_FALSE(LoadingShown());
  EXPECT_EQ(Web().cachedImages.Size(), 1u);
}

TEST_F(PictureLoading, AddressesThatDifferInCaseOrATrailingSlashAreSeparateEntries) {
  const std::vector<std::string> urls = {"https://cdn.test/Promo.png", "https://cdn.test/promo.png",
                                         "https://cdn.test/promo.png/"};
  std::uint32_t colour = 0xff000001;
  // Each address gets its own colour, 0xff000001 and upwards, so the pixel check below shows that
  // every callback received the reply to its own address.
  for (const std::string& url : urls) Http().Respond(url, FakeHttp::Ok(Bytes(colour++)));
  std::vector<std::shared_ptr<const Picture>> got(urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i) {
    // The index is captured by copy because the callback runs after the loop has moved on. The
    // vector already has its full size, so each reply has a slot to go to.
    Web().LoadImageWrapper([&got, i](const std::shared_ptr<const Picture>& p) { got[i] = p; },
                           urls[i]);
  }
  client.Frames(1);
  EXPECT_EQ(Http().SentCount(), 3u);
  ASSERT_EQ(Web().cachedImages.Size(), 3u);
  for (std::size_t i = 0; i < urls.size(); ++i) {
    ASSERT_NE(got[i], nullptr) << urls[i];
    EXPECT_EQ(got[i]->GetPixel(0, 0), 0xff000001u + i) << urls[i];
    EXPECT_EQ(Web().cachedImages.Find(urls[i])->texture, got[i]);
  }
}

TEST_F(PictureLoading, PrefetchingNPicturesShowsTheOverlayOnceAndTheFirstToArriveHidesIt) {
  // Added before the first load, while the overlay is still hidden, so that the first showing is
  // counted too.
  auto& counter = client.Find("Backend/Loading")->AddComponent<ShowCounter>();
  // Holding the replies keeps all six downloads in flight together, until the test lets one
  // through.
  Http().HoldAll(true);
  const int n = 6;
  int arrived = 0;
  for (int i = 0; i < n; ++i) {
    const std::string url = "https://cdn.test/p" + std::to_string(i) + ".png";
    Http().Respond(url, FakeHttp::Ok(Bytes(0xff0000ff)));
    Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>&) { ++arrived; }, url);
  }
  EXPECT_TRUE(LoadingShown());
  EXPECT_EQ(counter.shown, 1);
  ASSERT_EQ(Http().HeldCount(), static_cast<std::size_t>(n));

  // Lets the third download finish ahead of the others, so the overlay goes down on the first
  // arrival, whichever request it belongs to.
  ASSERT_TRUE(Http().Release(Http().HeldSequences()[2]));
  client.Frames(1);
  EXPECT_EQ(arrived, 1);
  EXPECT_FALSE(LoadingShown()) << "hidden by the first download while five still run";
  Http().ReleaseAll();
  client.Frames(1);
  EXPECT_EQ(arrived, n);
  // The five later arrivals neither raise the overlay again nor need it to be up.
  EXPECT_EQ(counter.shown, 1);
  EXPECT_FALSE(LoadingShown());
}

TEST_F(PictureLoading, TwoLoadsInFlightBothDownloadAndTheFirstToArriveIsKept) {
  const std::string url = "https://cdn.test/article.jpg";
  // Replies for one address are handed out in the order they were registered: the prefetch gets
  // 0xff111111 and the row 0xff222222. Held delivery lets the test choose which one arrives first.
  Http().Respond(url, FakeHttp::Ok(Bytes(0xff111111)), FakeHttp::Delivery::Held);
  Http().Respond(url, FakeHttp::Ok(Bytes(0xff222222)), FakeHttp::Delivery::Held);
  std::shared_ptr<const Picture> prefetch, row;
  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { prefetch = p; }, url);
  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { row = p; }, url);
  // The cache answers only for pictures that have arrived, so a second load during the first
  // download sends its own request.
  ASSERT_EQ(Http().SentCount(), 2u);
  const auto sequences = Http().HeldSequences();

  // The row's own download finishes first; it does not wait for the prefetch.
  ASSERT_TRUE(Http().Release(sequences[1]));
  client.Frames(1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetPixel(0, 0), 0xff222222u);
  EXPECT_EQ(prefetch, nullptr);
  ASSERT_TRUE(Http().Release(sequences[0]));
  client.Frames(1);
  ASSERT_NE(prefetch, nullptr);
  // Pointer equality shows that the prefetch did not get its own 0xff111111 picture. Once an
  // address is held, a later append returns the existing entry.
  EXPECT_EQ(prefetch, row) << "the later download hands over the picture already held";

  EXPECT_EQ(Web().cachedImages.Size(), 1u) << "one address holds one picture";
  std::shared_ptr<const Picture> later;
  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { later = p; }, url);
  EXPECT_EQ(later, row) << "the picture held first answers";
  EXPECT_EQ(Http().SentCount(), 2u);
}

TEST_F(PictureLoading, APictureForARowRebuiltMeanwhileLeavesTheRowAlone) {
  const std::string url = "https://cdn.test/slow.png";
  Http().Respond(url, FakeHttp::Ok(Bytes(0xff333333)), FakeHttp::Delivery::Held);
  View& row = client.Find("Backend")->AddChild("Row");
  RawImage& image = row.AddComponent<RawImage>();
  int applied = 0;
  Web().LoadImageWrapper(
      ForLivingRow(image.WeakAs(&image),
                   [&applied](RawImage& target, const std::shared_ptr<const Picture>& p) {
                     target.texture = p;
                     ++applied;
                   }),
      url);
  // The view is gone only once the frame has ended, so a frame runs before the reply is released.
  // The callback then finds its weak reference to the image expired and skips the action.
  Destroy(row);
  client.Frames(1);
  Http().ReleaseAll();
  client.Frames(1);
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(Web().cachedImages.Size(), 1u) << "the picture is still cached for the next row";

  // A live row gets it at once from the cache.
  View& rebuilt = client.Find("Backend")->AddChild("Row2");
  RawImage& fresh = rebuilt.AddComponent<RawImage>();
  Web().LoadImageWrapper(
      ForLivingRow(fresh.WeakAs(&fresh),
                   [&applied](RawImage& target, const std::shared_ptr<const Picture>& p) {
                     target.texture = p;
                     ++applied;
                   }),
      url);
  // Checked without running a frame, as the cached picture is applied during the call.
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(fresh.texture, Web().cachedImages.Find(url)->texture);
}

// A picture request carries no token, so no picture's status says anything about the session,
// not even a 403 from the service's own address.
TEST_F(PictureLoading, APicture403SignsNobodyOutWhereverItComesFrom) {
  for (const char* url : {"https://cdn.test/forbidden.png", "http://svc.test.evil.test/p.png",
                          "http://svc.test@cdn.test/p.png", "http://svc.test:8080/p.png",
                          "http://svc.test/pictures/p.png", "HTTP://SVC.test:80/pictures/p.png"}) {
    SCOPED_TRACE(url);
    SignIn("t");
    client.fakes.store.SetString("userInfo", "{\"access_token\":\"t\"}");
    Http().Respond(url, FakeHttp::Status(403, "forbidden"));
    int calls = 0;
    Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>&) { ++calls; }, url);
    client.Frames(2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Web().cachedImages.Find(url), nullptr);
    EXPECT_TRUE(client.fakes.log.Contains(url));
    EXPECT_FALSE(NoInternetShown());
    EXPECT_EQ(Manager().State().userInfo.access_token, "t") << "a picture's 403 signs nobody out";
    EXPECT_TRUE(client.fakes.store.GetString("userInfo").has_value()) << "the store is kept";
  }
}

// A picture that cannot be taken would come back the same after a Reconnect: it fails as a
// picture, without covering the screen, and is asked for again only when next needed.
TEST_F(PictureLoading, APictureThatDoesNotDecodeFailsAloneAndIsAskedForAgainNextTime) {
  const std::string url = "https://cdn.test/broken.png";
  Http().Respond(url, FakeHttp::Ok("not a picture"));
  Http().Respond(url, FakeHttp::Ok(Bytes(0xff444444)));
  std::shared_ptr<const Picture> got;
  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { got = p; }, url);
  client.Frames(3);
  EXPECT_FALSE(NoInternetShown());
  EXPECT_FALSE(Manager().State().noInternet);
  EXPECT_FALSE(LoadingShown());
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(Http().SentCount(), 1u) << "not sent again by itself";
  EXPECT_EQ(Web().cachedImages.Size(), 0u);
  EXPECT_TRUE(client.fakes.log.Contains(url));

  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { got = p; }, url);
  client.Frames(1);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->GetPixel(0, 0), 0xff444444u);
  EXPECT_EQ(Http().SentCount(), 2u);
}

// The decoded pictures stay within the budget set for them; one dropped is downloaded again.
TEST_F(PictureLoading, PicturesBeyondTheMemoryBudgetAreDroppedOldestFirstAndFetchedAgain) {
  // Set before the first load, so the limit applies to all of them.
  Web().pictureMemoryMB = 1;
  // 300 x 300 decoded pictures take 360 000 bytes: two fit in a megabyte, three do not.
  const auto bytes = FakePictures::Bytes(300, 300, 0xff555555);
  const std::vector<std::string> urls = {"https://cdn.test/1.png", "https://cdn.test/2.png",
                                         "https://cdn.test/3.png"};
  // Two replies for each address, so that a picture dropped from the cache can be downloaded a
  // second time.
  for (const auto& url : urls) {
    Http().Respond(url, FakeHttp::Ok(bytes));
    Http().Respond(url, FakeHttp::Ok(bytes));
  }
  int arrived = 0;
  // Each load is finished before the next begins, so the order of use in the cache is the order of
  // these calls.
  const auto load = [&](const std::string& url) {
    Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>&) { ++arrived; }, url);
    client.Frames(1);
  };
  load(urls[0]);
  load(urls[1]);
  load(urls[0]);  // from the cache: "2" is now the least recently used
  EXPECT_EQ(Http().SentCount(), 2u);
  // Three pictures would take 1 080 000 bytes, more than the 1 048 576 allowed. The order becomes
  // 3, 1, 2 and picture 2 is dropped.
  load(urls[2]);
  // Three downloads and one answer from the cache make four callbacks for three requests.
  EXPECT_EQ(arrived, 4);
  EXPECT_EQ(Web().cachedImages.Size(), 2u);
  EXPECT_LE(Web().cachedImages.Bytes(), std::size_t{1} << 20);
  EXPECT_EQ(Web().cachedImages.Find(urls[1]), nullptr);
  load(urls[1]);
  EXPECT_EQ(arrived, 5);
  EXPECT_EQ(Http().SentCount(), 4u) << "the dropped picture is downloaded again";
}

// A picture a row still shows takes its memory whatever the cache does: it counts against the
// budget, stays findable, and asking for it again fetches no second copy.
TEST_F(PictureLoading, APictureARowStillShowsIsNeitherDroppedNorFetchedAgain) {
  Web().pictureMemoryMB = 1;
  const auto bytes = FakePictures::Bytes(300, 300, 0xff666666);  // 360 000 bytes decoded
  const std::vector<std::string> urls = {"https://cdn.test/a.png", "https://cdn.test/b.png",
                                         "https://cdn.test/c.png", "https://cdn.test/d.png"};
  for (const auto& url : urls) Http().Respond(url, FakeHttp::Ok(bytes));
  std::shared_ptr<const Picture> shown;
  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { shown = p; }, urls[0]);
  client.Frames(1);
  ASSERT_NE(shown, nullptr);
  for (std::size_t i = 1; i < urls.size(); ++i) {
    Web().LoadImageWrapper([](const std::shared_ptr<const Picture>&) {}, urls[i]);
    client.Frames(1);
  }
  EXPECT_EQ(Http().SentCount(), 4u);
  // The oldest picture is still on screen: the others made room instead.
  EXPECT_NE(Web().cachedImages.Find(urls[0]), nullptr);
  EXPECT_LE(Web().cachedImages.Bytes(), std::size_t{1} << 20);
  std::shared_ptr<const Picture> again;
  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { again = p; }, urls[0]);
  EXPECT_EQ(again, shown) << "the picture held is handed over at once";
  EXPECT_EQ(Http().SentCount(), 4u);
}

}  // namespace
}  // namespace backend_test
}  // namespace rorizar
