/*
 * Filters one shared list of machines by city, for a search text or for a whole-city listing. Both
 * results hold positions into the caller's vector, so they stay right only while that vector keeps
 * its order and size.
 */
#include "machines/vodomat_search.hpp"

#include <algorithm>

#include "platform/number_text.hpp"
#include "platform/text_case.hpp"

namespace rorizar {

std::int32_t SearchNumber(std::string_view text) {
  return ParseInt32(text).value_or(0);
}

std::vector<std::uint32_t> SearchVodomats(const std::vector<Rorizar>& all, std::int32_t cityTid,
                                          std::string_view searchText) {
  const std::string wanted = LowerCaseText(searchText);
  const std::int32_t number = SearchNumber(searchText);
  std::vector<std::uint32_t> found;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Rorizar& machine = all[i];
    // A machine without a region belongs to no city; testing that first keeps the tid read from
    // touching an empty region.
    if (!machine.region || machine.region->tid != cityTid) continue;
    const bool addressMatches =
        LowerCaseText(machine.address.value_or(std::string())).find(wanted) != std::string::npos;
    if (addressMatches || machine.externalNumber == number) {
      found.push_back(static_cast<std::uint32_t>(i));
    }
  }
  return found;
}

std::vector<std::uint32_t> CityVodomats(const std::vector<Rorizar>& all, std::int32_t cityTid) {
  std::vector<std::uint32_t> city;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].region && all[i].region->tid == cityTid) {
      city.push_back(static_cast<std::uint32_t>(i));
    }
  }
  // The comparator looks up machines through their positions, so only the indices move and `all`
  // stays untouched.
  std::stable_sort(city.begin(), city.end(), [&all](std::uint32_t a, std::uint32_t b) {
    return all[a].externalNumber < all[b].externalNumber;
  });
  return city;
}

}  // namespace rorizar
