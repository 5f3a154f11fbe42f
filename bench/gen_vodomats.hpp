#pragma once

// A deterministic list of machines for the decoding benchmarks: points scattered around ten city
// centres, Cyrillic street addresses, each machine with its city as a nested record. The same
// seed gives the same list on every platform, because the random numbers come from SplitMix64 and
// are turned into values by our own arithmetic rather than by the library's distributions (whose
// results differ between standard libraries).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "backend/records.hpp"

namespace rorizar::bench {

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1), 53 bits.
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  std::uint32_t Below(std::uint32_t bound) { return static_cast<std::uint32_t>(Next() % bound); }

 private:
  std::uint64_t state_;
};

struct CityCentre {
  std::int32_t tid;
  const char* name;
  double lat;
  double lon;
};

inline constexpr CityCentre kCityCentres[] = {
    {5, "Пермь", 58.0105, 56.2502},
    {1, "Москва", 55.7558, 37.6173},
    {2, "Санкт-Петербург", 59.9343, 30.3351},
    {3, "Екатеринбург", 56.8389, 60.6057},
    {4, "Казань", 55.7963, 49.1088},
    {6, "Новосибирск", 55.0084, 82.9357},
    {7, "Нижний Новгород", 56.2965, 43.9361},
    {8, "Челябинск", 55.1644, 61.4368},
    {9, "Уфа", 54.7388, 55.9721},
    {10, "Самара", 53.1959, 50.1002},
};

inline constexpr const char* kStreets[] = {
    "ул. Ленина",          "ул. Мира",      "Комсомольский проспект", "ул. Пушкина",
    "ул. Советская",       "ул. Гагарина",  "ул. Революции",          "ул. Куйбышева",
    "шоссе Космонавтов",   "ул. Сибирская", "ул. Екатерининская",     "бульвар Гагарина",
    "ул. Петропавловская", "ул. Уральская", "ул. Героев Хасана",      "ул. Луначарского",
};

inline constexpr float kTariffs[] = {3.5f, 4.0f, 4.5f, 5.0f, 5.5f, 6.25f};

// Six decimals, as the service keeps coordinates.
inline double Microdegrees(double degrees) {
  return std::round(degrees * 1e6) / 1e6;
}

inline constexpr std::uint64_t kVodomatsSeed = 20240501;

inline Vodomats GenerateVodomats(std::size_t count, std::uint64_t seed = kVodomatsSeed) {
  SplitMix64 random(seed);
  Vodomats list;
  list.vodomats.reserve(count);
  constexpr std::size_t kCities = sizeof kCityCentres / sizeof kCityCentres[0];
  constexpr std::size_t kStreetCount = sizeof kStreets / sizeof kStreets[0];
  constexpr std::size_t kTariffCount = sizeof kTariffs / sizeof kTariffs[0];
  for (std::size_t i = 0; i < count; ++i) {
    const CityCentre& city = kCityCentres[random.Below(kCities)];
    Rorizar machine;
    // About ten kilometres either way of the centre.
    machine.map_lat = Microdegrees(city.lat + (random.Unit() - 0.5) * 0.2);
    machine.map_lon = Microdegrees(city.lon + (random.Unit() - 0.5) * 0.35);
    std::string address = city.name;
    address += ", ";
    address += kStreets[random.Below(kStreetCount)];
    address += ", ";
    address += std::to_string(1 + random.Below(240));
    if (random.Below(5) == 0) {
      address += '/';
      address += std::to_string(1 + random.Below(4));
    }
    if (random.Below(8) == 0) address += " (у магазина «Продукты»)";
    machine.address = std::move(address);
    machine.region = Region{city.tid, city.name};
    machine.id = std::to_string(100000 + i);
    machine.externalNumber = static_cast<std::int32_t>(1000 + random.Below(900000));
    machine.distance = random.Below(2) == 0 ? 0 : static_cast<std::int32_t>(random.Below(15000));
    machine.waterCost = kTariffs[random.Below(kTariffCount)];
    list.vodomats.push_back(std::move(machine));
  }
  return list;
}

}  // namespace rorizar::bench
