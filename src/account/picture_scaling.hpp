#pragma once

#include "platform/picture.hpp"

namespace rorizar {

// `picture` made small enough that neither side exceeds `maxSide`, keeping its proportions; each
// new pixel averages the pixels it covers. A picture that already fits comes back as it is.
Picture AveragedToFit(const Picture& picture, int maxSide);

}  // namespace rorizar
