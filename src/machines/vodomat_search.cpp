/*
 * Picks the machines of one city out of a full list by a linear scan that copies each match, so
 * the caller's list stays unchanged. A machine without a region belongs to no city and is skipped.
 */
#include "machines/vodomat_search.hpp"

#include <algorithm>

#include "platform/number_text.hpp"
#include "platform/text_case.hpp"

namespace rorizar {

std::int32_t SearchNumber(std::string_view text) {
  return ParseInt32(text).value_or(0);
}

std::vector<Rorizar> SearchVodomats(const std::vector<Rorizar>& all, std::int32_t cityTid,
                                    std::string_view searchText) {
  const std::string wanted = LowerCaseText(searchText);
  const std::int32_t number = SearchNumber(searchText);
  std::vector<Rorizar> found;
  for (const Rorizar& machine : all) {
    if (!machine.region || machine.region->tid != cityTid) continue;
    // A missing address counts as empty text, which only an empty search matches; an empty search
    // matches the whole city.
    const bool addressMatches =
        LowerCaseText(machine.address.value_or(std::string())).find(wanted) != std::string::npos;
    // "12" finds number 12 and addresses containing "12", but not number 112.
    if (addressMatches || machine.externalNumber == number) found.push_back(machine);
  }
  return found;
}

std::vector<Rorizar> CityVodomats(const std::vector<Rorizar>& all, std::int32_t cityTid) {
  std::vector<Rorizar> city;
  for (const Rorizar& machine : all) {
    if (machine.region && machine.region->tid == cityTid) city.push_back(machine);
  }
  std::stable_sort(city.begin(), city.end(), [](const Rorizar& a, const Rorizar& b) {
    return a.externalNumber < b.externalNumber;
  });
  return city;
}

}  // namespace rorizar
