#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace rorizar {

// The client's icons as vector paths of our own on a 24 × 24 grid (y downward), stroked with
// rounded ends and joins like a line-icon set; each platform's renderer replays the steps with its
// own drawing library, so the icons are the same everywhere.
struct IconStep {
  enum class Op : std::uint8_t {
    Move,        // to (v0, v1)
    Line,        // to (v0, v1)
    Curve,       // a cubic Bézier through (v0, v1), (v2, v3) to (v4, v5)
    Arc,         // centre (v0, v1), radius v2, from angle v3 to v4, angles increasing
    NewSubPath,  // the next arc starts a figure of its own, with no line to it
    NewPath,     // forget the path so far
    Close,       // close the current figure
    Stroke,      // stroke the path at width v0 (grid steps), then begin a new one
    Fill,        // fill the path, then begin a new one
  };
  Op op = Op::Move;
  double v[6] = {};
};

// The steps of the icon `name`; null for an unknown name.
const std::vector<IconStep>* IconSteps(std::string_view name);
bool IsKnownIcon(std::string_view name);
std::vector<std::string_view> IconNames();

}  // namespace rorizar
