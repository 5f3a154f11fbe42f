/*
 * Computes the distance between two points on a sphere.
 */
#include "geo.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rorizar::devserver {

double DistanceMetres(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kRadians = std::numbers::pi / 180.0;
  const double dLat = (lat2 - lat1) * kRadians;
  const double dLon = (lon2 - lon1) * kRadians;
  // Longitudes need no wrapping: between 179.9 and -179.9 the difference is -359.8 degrees, but
  // the squared sine of its half equals that for 0.2 degrees, the short way round.
  const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1 * kRadians) * std::cos(lat2 * kRadians) * std::sin(dLon / 2) *
                       std::sin(dLon / 2);
  // Rounding can push `a` a hair past 1 for antipodal points.
  return 2 * kEarthRadiusMetres * std::asin(std::sqrt(std::clamp(a, 0.0, 1.0)));
}

}  // namespace rorizar::devserver
