/*
 * Sends feedback forms and then searches the raw database bytes to see what was kept and what was
 * not. The photo is a real JPEG made in memory, because the server is expected to refuse a broken
 * one. The helpers build form parts, which PostMultipart sends in the given order.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "backend/json.hpp"
#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

using FeedbackTest = DevServerTest;

std::string Jpeg(int width, int height) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  // The bytes wrap at 256 and give the picture a pattern instead of one flat colour. A 16 by 12
  // picture has 16 * 12 * 3 = 576 of them.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 7);
  tjhandle handle = tjInitCompress();
  // A null buffer makes the library allocate the output itself, which is why it must be released
  // with tjFree. The pitch of 0 in the call means rows without padding.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, 90, 0);
  std::string bytes(reinterpret_cast<char*>(out), size);
  tjFree(out);
  tjDestroy(handle);
  return bytes;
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

}  // namespace
}  // namespace rorizar::devserver_test
