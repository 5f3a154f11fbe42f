#include "machines/marker_group.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/customer_texts.hpp"
#include "platform/ui/map_projection.hpp"

namespace rorizar {

namespace {

// A group's centre can drift up to a fifth of the distance towards a marker it left out.
constexpr float kFootprintShare = 0.8f;

Language LanguageOf(bool english) {
  return english ? Language::English : Language::Russian;
}

// Which form of the noun follows a number, by the Russian rule: one form after 1 (but not 11),
// another after 2 to 4 (but not 12 to 14), a third after everything else. English tells one
// from the rest within the same forms.
TextId MachinesCountForm(std::size_t count) {
  const std::size_t lastTwo = count % 100;
  const std::size_t last = count % 10;
  if (lastTwo >= 11 && lastTwo <= 14) return TextId::MachinesCount;
  if (last == 1) return TextId::MachinesCountOne;
  if (last >= 2 && last <= 4) return TextId::MachinesCountFew;
  return TextId::MachinesCount;
}

}  // namespace

float MarkerFootprint(float distance) {
  if (!(distance > 0) || !std::isfinite(distance)) return 0;
  return distance * static_cast<float>(MapView::kTileUnits) * kFootprintShare;
}

std::string GroupDataText(std::size_t count, bool english) {
  const TextId form = english && count != 1 ? TextId::MachinesCount : MachinesCountForm(count);
  return Text(form, LanguageOf(english), {std::to_string(count)});
}

std::string GroupLabelText(std::size_t count, bool english) {
  return Text(TextId::MachinesInGroup, LanguageOf(english), {std::to_string(count)});
}

MarkerGroup::MarkerGroup(MapView& map, std::int32_t level, std::shared_ptr<Texture> texture,
                         bool inEnglish)
    : zoom(level), english(inEnglish) {
  instance = map.markers().Create(0, 0, std::move(texture), "");
  instance->SetAlign(MarkerAlign::Center);
  instance->SetZoomRange(
      MarkerZoomRange{static_cast<float>(zoom), static_cast<float>(zoom), 1, 20});
}

void MarkerGroup::Add(std::shared_ptr<MapMarker> marker) {
  const Vec2 position = marker->position();
  markers.push_back(std::move(marker));
  // Summing in join order gives the same float sum as adding every member up afresh.
  sumX_ += position.x;
  sumY_ += position.y;
  const auto count = static_cast<float>(markers.size());
  center = Vec2{sumX_ / count, sumY_ / count};
  // Projected from the mean itself: averaging the members' tile rows would give another place, as
  // the projection is not linear in latitude.
  const TileCoordinates tile = ProjectToTile(center.x, center.y, zoom);
  tilePositionX = tile.x;
  tilePositionY = tile.y;
  Place();
}

// Replaces any earlier members. The centre and tile position are taken as given, while the sums
// are rebuilt so that a later Add continues from the right totals.
void MarkerGroup::Adopt(std::vector<std::shared_ptr<MapMarker>> members, Vec2 centre, double tileX,
                        double tileY) {
  markers = std::move(members);
  sumX_ = 0;
  sumY_ = 0;
  for (const auto& m : markers) {
    sumX_ += m->position().x;
    sumY_ += m->position().y;
  }
  center = centre;
  tilePositionX = tileX;
  tilePositionY = tileY;
  Place();
}

void MarkerGroup::Place() {
  instance->SetPosition(center);
  instance->label = GroupLabelText(markers.size(), english);
}

namespace {

// Mixes by the sheet pixel's alpha: at 0.25, a channel of 0.2 under 1.0 becomes 0.4. Opacity only
// moves toward 1, so digits also show on transparent parts of the image.
PixelColor Blend(const PixelColor& under, const PixelColor& sheet) {
  const float t = std::clamp(sheet.a, 0.0f, 1.0f);
  return PixelColor{under.r + (sheet.r - under.r) * t, under.g + (sheet.g - under.g) * t,
                    under.b + (sheet.b - under.b) * t, under.a + (1.0f - under.a) * t};
}

// Where digit `digit` starts on the sheet: 1 … 5 on the upper row, 6 … 9 and 0 on the lower,
// rows counted from the bottom.
void DigitCell(int digit, int cw, int ch, int& cx, int& cy) {
  // Digit 7 has index 6: second column, lower row. Digit 0 has index 9, the last cell of that row.
  const int index = digit == 0 ? 9 : digit - 1;
  cx = (index % 5) * cw;
  cy = (1 - index / 5) * ch;
}

}  // namespace

std::shared_ptr<Texture> CountDrawnOn(const Texture& image, std::size_t count, const Texture& font,
                                      float digitHeight) {
  const int w = image.width();
  const int h = image.height();
  std::vector<std::uint32_t> c = image.GetPixels32();

  const std::string text = std::to_string(count);
  const int n = static_cast<int>(text.size());
  const std::vector<std::uint32_t>& f = font.GetPixels32();
  const int fw = font.width();
  const int fh = font.height();
  const int cw = fw / 5;
  const int ch = fh / 2;

  if (fw >= 5 && fh >= 2 && w > 0 && h > 0) {
    auto blendAt = [&](int dx, int dy, int sx, int sy) {
      if (dx < 0 || dy < 0 || dx >= w || dy >= h) return;
      const std::uint32_t s = f[static_cast<std::size_t>(sx + sy * fw)];
      std::uint32_t& d = c[static_cast<std::size_t>(dx + dy * w)];
      d = Texture::Pack(Blend(Texture::Unpack(d), Texture::Unpack(s)));
    };
    const bool sized = digitHeight > 0 && std::isfinite(digitHeight);
    if (!sized && n * cw <= w && ch <= h) {
      const auto startX = static_cast<int>(static_cast<float>(w) * 0.5f -
                                           (static_cast<float>(n) * 0.5f) * static_cast<float>(cw));
      const auto startY =
          static_cast<int>(static_cast<float>(h) * 0.5f - static_cast<float>(ch) * 0.5f);
      for (int k = 0; k < n; ++k) {
        int cx = 0;
        int cy = 0;
        DigitCell(text[static_cast<std::size_t>(k)] - '0', cw, ch, cx, cy);
        for (int x = 0; x < cw; ++x) {
          for (int y = 0; y < ch; ++y) blendAt(startX + k * cw + x, startY + y, cx + x, cy + y);
        }
      }
    } else {
      // Too many digits for the image, or digits of a given height: every digit is scaled by the
      // same factor until the whole count fits, centred, so the marker still tells the true
      // number rather than a cut one. Sized digits keep clear of a round image's rim.
      const float widthShare = sized ? 0.8f : 1.0f;
      float scale = std::min(widthShare * static_cast<float>(w) / static_cast<float>(n * cw),
                             static_cast<float>(h) / static_cast<float>(ch));
      if (sized) {
        scale = std::min(
            scale, std::min(digitHeight, 1.0f) * static_cast<float>(h) / static_cast<float>(ch));
      }
      const int dw = std::max(1, static_cast<int>(static_cast<float>(cw) * scale));
      const int dh = std::max(1, static_cast<int>(static_cast<float>(ch) * scale));
      const int startX = (w - n * dw) / 2;
      const int startY = (h - dh) / 2;
      for (int k = 0; k < n; ++k) {
        int cx = 0;
        int cy = 0;
        DigitCell(text[static_cast<std::size_t>(k)] - '0', cw, ch, cx, cy);
        for (int x = 0; x < dw; ++x) {
          for (int y = 0; y < dh; ++y) {
            blendAt(startX + k * dw + x, startY + y, cx + x * cw / dw, cy + y * ch / dh);
          }
        }
      }
    }
  }

  auto drawn = Texture::Create(w, h);
  drawn->SetPixels32(std::move(c));
  drawn->Apply();
  return drawn;
}

void MarkerGroup::Apply(const Texture& font, float digitHeight) {
  const std::shared_ptr<Texture>& current =
      instance->texture() ? instance->texture()
                          : (instance->map() ? instance->map()->DefaultMarkerTexture() : nullptr);
  if (!current) return;
  instance->SetTexture(CountDrawnOn(*current, markers.size(), font, digitHeight));
}

}  // namespace rorizar
