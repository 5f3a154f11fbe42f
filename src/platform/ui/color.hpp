#pragma once

#include <cmath>
#include <cstdint>

namespace rorizar {

// Colours as red, green, blue and alpha bytes.
struct Color {
  std::uint8_t r = 255;
  std::uint8_t g = 255;
  std::uint8_t b = 255;
  std::uint8_t a = 255;

  static constexpr Color Rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                              std::uint8_t a = 255) {
    return Color{r, g, b, a};
  }
  // From 0..1 components, clamped, rounded to the nearest byte.
  static Color FromFloats(float r, float g, float b, float a = 1) {
    auto byte = [](float v) {
      if (!(v > 0)) return std::uint8_t{0};
      if (v >= 1) return std::uint8_t{255};
      return static_cast<std::uint8_t>(std::lround(v * 255.0f));
    };
    return Color{byte(r), byte(g), byte(b), byte(a)};
  }
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace rorizar
