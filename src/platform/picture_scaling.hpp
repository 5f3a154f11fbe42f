#pragma once

#include <memory>

#include "platform/picture.hpp"

namespace rorizar {

// The picture shrunk so that its longer side is at most `maxSide` pixels, its proportions kept
// (no side below 1 px). Each pixel is the average of the pixels it covers, so stripes and text
// stay legible instead of breaking into moiré. A picture that already fits, or a `maxSide` of
// zero or less, comes back as a copy.
std::shared_ptr<Picture> ScaledToFit(const Picture& picture, int maxSide);

}  // namespace rorizar
