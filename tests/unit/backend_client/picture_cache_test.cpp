#include "backend/picture_cache.hpp"

#include <gtest/gtest.h>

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
  void OnEnable() override { ++shown; }
};

namespace backend_test {
namespace {

using fakes::FakePictures;

std::shared_ptr<const Picture> Pixel(std::uint32_t argb) {
  return std::make_shared<const Picture>(1, 1, argb);
}

// The index must answer exactly as a walk through the entries in insertion order would.
TEST(PictureCacheIndex, AnswersAsTheFirstMatchingEntryInInsertionOrder) {
  const std::vector<std::string> addresses = {"https://cdn.test/a.png",    "https://cdn.test/A.png",
                                              "https://cdn.test/a.png/",   "https://cdn.test/b.jpg",
                                              "https://CDN.test/b.jpg",    "",
                                              "https://cdn.test/a.png?x=1"};
  std::mt19937 random(7);
  PictureCache cache;
  std::vector<CachedImage> model;
  for (int step = 0; step < 2000; ++step) {
    const std::string& url = addresses[random() % addresses.size()];
    if (random() % 3 == 0) {
      auto picture = Pixel(static_cast<std::uint32_t>(step));
      cache.Append(url, picture);
      model.emplace_back(url, picture);
    }
    const CachedImage* expected = nullptr;
    for (const CachedImage& entry : model) {
      if (entry.imgUrl == url) {
        expected = &entry;
        break;
      }
    }
    const CachedImage* found = cache.Find(url);
    ASSERT_EQ(found != nullptr, expected != nullptr) << step << " " << url;
    if (found != nullptr) {
      EXPECT_EQ(found->imgUrl, url);
      EXPECT_EQ(found->texture, expected->texture) << step << " " << url;
    }
  }
  ASSERT_EQ(cache.Size(), model.size());
  for (std::size_t i = 0; i < model.size(); ++i) {
    EXPECT_EQ(cache.Entries()[i].imgUrl, model[i].imgUrl);
    EXPECT_EQ(cache.Entries()[i].texture, model[i].texture);
  }
}

TEST(PictureCacheIndex, EntriesStayWhereTheyAreAsTheCacheGrows) {
  PictureCache cache;
  const CachedImage& first = cache.Append("https://cdn.test/first", Pixel(1));
  for (int i = 0; i < 5000; ++i) cache.Append("https://cdn.test/" + std::to_string(i), Pixel(2));
  EXPECT_EQ(cache.Find("https://cdn.test/first"), &first);
  EXPECT_EQ(first.imgUrl, "https://cdn.test/first");
  ASSERT_NE(cache.Find("https://cdn.test/4999"), nullptr);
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
  EXPECT_EQ(Web().cachedImages.Entries()[0].imgUrl, url);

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
  for (const std::string& url : urls) Http().Respond(url, FakeHttp::Ok(Bytes(colour++)));
  std::vector<std::shared_ptr<const Picture>> got(urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i) {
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
  auto& counter = client.Find("Backend/Loading")->AddComponent<ShowCounter>();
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

  ASSERT_TRUE(Http().Release(Http().HeldSequences()[2]));
  client.Frames(1);
  EXPECT_EQ(arrived, 1);
  EXPECT_FALSE(LoadingShown()) << "hidden by the first download while five still run";
  Http().ReleaseAll();
  client.Frames(1);
  EXPECT_EQ(arrived, n);
  EXPECT_EQ(counter.shown, 1);
  EXPECT_FALSE(LoadingShown());
}

TEST_F(PictureLoading, TwoLoadsInFlightBothDownloadAndTheFirstAppendedWins) {
  const std::string url = "https://cdn.test/article.jpg";
  Http().Respond(url, FakeHttp::Ok(Bytes(0xff111111)), FakeHttp::Delivery::Held);
  Http().Respond(url, FakeHttp::Ok(Bytes(0xff222222)), FakeHttp::Delivery::Held);
  std::shared_ptr<const Picture> prefetch, row;
  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { prefetch = p; }, url);
  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { row = p; }, url);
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
  EXPECT_EQ(prefetch->GetPixel(0, 0), 0xff111111u);

  EXPECT_EQ(Web().cachedImages.Size(), 2u);
  std::shared_ptr<const Picture> later;
  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { later = p; }, url);
  EXPECT_EQ(later, row) << "the entry appended first answers";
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
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(fresh.texture, Web().cachedImages.Find(url)->texture);
}

TEST_F(PictureLoading, ARejectedDownloadCachesNothingCallsNothingAndIsLogged) {
  SignIn("t");
  const std::string url = "https://cdn.test/forbidden.png";
  Http().Respond(url, FakeHttp::Status(403, "forbidden"));
  int calls = 0;
  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>&) { ++calls; }, url);
  client.Frames(1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Web().cachedImages.Size(), 0u);
  EXPECT_TRUE(client.fakes.log.Contains(url));
  EXPECT_EQ(Manager().activeScreenIndex, Screen::PhoneEntry);
  EXPECT_EQ(Manager().userInfo, UserInfo{}) << "a 403 is a 403, whatever was asked for";
}

TEST_F(PictureLoading, APictureThatDoesNotDecodeWaitsForReconnectLikeAnyFailure) {
  const std::string url = "https://cdn.test/broken.png";
  Http().Respond(url, FakeHttp::Ok("not a picture"));
  Http().Respond(url, FakeHttp::Ok(Bytes(0xff444444)));
  std::shared_ptr<const Picture> got;
  Web().LoadImageWrapper([&](const std::shared_ptr<const Picture>& p) { got = p; }, url);
  client.Frames(1);
  EXPECT_TRUE(NoInternetShown());
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(Web().cachedImages.Size(), 0u);
  ASSERT_TRUE(client.Tap("NoInternet/Reconnect"));
  client.Frames(1);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->GetPixel(0, 0), 0xff444444u);
  EXPECT_EQ(Web().cachedImages.Size(), 1u);
}

}  // namespace
}  // namespace backend_test
}  // namespace rorizar
