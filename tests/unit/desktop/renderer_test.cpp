#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/desktop/picture_surfaces.hpp"
#include "platform/desktop/scene_renderer.hpp"
#include "platform/desktop/vector_icons.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/fade_group.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/recycling_list.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/toggle.hpp"
#include "tests/unit/desktop/desktop_fixture.hpp"

namespace rorizar {
namespace {

using desktop_test::OneScreen;
using desktop_test::WithFiles;
using fakes::ClientHarness;

// 0xAARRGGBB as the renderer's surface holds it (premultiplied; everything here is opaque).
constexpr std::uint32_t Opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // For example, (41, 209, 36) becomes 0xFF29D124.
  return 0xFF000000u | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

// Shift 16 picks red, 8 green and 0 blue. The result is signed, so the tests can add and subtract
// margins without wrapping round.
int Channel(std::uint32_t p, int shift) {
  return static_cast<int>((p >> shift) & 0xFF);
}

// A pixel at layout point (x, y), y upward as the layout has it, at scale 1.
std::uint32_t At(const SceneRenderer& r, float x, float y) {
  // At scale 1 the layout point (50, 30) is column 50, row 814; at scale 2 it is column 100, row
  // 1628. The cast drops fractions, so x 34.5 reads column 34 at scale 1.
  return r.PixelAt(static_cast<int>(x * r.Scale()), static_cast<int>((844 - y) * r.Scale()));
}

// One box near the bottom and one near the top in different colours, so a picture drawn upside
// down would swap them. The third point is right of both boxes, which end at x 110.
TEST(Renderer, DrawsFillsInLayoutPlaceWithYUpward) {
  ClientHarness client(WithFiles(OneScreen(R"([
      {"name": "Low", "rect": [10, 10, 100, 50], "components": [{"type": "Image", "color": [41, 209, 36]}]},
      {"name": "High", "rect": [10, 700, 100, 50], "components": [{"type": "Image", "color": [0, 33, 74]}]}])")));
  SceneRenderer r(1);
  ASSERT_TRUE(r.Render(*client.scene));
  EXPECT_EQ(At(r, 50, 30), Opaque(41, 209, 36));
  EXPECT_EQ(At(r, 50, 720), Opaque(0, 33, 74));
  EXPECT_EQ(At(r, 200, 30), Opaque(255, 255, 255));
  // Bottom-left of the surface is the layout's origin.
  EXPECT_EQ(r.PixelAt(15, 843 - 15), Opaque(41, 209, 36));
}

TEST(Renderer, UnchangedFrameIsNotDrawnAgainButAnyVisibleChangeIs) {
  ClientHarness client(WithFiles(OneScreen(R"([
      {"name": "Box", "rect": [10, 10, 100, 50], "components": [{"type": "Image", "color": [41, 209, 36]}]},
      {"name": "Text", "rect": [10, 100, 300, 40], "components": [{"type": "Label", "text": "один"}]}])")));
  SceneRenderer r(1);
  EXPECT_TRUE(r.Render(*client.scene));
  // Nothing changed since the last call, so the earlier picture stays on the surface and only the
  // skip counter moves.
  EXPECT_FALSE(r.Render(*client.scene));
  EXPECT_FALSE(r.Render(*client.scene));
  EXPECT_EQ(r.FramesDrawn(), 1u);
  EXPECT_EQ(r.FramesSkipped(), 2u);

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // The changes pile up on one scene in this order. Deactivating the box comes last because later
  // changes to a hidden box would not be visible.
  const std::vector<Change> changes = {
      {"label text", [&] { client.Get<Label>("S/Text")->text = "два"; }},
      {"label colour", [&] { client.Get<Label>("S/Text")->color = Color::Rgba(200, 0, 0); }},
      {"image colour", [&] { client.Get<Image>("S/Box")->color = Color::Rgba(1, 2, 3); }},
      {"position",
       [&] {
         client.Find("S/Box")->SetLocalPosition({20, 10});
       }},
      {"size",
       [&] {
         client.Find("S/Box")->SetSize({90, 50});
       }},
      {"activation", [&] { client.Find("S/Box")->SetActive(false); }},
  };
  for (const Change& c : changes) {
    c.apply();
    EXPECT_TRUE(r.Render(*client.scene)) << c.what;
    // The second call proves that the change was taken in: a comparison against stale data would
    // draw again every time.
    EXPECT_FALSE(r.Render(*client.scene)) << c.what;
  }
  // Nothing in the scene differs here, so the redraw comes from the call alone.
  r.Invalidate();
  EXPECT_TRUE(r.Render(*client.scene));
}

TEST(Renderer, AFrameDrawnOnlyWhereItChangedMatchesOneDrawnInFull) {
  ClientHarness client(WithFiles(OneScreen(R"([
      {"name": "Back", "rect": [0, 0, 390, 300], "components": [{"type": "Image", "color": [200, 220, 240]}]},
      {"name": "Box", "rect": [10, 10, 100, 50], "components": [{"type": "Image", "color": [41, 209, 36]}]},
      {"name": "Over", "rect": [60, 30, 100, 50], "components": [{"type": "Image", "color": [0, 33, 74, 128]}]},
      {"name": "Text", "rect": [10, 100, 300, 40], "components": [{"type": "Label", "text": "один"}]},
      {"name": "Far", "rect": [10, 700, 200, 60], "components": [{"type": "Label", "text": "наверху"}]}])")));
  struct Change {
    const char* what;
    std::function<void()> apply;
    bool inPart;  // whether only a part of the frame needs drawing
  };
  const std::vector<Change> changes = {
      // Moved under a half-transparent box that stays: both must be drawn again there.
      {"a box moves under another",
       [&] {
         client.Find("S/Box")->SetLocalPosition({40, 20});
       },
       true},
      {"a text changes", [&] { client.Get<Label>("S/Text")->text = "два"; }, true},
      {"a box goes", [&] { client.Find("S/Box")->SetActive(false); }, true},
      {"a box comes back", [&] { client.Find("S/Box")->SetActive(true); }, true},
      {"the background changes", [&] { client.Get<Image>("S/Back")->color = Color::Rgba(9, 9, 9); },
       true},
  };
  SceneRenderer r(1);
  ASSERT_TRUE(r.Render(*client.scene));
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const std::uint64_t before = r.FramesDrawnInPart();
    c.apply();
    ASSERT_TRUE(r.Render(*client.scene));
    EXPECT_EQ(r.FramesDrawnInPart(), before + (c.inPart ? 1 : 0));
    SceneRenderer full(1);
    ASSERT_TRUE(full.Render(*client.scene));
    std::size_t differing = 0;
    for (int y = 0; y < r.PixelHeight(); ++y) {
      for (int x = 0; x < r.PixelWidth(); ++x) differing += r.PixelAt(x, y) != full.PixelAt(x, y);
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(r.CutTexts(), full.CutTexts());
  }
}

// The first black square sits under both groups, the second under the outer one alone, so their
// opacities are 0.5 × 0.5 = 0.25 and 0.5. The expected red is 255 × 0.75 = 191.25 and 255 × 0.5 =
// 127.5; the margin of 2 takes up rounding.
TEST(Renderer, FadeGroupsMultiplyTheirSubtreeOpacity) {
  ClientHarness client(WithFiles(OneScreen(R"([
      {"name": "Outer", "rect": [0, 0, 390, 400], "components": [{"type": "FadeGroup", "alpha": 0.5}],
       "children": [
         {"name": "Inner", "rect": [0, 0, 200, 200], "components": [{"type": "FadeGroup", "alpha": 0.5}],
          "children": [{"name": "Black", "rect": [0, 0, 100, 100], "components": [{"type": "Image", "color": [0, 0, 0]}]}]},
         {"name": "Half", "rect": [250, 0, 100, 100], "components": [{"type": "Image", "color": [0, 0, 0]}]}]}])")));
  SceneRenderer r(1);
  r.Render(*client.scene);
  // Black at 0.25 over white gives 191; at 0.5, 127 or 128.
  EXPECT_NEAR(Channel(At(r, 50, 50), 16), 191, 2);
  EXPECT_NEAR(Channel(At(r, 300, 50), 16), 128, 2);
  // Zero on the outer group hides both squares, although the inner group still has 0.5 of its own.
  client.Get<FadeGroup>("S/Outer")->alpha = 0;
  r.Render(*client.scene);
  EXPECT_EQ(At(r, 50, 50), Opaque(255, 255, 255));
  EXPECT_EQ(At(r, 300, 50), Opaque(255, 255, 255));
}

TEST(Renderer, DisabledCanvasHidesItsScreenAndOverlaysDrawAbove) {
  ClientHarness client(WithFiles(
      OneScreen(R"([
      {"name": "Box", "rect": [0, 0, 390, 844], "components": [{"type": "Image", "color": [41, 209, 36]}]}])",
                R"({"name": "Top", "rect": [0, 0, 390, 844], "components": [{"type": "Canvas"}],
      "children": [{"name": "Dot", "rect": [0, 0, 50, 50], "components": [{"type": "Image", "color": [0, 33, 74]}]}]})")));
  SceneRenderer r(1);
  r.Render(*client.scene);
  // Both the box and the dot cover this point, so the colour tells which was drawn later.
  EXPECT_EQ(At(r, 25, 25), Opaque(0, 33, 74));
  EXPECT_EQ(At(r, 200, 400), Opaque(41, 209, 36));
  // The dot hangs under a canvas of its own, so switching this one off takes away the box and the
  // white ground but not the dot.
  client.Get<Canvas>("S")->enabled = false;
  r.Render(*client.scene);
  EXPECT_EQ(At(r, 200, 400), Opaque(244, 247, 250)) << "the background where no screen draws";
  EXPECT_EQ(At(r, 25, 25), Opaque(0, 33, 74));
}

TEST(Renderer, RoundedCornersLeaveTheCornerToWhatIsBehind) {
  ClientHarness client(WithFiles(OneScreen(R"([
      {"name": "Card", "rect": [100, 100, 100, 100], "components": [{"type": "Image", "color": [0, 0, 0], "cornerRadius": 30}]}])")));
  SceneRenderer r(1);
  r.Render(*client.scene);
  // The corner's arc is centred on (130, 130). This point is about 41 units from it, more than the
  // radius of 30, so it lies outside the card. At x 150 the lower edge is straight, and the card
  // is filled right down to it.
  EXPECT_EQ(At(r, 101, 101), Opaque(255, 255, 255));
  EXPECT_EQ(At(r, 150, 101), Opaque(0, 0, 0));
  EXPECT_EQ(At(r, 150, 150), Opaque(0, 0, 0));
}

// The box was drawn 26 units wide inside a 30-unit toggle, so the white backing the layout gives
// the toggle showed beside its outline. The box now covers the toggle's square, backing and all.
TEST(Renderer, AToggleBoxCoversItsBacking) {
  ClientHarness client(WithFiles(OneScreen(R"([
      {"name": "Ground", "rect": [0, 0, 390, 844], "components": [{"type": "Image", "color": [0, 33, 74]}]},
      {"name": "Box", "rect": [100, 100, 30, 30], "components": [{"type": "Image", "color": [255, 255, 255], "cornerRadius": 6}, {"type": "Toggle", "isOn": false}]}])")));
  SceneRenderer r(2);
  r.Render(*client.scene);
  const std::uint32_t outline = Opaque(176, 186, 200);
  // The outline runs along the backing's own edges, right and top.
  EXPECT_EQ(At(r, 129.6f, 115), outline);
  EXPECT_EQ(At(r, 115, 129.6f), outline);
  EXPECT_EQ(At(r, 115, 115), Opaque(255, 255, 255));
  // And nothing of the backing shows outside it.
  EXPECT_EQ(At(r, 131, 115), Opaque(0, 33, 74));
}

// The row runs from layout y 50 to 350, the list from 100 to 200. The points at 80 and 220 are
// inside the row, so without the clip they would be black.
TEST(Renderer, ListsClipTheirRows) {
  ClientHarness client(WithFiles(OneScreen(R"([
      {"name": "List", "rect": [0, 100, 390, 100], "components": [{"type": "RecyclingList"}],
       "children": [{"name": "Tall", "rect": [0, -50, 390, 300], "components": [{"type": "Image", "color": [0, 0, 0]}]}]}])")));
  SceneRenderer r(1);
  r.Render(*client.scene);
  EXPECT_EQ(At(r, 100, 150), Opaque(0, 0, 0));
  EXPECT_EQ(At(r, 100, 80), Opaque(255, 255, 255)) << "below the list";
  EXPECT_EQ(At(r, 100, 220), Opaque(255, 255, 255)) << "above the list";
}

TEST(Renderer, PicturesAreDrawnTopRowUpAndTinted) {
  ClientHarness client(WithFiles(OneScreen(R"([
      {"name": "Pic", "rect": [0, 0, 100, 100], "components": [{"type": "Image"}]}])")));
  // Two rows: the bottom row (row 0) red, the top row blue.
  auto picture = std::make_shared<Picture>(1, 2);
  // Stretched over 100 units, each of the two rows covers 50, so y 10 falls in row 0 and y 90 in
  // row 1.
  picture->SetPixel(0, 0, 0xFFFF0000u);
  picture->SetPixel(0, 1, 0xFF0000FFu);
  auto* image = client.Get<Image>("S/Pic");
  image->picture = picture;
  SceneRenderer r(1);
  r.Render(*client.scene);
  EXPECT_EQ(At(r, 50, 10), Opaque(255, 0, 0));
  EXPECT_EQ(At(r, 50, 90), Opaque(0, 0, 255));
  // The tint multiplies channel by channel: red 255 × 128 / 255 = 128.
  image->color = Color::Rgba(128, 255, 255);
  ASSERT_TRUE(r.Render(*client.scene));
  EXPECT_NEAR(Channel(At(r, 50, 10), 16), 128, 1);
  // A new picture at the same place is drawn anew, not taken from the cache.
  auto other = std::make_shared<Picture>(1, 1, 0xFF00FF00u);
  image->picture = other;
  image->color = Color::Rgba(255, 255, 255);
  // The image has already moved on to the other picture, so the test gives up its own hold on the
  // first one here. The renderer must cope with a picture it drew earlier being released by its
  // users.
  picture.reset();
  ASSERT_TRUE(r.Render(*client.scene));
  EXPECT_EQ(At(r, 50, 50), Opaque(0, 255, 0));
}

// A photo in a square preview keeps its proportions, centred, instead of being stretched.
TEST(Renderer, APictureThatKeepsItsAspectIsFittedAndCentred) {
  ClientHarness client(WithFiles(OneScreen(R"([
      {"name": "Wide", "rect": [0, 0, 100, 100],
       "components": [{"type": "Image", "keepAspect": true}]},
      {"name": "Tall", "rect": [200, 0, 100, 100],
       "components": [{"type": "Image", "keepAspect": true}]}])")));
  client.Get<Image>("S/Wide")->picture = std::make_shared<Picture>(200, 100, 0xFFFF0000u);
  client.Get<Image>("S/Tall")->picture = std::make_shared<Picture>(50, 100, 0xFF0000FFu);
  SceneRenderer r(1);
  r.Render(*client.scene);
  // 100 x 50 in the middle of the first square: the bands above and below are left alone.
  EXPECT_EQ(At(r, 50, 50), Opaque(255, 0, 0));
  EXPECT_EQ(At(r, 2, 27), Opaque(255, 0, 0));
  EXPECT_NE(At(r, 50, 10), Opaque(255, 0, 0));
  EXPECT_NE(At(r, 50, 90), Opaque(255, 0, 0));
  // 50 x 100 in the middle of the second.
  EXPECT_EQ(At(r, 250, 50), Opaque(0, 0, 255));
  EXPECT_NE(At(r, 210, 50), Opaque(0, 0, 255));
  EXPECT_NE(At(r, 290, 50), Opaque(0, 0, 255));
}

// No unknown glyphs would also be reported if no text were drawn at all, so the ink count is
// needed beside it. The searched band is the label's own rectangle, surface rows 384 to 443.
TEST(Renderer, TextIsDrawnInCyrillicWithoutMissingGlyphs) {
  ClientHarness client(WithFiles(OneScreen(R"([
      {"name": "Text", "rect": [10, 400, 370, 60], "components": [{"type": "Label", "text": "Съешь же ещё этих мягких французских булок", "fontSize": 20}]}])")));
  SceneRenderer r(1);
  r.Render(*client.scene);
  EXPECT_EQ(r.UnknownGlyphs(), 0u);
  int ink = 0;
  for (int x = 10; x < 380; ++x) {
    for (int y = 844 - 460; y < 844 - 400; ++y) {
      if (r.PixelAt(x, y) != Opaque(255, 255, 255)) ++ink;
    }
  }
  EXPECT_GT(ink, 300);
}

// Counts surface rows rather than pixels, because both variants hold the same letters and so have
// similar ink. Rows are scanned over the full screen width, so an unwrapped line that runs past
// the label's 150 units is still one line's worth of rows.
TEST(Renderer, WrappedLongTextUsesMoreLinesThanItsRectangleWidthAllows) {
  // The same text, wrapped and not: wrapping puts ink on more rows.
  auto rowsWithInk = [](bool wrap) {
    ClientHarness client(WithFiles(OneScreen(std::string(R"([
      {"name": "Text", "rect": [10, 300, 150, 300], "components": [{"type": "Label", "text": "один два три четыре пять шесть", "wrap": )") +
                                             (wrap ? "true" : "false") + "}]}]")));
    SceneRenderer r(1);
    r.Render(*client.scene);
    int rows = 0;
    for (int y = 844 - 600; y < 844 - 300; ++y) {
      for (int x = 0; x < 390; ++x) {
        if (r.PixelAt(x, y) != Opaque(255, 255, 255)) {
          ++rows;
          // One inked pixel settles the row; going on would count it once per pixel.
          break;
        }
      }
    }
    return rows;
  };
  EXPECT_GT(rowsWithInk(true), 2 * rowsWithInk(false));
}

// The first and last rows with ink in the layout band [bottom, top), as surface rows.
struct InkBand {
  // Stays at -1 when the band holds no ink.
  int first = -1;
  int last = -1;
};
// Surface rows grow downward, so first is the upper edge of the ink. For the band 250 to 550 the
// scan covers rows 294 to 593.
InkBand InkRows(const SceneRenderer& r, int bottom, int top) {
  int first = -1;
  int last = -1;
  for (int y = 844 - top; y < 844 - bottom; ++y) {
    for (int x = 0; x < 390; ++x) {
      if (r.PixelAt(x, y) != Opaque(255, 255, 255)) {
        if (first < 0) first = y;
        // Overwritten by each row with ink, so it ends up as the lowest one.
        last = y;
        break;
      }
    }
  }
  return InkBand{first, last};
}

TEST(Renderer, LabelsSitWhereTheirVerticalAlignmentSaysAndStayInsideTheirRectangle) {
  auto rows = [](const char* valign, const char* text) {
    ClientHarness client(WithFiles(OneScreen(std::string(R"([
      {"name": "Text", "rect": [10, 300, 370, 200], "components": [{"type": "Label", "fontSize": 20, "text": ")") +
                                             text + R"(", "valign": ")" + valign + R"("}]}])")));
    SceneRenderer r(1);
    r.Render(*client.scene);
    // The label spans 300 to 500; looking 50 units further on both sides lets text that spills
    // over the edge be seen.
    return InkRows(r, 250, 550);
  };
  const auto top = rows("Top", "Вода");
  const auto middle = rows("Middle", "Вода");
  const auto bottom = rows("Bottom", "Вода");
  // The rectangle covers rows 344 to 543. Text at the top must start above row 354, centred text
  // must have its middle within 8 rows of 444, and text at the bottom must end below row 534.
  EXPECT_LT(top.first, 844 - 500 + 10);
  EXPECT_NEAR((middle.first + middle.last) / 2.0, 844 - 400, 8);
  EXPECT_GT(bottom.last, 844 - 300 - 10);
  EXPECT_LE(bottom.last, 844 - 300);
  // Far more text than the rectangle holds: the lines that do not fit are cut, not spilled.
  std::string lots;
  // Sixty words at size 20 need far more room than one line of 370 units.
  for (int i = 0; i < 60; ++i) lots += "вода ";
  const auto cut = rows("Top", lots.c_str());
  EXPECT_GE(cut.first, 844 - 500);
  EXPECT_LE(cut.last, 844 - 300);
}

// Layouts are kept between frames by what lays them out; a label's height decides where it is cut,
// so two labels that differ only in height must not share one.
TEST(Renderer, LabelsThatDifferOnlyInHeightAreEachCutByTheirOwn) {
  const std::string text = "один два три четыре пять шесть семь восемь девять десять";
  struct Case {
    const char* first;
    const char* second;
  };
  for (const Case& c : {Case{"20", "300"}, Case{"300", "20"}}) {
    SCOPED_TRACE(std::string("heights ") + c.first + " then " + c.second);
    ClientHarness client(WithFiles(OneScreen(
        std::string(R"([
      {"name": "A", "rect": [10, 500, 150, )") +
        c.first + R"(], "components": [{"type": "Label", "text": ")" + text + R"("}]},
      {"name": "B", "rect": [200, 100, 150, )" +
        c.second + R"(], "components": [{"type": "Label", "text": ")" + text + R"("}]}])")));
    SceneRenderer r(1);
    r.Render(*client.scene);
    EXPECT_EQ(r.CutTexts(), std::vector<std::string>{text});
  }
}

// A line is as wide as the font's own advances make it at any size, as in the browser: glyphs
// moved to whole pixels would add up to several pixels over a line and break it elsewhere.
TEST(Renderer, ALineIsAsWideAsTheFontsAdvancesAtEveryScale) {
  for (const char* text : {"Код отправлен на номер", "I agree to receive e-mails", "Birth date"}) {
    SCOPED_TRACE(text);
    ClientHarness client(WithFiles(OneScreen(std::string(R"([
      {"name": "T", "rect": [10, 400, 370, 40], "components": [{"type": "Label", "fontSize": 17, "wrap": false, "text": ")") +
                                             text + R"("}]}])")));
    SceneRenderer small(1);
    SceneRenderer large(10);
    small.Render(*client.scene);
    large.Render(*client.scene);
    const auto a = small.TextBoxes();
    const auto b = large.TextBoxes();
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].lines, std::vector<std::string>{text});
    // The small one's extents are rounded out to a whole pixel.
    EXPECT_NEAR(a[0].width * 10.0, b[0].width, 10.0);
  }
}

// PixelAt takes surface pixels, so the layout point (20, 20) has to be doubled by hand into column
// 40, row 1648. The second point is 10 units right of the box, which ends at x 110.
TEST(Renderer, TwiceTheScaleDrawsTheSameLayoutAtTwiceThePixels) {
  ClientHarness client(WithFiles(OneScreen(R"([
      {"name": "Box", "rect": [10, 10, 100, 50], "components": [{"type": "Image", "color": [41, 209, 36]}]}])")));
  SceneRenderer r(2);
  r.Render(*client.scene);
  EXPECT_EQ(r.PixelWidth(), 780);
  EXPECT_EQ(r.PixelHeight(), 1688);
  EXPECT_EQ(r.PixelAt(20 * 2, 1688 - 20 * 2), Opaque(41, 209, 36));
  EXPECT_EQ(r.PixelAt(120 * 2, 1688 - 20 * 2), Opaque(255, 255, 255));
}

// The looks that tell a person what an element will do: a field's box, its caret only while it
// has the keyboard, its disabled fill; a toggle's state; a button held down.
TEST(Renderer, FieldsTogglesAndHeldButtonsShowTheirState) {
  // One scene and one renderer serve all the states, so the steps build on each other: the field
  // stays disabled once it has been switched off, and the button is looked at last.
  ClientHarness client(WithFiles(OneScreen(R"([
      {"name": "Field", "rect": [20, 600, 350, 56], "components": [{"type": "TextInput"}]},
      {"name": "Check", "rect": [20, 500, 100, 26], "components": [{"type": "Toggle"}]},
      {"name": "Go", "rect": [20, 400, 200, 50], "components": [{"type": "Image", "color": [41, 209, 36]}, {"type": "Button"}]}])")));
  SceneRenderer r(1);
  auto* field = client.Get<TextInput>("S/Field");
  // Inside the box, left of where text starts; where the caret stands; on the box's border.
  const auto box = [&] { return At(r, 24, 628); };
  const auto caret = [&] { return At(r, 34.5f, 628); };
  // These helpers read the surface when called, so they show the most recent Render. The border
  // point lies in the field's lowest row of pixels: 844 - 600.5 = 243.5, cut to 243.
  const auto border = [&] { return At(r, 195, 600.5f); };

  r.Render(*client.scene);
  EXPECT_EQ(box(), Opaque(255, 255, 255));
  EXPECT_EQ(caret(), Opaque(255, 255, 255)) << "no caret without the keyboard";
  // Kept because the focused outline is judged by its difference from this colour, not by a fixed
  // value.
  const std::uint32_t idleBorder = border();
  EXPECT_NE(idleBorder, Opaque(255, 255, 255)) << "the box has a border";

  UiState focused;
  focused.focused = field;
  r.Render(*client.scene, focused);
  // On white or grey the two channels are equal, so green leading red by more than 80 means a
  // caret was drawn.
  EXPECT_GT(Channel(caret(), 8), Channel(caret(), 16) + 80) << "a green caret";
  EXPECT_NE(border(), idleBorder) << "the focused box is outlined";

  field->interactable = false;
  // Rendered without the focus state again, so the fill is that of a disabled field without the
  // keyboard.
  r.Render(*client.scene);
  EXPECT_EQ(box(), Opaque(236, 239, 243)) << "a disabled field is greyed";

  // The toggle's box is 26 square at its left; its upper middle stays clear of the check mark.
  const auto toggle = [&] { return At(r, 33, 522); };
  r.Render(*client.scene);
  // The box spans x 20 to 46 and y 500 to 526, so (33, 522) is in its middle column, 4 units below
  // the top edge.
  EXPECT_EQ(toggle(), Opaque(255, 255, 255));
  client.Get<Toggle>("S/Check")->SetIsOn(true);
  r.Render(*client.scene);
  EXPECT_EQ(toggle(), Opaque(41, 209, 36));

  const std::uint32_t up = At(r, 120, 425);
  EXPECT_EQ(up, Opaque(41, 209, 36));
  UiState held;
  // Takes the scene node rather than its Button component. As with focus, the state is passed to a
  // single Render and changes nothing in the scene.
  held.pressed = client.Find("S/Go");
  r.Render(*client.scene, held);
  // Green must fall from 209 to below 189, enough to be a visible change and not rounding.
  EXPECT_LT(Channel(At(r, 120, 425), 8), Channel(up, 8) - 20) << "a held button darkens";
}

// A button that takes no tap ("Получить СМС" while its countdown runs) must not look like one
// that does: it and everything on it are drawn dimmed, and turning it back on redraws it whole.
TEST(Renderer, ButtonsThatTakeNoTapAreDrawnDimmedWithWhatIsOnThem) {
  // The two buttons share one colour and differ in taking taps, so a difference between them comes
  // from that. The mark covers x 10 to 30 and y 100 to 120, clear of the point (80, 120) used for
  // the button itself.
  ClientHarness client(WithFiles(OneScreen(R"([
      {"name": "On", "rect": [10, 10, 100, 50], "components": [{"type": "Image", "color": [41, 209, 36]},
        {"type": "Button"}]},
      {"name": "Off", "rect": [10, 100, 100, 50], "components": [{"type": "Image", "color": [41, 209, 36]},
        {"type": "Button", "interactable": false}],
        "children": [{"name": "Mark", "rect": [0, 0, 20, 20], "components": [{"type": "Image", "color": [0, 33, 74]}]}]}])")));
  SceneRenderer r(1);
  ASSERT_TRUE(r.Render(*client.scene));
  EXPECT_EQ(At(r, 80, 30), Opaque(41, 209, 36));
  const std::uint32_t dimmed = At(r, 80, 120);
  EXPECT_NE(dimmed, Opaque(41, 209, 36)) << "a button that takes no tap is drawn in full colour";
  // Blended with the white behind it: every channel lighter than the full colour.
  EXPECT_GT(Channel(dimmed, 16), 41 + 60);
  // Green is left out: it starts at 209, so it can rise by 46 at most and could not pass the same
  // margin. For red to go from 41 to above 101 over white, the opacity must be below about 0.72.
  EXPECT_GT(Channel(dimmed, 0), 36 + 60);
  const std::uint32_t mark = At(r, 15, 105);
  EXPECT_GT(Channel(mark, 16), 0 + 60) << "what sits on the button is not dimmed with it";

  // Checks both the return value and the pixels below: being able to take taps has to count as a
  // visible change, or the dimmed frame would be kept.
  client.Get<Button>("S/Off")->interactable = true;
  ASSERT_TRUE(r.Render(*client.scene)) << "enabling the button did not redraw it";
  EXPECT_EQ(At(r, 80, 120), Opaque(41, 209, 36));
  EXPECT_EQ(At(r, 15, 105), Opaque(0, 33, 74));
}

// The icon gets a rectangle of 64 by 48 at (16, 8) on a larger surface. It should use the largest
// centred square: side 48, with 8 units left free on both sides, so x starts at 16 + 8 = 24. The
// margin round it catches strokes that stick out.
TEST(Icons, EveryIconPutsInkInsideItsSquareOnly) {
  for (std::string_view name : IconNames()) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 96, 64);
    cairo_t* cr = cairo_create(s);
    ASSERT_TRUE(DrawIcon(cr, name, Rect{16, 8, 64, 48}, Color::Rgba(0, 0, 0)));
    cairo_destroy(cr);
    // Cairo may hold back drawing, so the surface has to be flushed before its memory is read
    // directly.
    cairo_surface_flush(s);
    const auto* data = cairo_image_surface_get_data(s);
    // Rows can be padded, so they are stepped over in bytes by the stride and only then read as
    // 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(s);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 96; ++x) {
        const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
        // The icon is black and a new surface is transparent black, so colour cannot tell them
        // apart; alpha can, and it also catches faint smoothed edges.
        if ((p >> 24) == 0) continue;
        // The square is 48 wide, centred: x 24..72, y 8..56.
        (x >= 24 && x < 72 && y >= 8 && y < 56 ? inside : outside)++;
      }
    }
    cairo_surface_destroy(s);
    EXPECT_GT(inside, 40) << name;
    EXPECT_EQ(outside, 0) << name;
  }
  // An unknown name must be reported by the return value, which callers can use to notice a
  // misspelt icon.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_t* cr = cairo_create(s);
  EXPECT_FALSE(DrawIcon(cr, "no-such-icon", Rect{0, 0, 8, 8}, Color{}));
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

// Converted pictures are premultiplied and tinted the same whichever way the conversion goes:
// untinted pictures take a quicker path than tinted ones, and wholly opaque ones lose their alpha.
TEST(PictureSurfacesConversion, PremultipliesTintsAndDropsAlphaOnlyWhenNothingShowsThrough) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> pixels;  // a 2 × 1 picture
    Color tint;
    cairo_format_t format;
    std::uint32_t left;
    std::uint32_t right;
  };
  const Color white = Color::Rgba(255, 255, 255);
  const std::vector<Case> cases = {
      {"opaque, untinted",
       {0xFF102030u, 0xFFFFFFFFu},
       white,
       CAIRO_FORMAT_RGB24,
       0xFF102030u,
       0xFFFFFFFFu},
      {"see-through, untinted",
       {0x80FF0000u, 0x40102030u},
       white,
       CAIRO_FORMAT_ARGB32,
       0x80800000u,
       0x4004080Cu},
      {"one transparent pixel keeps alpha",
       {0xFF102030u, 0x00FFFFFFu},
       white,
       CAIRO_FORMAT_ARGB32,
       0xFF102030u,
       0u},
      {"tinted",
       {0xFFFFFFFFu, 0xFF808080u},
       Color::Rgba(255, 0, 0),
       CAIRO_FORMAT_RGB24,
       0xFFFF0000u,
       0xFF800000u},
      {"tinted see-through",
       {0xFFFFFFFFu, 0x80FFFFFFu},
       Color::Rgba(255, 0, 0, 128),
       CAIRO_FORMAT_ARGB32,
       0x80800000u,
       0x40400000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture picture(2, 1);
    picture.Pixels() = c.pixels;
    cairo_surface_t* s = PictureSurfaces::Convert(picture, c.tint);
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_format(s), c.format);
    const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
    EXPECT_EQ(row[0], c.left);
    EXPECT_EQ(row[1], c.right);
    cairo_surface_destroy(s);
  }
}

// The drawn copies of pictures are memory too: past their budget the least recently drawn go,
// never one the frame itself drew.
TEST(PictureSurfacesBudget, TheLeastRecentlyDrawnGoPastTheBudget) {
  constexpr std::size_t kSurface = 100 * 100 * 4;
  PictureSurfaces surfaces(3 * kSurface);
  std::vector<std::shared_ptr<const Picture>> pictures;
  for (int i = 0; i < 6; ++i)
    pictures.push_back(std::make_shared<const Picture>(100, 100, 0xff000000u + i));
  for (const auto& picture : pictures) {
    ASSERT_NE(surfaces.Get(picture, Color::Rgba(255, 255, 255), 100, 100), nullptr);
    surfaces.EndFrame();
    EXPECT_LE(surfaces.Bytes(), 3 * kSurface);
  }
  EXPECT_EQ(surfaces.Size(), 3u);
  // One frame drawing five at once keeps all five until it has ended.
  for (int i = 0; i < 5; ++i) surfaces.Get(pictures[i], Color::Rgba(255, 255, 255), 100, 100);
  EXPECT_EQ(surfaces.Bytes(), 6 * kSurface) << "three kept and three made this frame";
  surfaces.EndFrame();
  EXPECT_EQ(surfaces.Size(), 5u) << "what the frame drew stays";
  EXPECT_EQ(surfaces.Bytes(), 5 * kSurface);
}

}  // namespace
}  // namespace rorizar
