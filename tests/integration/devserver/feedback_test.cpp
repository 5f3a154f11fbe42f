#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <fstream>
#include <thread>

#include "backend/json.hpp"
#include "backend/request_outcome.hpp"
#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

using FeedbackTest = DevServerTest;

std::string Jpeg(int width, int height, int flags = 0, int quality = 90) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  std::uint32_t noise = 12345;
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    noise = noise * 1103515245u + 12345u;
    // Noise at full quality makes a large file from few pixels.
    rgb[i] = static_cast<unsigned char>(quality == 100 ? noise >> 24 : i * 7);
  }
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, quality,
              flags);
  std::string bytes(reinterpret_cast<char*>(out), size);
  tjFree(out);
  tjDestroy(handle);
  return bytes;
}

// A small photo whose frame header claims other dimensions: what a decoder would allocate for,
// at the cost of a few bytes.
std::string WithDimensions(std::string jpeg, int width, int height) {
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height & 0xFF);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width & 0xFF);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// The most memory the process has held, from the kernel's count.
long PeakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  ADD_FAILURE() << "no VmHWM for " << pid;
  return 0;
}

Part Photo(std::string bytes) {
  return {"feedbackImage", std::move(bytes), "name.jpg", "image/jpg"};
}
// An empty file name and type are left out by PostMultipart, so this goes as a plain field and not
// as a file.
Part Text(std::string text) {
  return {"text", std::move(text), "", ""};
}

TEST_F(FeedbackTest, TextAndPhotoAreStored) {
  const auto token = SignIn();
  // Small enough to sit whole in one database page, so that its bytes can be found there.
  const auto photo = Jpeg(16, 12);
  ASSERT_LT(photo.size(), 3000u);
  // The client sends the photo first, then the text.
  const auto reply = Http().PostMultipart("/api/v1/feedback",
                                          {Photo(photo), Text("Водомат на Ленина не работает")},
                                          {TokenHeader(token)});
  ASSERT_EQ(reply.status, 200) << reply.body;
  const auto textOnly =
      Http().PostMultipart("/api/v1/feedback", {Text("Спасибо за воду!")}, {TokenHeader(token)});
  ASSERT_EQ(textOnly.status, 200) << textOnly.body;

  // The client sends any message that is not empty; spaces alone are a message too.
  const auto spaces = Http().PostMultipart("/api/v1/feedback", {Text("   ")}, {TokenHeader(token)});
  EXPECT_EQ(spaces.status, 200) << spaces.body;

  // The server is still running here, so the fresh rows may be in the journal; DatabaseBytes reads
  // that too.
  const auto stored = DatabaseBytes();
  EXPECT_TRUE(Contains(stored, "Водомат на Ленина не работает"));
  EXPECT_TRUE(Contains(stored, photo)) << "the photo is kept as sent";
  EXPECT_TRUE(Contains(stored, "Спасибо за воду!"));
}

