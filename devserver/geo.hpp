#pragma once

namespace rorizar::devserver {

// Mean Earth radius used for every distance the service reports.
inline constexpr double kEarthRadiusMetres = 6371000.0;

// Great-circle distance in metres between two points given in degrees (haversine formula).
double DistanceMetres(double lat1, double lon1, double lat2, double lon2);

}  // namespace rorizar::devserver
