/*
 * Checks the customer's profile and the promotions that depend on its city. The update tests send
 * a changed User and then read the profile back, to see which fields were stored, which were
 * ignored and which cause a refusal. The promotions test follows the addresses in the service's
 * reply, decodes the downloaded pictures with PngSize or JpegSize, then moves the customer to
 * another city and expects other articles.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include "backend/json.hpp"
#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

using ProfileTest = DevServerTest;

// Zero by zero stands for a picture that could not be decoded, so the size checks in the tests
// fail on it.
struct Size {
  int width = 0, height = 0;
};

Size PngSize(const std::string& bytes) {
  png_image image{};
  // The simplified libpng calls refuse an image whose version is not set beforehand.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  // Decode the pixels too: a header alone does not make a picture.
  image.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE depends on the format, so the format has to be set before the buffer is sized:
  // four bytes per pixel for RGBA.
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  return {static_cast<int>(image.width), static_cast<int>(image.height)};
}

Size JpegSize(const std::string& bytes) {
  tjhandle handle = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  Size size;
  // The header is read first because the pixel buffer needs its width and height. The size is
  // filled in only after the pixels decode as well, so a cut-off header or a failed decode returns
  // zeros.
  if (tjDecompressHeader3(handle, data, bytes.size(), &width, &height, &subsampling,
                          &colourspace) == 0) {
    // Three bytes per pixel for RGB. The cast comes first, so the product is computed in size_t
    // and not in int.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    if (tjDecompress2(handle, data, bytes.size(), pixels.data(), width, 0, height, TJPF_RGB, 0) ==
        0) {
      size = {width, height};
    }
  }
  // Reached on success and failure alike, so the handle is released either way.
  tjDestroy(handle);
  return size;
}

TEST_F(ProfileTest, UpdateStoresWhatTheCustomerMayChangeAndNothingElse) {
  const auto token = SignIn();
  User user = CurrentUser(token);
  user.fullname = "Иван Петров";
  user.email = "ivan@example.org";
  user.birthday = "01/02/1990";
  user.gender = "Мужской";
  user.region = Region{1, "Екатеринбург"};
  user.firstTime = false;
  user.smsMailing = true;
  // Fields that are the service's, not the customer's:
  user.pointsCount = 9999;
  // The same number as the sign-in's, written as a person would.
  user.phone = "+7 (900) 123-45-67";
  // The customer has bound no card in this test, so a stored list that is not empty would mean the
  // forged one was accepted.
  user.cards = std::vector<Card>{Card{"•••• 0000", "forged"}};
  user.tel_support = "+70000000000";

  const auto reply = Http().PostJson("/api/v1/user/update", ToJson(user), {TokenHeader(token)});
  ASSERT_EQ(reply.status, 200) << reply.body;
  UserInfo session;
  // The token is set before the reply is laid over the session, as the client holds it. Had the
  // reply carried an empty token, it would replace this one.
  session.access_token = token;
  FromJsonOverwrite(reply.body, session);
  EXPECT_EQ(session.access_token, token) << "the reply must not clear the client's token";

  // The same checks run on the update's reply and on a profile fetched anew, so a value merely
  // echoed back but not saved is caught.
  for (const auto& stored : {session.user.value_or(User{}), CurrentUser(token)}) {
    EXPECT_EQ(stored.fullname, "Иван Петров");
    EXPECT_EQ(stored.email, "ivan@example.org");
    EXPECT_EQ(stored.birthday, "01/02/1990");
    EXPECT_EQ(stored.gender, "Мужской");
    EXPECT_EQ(stored.region, (Region{1, "Екатеринбург"}));
    EXPECT_FALSE(stored.firstTime);
    EXPECT_TRUE(stored.smsMailing);
    EXPECT_FALSE(stored.emailMailing);
    EXPECT_FLOAT_EQ(stored.pointsCount, 0);
    // The service keeps digits alone: "+7 (900) 123-45-67" is read as 79001234567, equal to the
    // sign-in's number, and so is not taken for a change of phone.
    EXPECT_EQ(stored.phone, "79001234567");
    EXPECT_TRUE(stored.cards.value_or(std::vector<Card>{}).empty());
    EXPECT_EQ(stored.tel_support, "+78005550123");
  }

  // Only the keys sent change: a partial update keeps the rest.
  ASSERT_EQ(
      Http()
          .PostJson("/api/v1/user/update", R"({"email":"new@example.org"})", {TokenHeader(token)})
          .status,
      200);
  // Name and city were absent from the partial request and must still hold the values of the full
  // update.
  const auto partial = CurrentUser(token);
  EXPECT_EQ(partial.email, "new@example.org");
  EXPECT_EQ(partial.fullname, "Иван Петров");
  EXPECT_EQ(partial.region, (Region{1, "Екатеринбург"}));
}

TEST_F(ProfileTest, AnotherPhoneIsRefusedAndChangesNothing) {
  const auto token = SignIn();
  User user = CurrentUser(token);
  // A permitted change travels with the forbidden one, to show that the update is refused as a
  // whole.
  user.fullname = "Пётр";
  user.phone = "79990000000";
  const auto reply = Http().PostJson("/api/v1/user/update", ToJson(user), {TokenHeader(token)});
  EXPECT_EQ(reply.status, 400) << reply.body;
  EXPECT_NE(reply.body.find("phone"), std::string::npos) << reply.body;
  const User stored = CurrentUser(token);
  EXPECT_EQ(stored.phone, "79001234567");
  EXPECT_NE(stored.fullname, "Пётр") << "a refused update changes no field";
}

TEST_F(ProfileTest, PromotionsFollowTheCityAndTheirPicturesDecode) {
  const auto token = SignIn();
  const auto perm = FromJson<Stocks>(Http().Get("/api/v1/stocks", {"token: " + token}).body);
  ASSERT_FALSE(perm.articles.empty());
  ASSERT_FALSE(perm.banners.empty());

  for (const auto& article : perm.articles) {
    const auto url = article.imgUrl.value_or("");
    SCOPED_TRACE(url);
    EXPECT_FALSE(article.title.value_or("").empty());
    EXPECT_FALSE(article.body.value_or("").empty());
    // rfind with position 0 can match only at the start, so this tests for a prefix. The slash
    // keeps a longer port number from passing as this server.
    ASSERT_EQ(url.rfind(Server().Base() + "/", 0), 0u) << "an absolute address of this server";
    // Pictures are fetched without the service's token.
    const auto picture = Http().Get(url);
    ASSERT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/jpeg");
    const auto size = JpegSize(picture.body);
    EXPECT_GT(size.width, 0);
    EXPECT_GT(size.height, 0);
  }
  for (const auto& banner : perm.banners) {
    const auto url = banner.imgUrl.value_or("");
    SCOPED_TRACE(url);
    ASSERT_EQ(url.rfind(Server().Base() + "/", 0), 0u);
    const auto picture = Http().Get(url);
    ASSERT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/png");
    const auto size = PngSize(picture.body);
    // Also fails for a picture that did not decode, since 0 is not greater than 0.
    EXPECT_GT(size.width, size.height) << "a banner is wide";
    const auto page = Http().Get(banner.bannerUrl.value_or(""));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(Contains(page.contentType, "text/html"));
  }

  ASSERT_EQ(Http()
                .PostJson("/api/v1/user/update", R"({"region":{"tid":2,"name":"Казань"}})",
                          {TokenHeader(token)})
                .status,
            200);
  // The request is the same as the first; the city stored in the profile alone decides which
  // promotions come back.
  const auto kazan = FromJson<Stocks>(Http().Get("/api/v1/stocks", {"token: " + token}).body);
  ASSERT_FALSE(kazan.articles.empty());
  EXPECT_NE(kazan.articles.front().imgUrl, perm.articles.front().imgUrl)
      << "each city has promotions of its own";
  EXPECT_EQ(Http().Get("/pictures/no-such-picture.png").status, 404);
}

}  // namespace
}  // namespace rorizar::devserver_test