TEST_F(FeedbackTest, BadFormsAreRefused) {
  const auto token = SignIn();
  const auto photo = Jpeg(16, 12);
  // The eight bytes of the PNG signature followed by 100 zero bytes. The zeros come from the
  // string constructor because a literal converted to a string would end at the first one.
  const std::string png = "\x89PNG\r\n\x1a\n" + std::string(100, '\0');
  struct Case {
    const char* name;
    std::vector<Part> parts;
    long status;
  };
  // The byte 0xff cannot occur in UTF-8. The large photo is 10 * 1024 * 1024 + 1 = 10485761 bytes,
  // one over the limit, and is no JPEG either, so a 413 means that its size was judged before its
  // content.
  const std::vector<Case> cases = {
      {"no text part", {Photo(photo)}, 400},
      {"empty text", {Text("")}, 400},
      {"text that is not UTF-8", {Text("\xff\xfe")}, 400},
      {"a PNG as the photo", {Photo(png), Text("hi")}, 400},
      {"a cut-off JPEG", {Photo(photo.substr(0, photo.size() / 2)), Text("hi")}, 400},
      {"an empty photo", {Photo(""), Text("hi")}, 400},
      {"a photo over 10 MiB", {Photo(std::string(10 * 1024 * 1024 + 1, '\xff')), Text("hi")}, 413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = Http().PostMultipart("/api/v1/feedback", c.parts, {TokenHeader(token)});
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_TRUE(Contains(reply.body, "\"error\":")) << reply.body;
  }
  EXPECT_EQ(Http().PostJson("/api/v1/feedback", R"({"text":"hi"})", {TokenHeader(token)}).status,
            400)
      << "feedback is a multipart form";
  // Only the case without a text sent this photo whole, so this shows that the photo was not
  // stored before the form was found incomplete.
  EXPECT_FALSE(Contains(DatabaseBytes(), photo)) << "nothing was stored";
}

// A photo is judged by its header: dimensions beyond what the client sends are refused before
// anything is allocated for them, and one within them is kept as sent without being decoded.
TEST_F(FeedbackTest, PhotoDimensionsAreCheckedFromTheHeaderAlone) {
  const auto token = SignIn();
  const auto small = Jpeg(64, 48, TJFLAG_PROGRESSIVE);
  struct Case {
    int width;
    int height;
    long status;
  };
  const std::vector<Case> cases = {
      {6000, 4000, 200}, {4000, 6000, 200}, {6000, 6000, 200},   {6001, 100, 400},
      {100, 6001, 400},  {8000, 6000, 400}, {20000, 20000, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const auto reply = Http().PostMultipart(
        "/api/v1/feedback", {Photo(WithDimensions(small, c.width, c.height)), Text("photo")},
        {TokenHeader(token)});
    EXPECT_EQ(reply.status, c.status) << reply.body;
  }

  // Bombs sent side by side leave the server's memory where it was.
  const auto before = PeakKilobytes(Server().Pid());
  const auto bomb = WithDimensions(small, 20000, 20000);
  std::vector<std::thread> senders;
  for (int i = 0; i < 4; ++i) {
    senders.emplace_back([&] {
      const auto reply = Http().PostMultipart("/api/v1/feedback", {Photo(bomb), Text("bomb")},
                                              {TokenHeader(token)});
      EXPECT_EQ(reply.status, 400) << reply.body;
    });
  }
  for (auto& sender : senders) sender.join();
  EXPECT_LT(PeakKilobytes(Server().Pid()) - before, 64 * 1024) << "kilobytes more at the peak";
}

class FeedbackLimitsTest : public DevServerTest {
 protected:
  std::vector<std::string> ServerArgs() const override {
    return {"--feedback-per-hour", "3", "--feedback-megabytes", "1"};
  }
};

TEST_F(FeedbackLimitsTest, RateAndRoomAreLimited) {
  const auto first = SignIn("79001230001");
  const auto second = SignIn("79001230002");
  for (int i = 0; i < 3; ++i) {
    const auto reply = Http().PostMultipart(
        "/api/v1/feedback", {Text("message " + std::to_string(i))}, {TokenHeader(first)});
    ASSERT_EQ(reply.status, 200) << reply.body;
  }
  const auto tooOften =
      Http().PostMultipart("/api/v1/feedback", {Text("one more")}, {TokenHeader(first)});
  EXPECT_EQ(tooOften.status, 429) << tooOften.body;
  EXPECT_FALSE(RefusalReason(tooOften.body).empty()) << tooOften.body;
  EXPECT_EQ(tooOften.headers.count("retry-after"), 1u);

  // Another customer has a count of their own, but not room of their own.
  std::string photo;
  for (int side = 128; photo.size() <= 600u * 1024; side += 32) photo = Jpeg(side, side, 0, 100);
  ASSERT_LT(photo.size(), 1000u * 1024) << "one photo must fit in a megabyte, two must not";
  const auto fits = Http().PostMultipart("/api/v1/feedback", {Photo(photo), Text("photo")},
                                         {TokenHeader(second)});
  EXPECT_EQ(fits.status, 200) << fits.body;
  const auto full = Http().PostMultipart("/api/v1/feedback", {Photo(photo), Text("photo")},
                                         {TokenHeader(second)});
  EXPECT_EQ(full.status, 413) << full.body;
  EXPECT_FALSE(RefusalReason(full.body).empty()) << full.body;
  const auto text =
      Http().PostMultipart("/api/v1/feedback", {Text("words still fit")}, {TokenHeader(second)});
  EXPECT_EQ(text.status, 200) << text.body;
}

}  // namespace
}  // namespace rorizar::devserver_test
