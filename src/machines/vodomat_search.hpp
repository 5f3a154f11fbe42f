#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backend/records.hpp"
#include "platform/text_case.hpp"

namespace rorizar {

// The number a search text stands for: a whole decimal number with blanks around it and a sign
// allowed; anything else reads as 0.
std::int32_t SearchNumber(std::string_view text);

// The positions in `all`, in its order, of the machines that lie in the city `cityTid` and whose
// address contains `searchText` (letter case aside) or whose number is the one the text reads as.
std::vector<std::uint32_t> SearchVodomats(const std::vector<Rorizar>& all, std::int32_t cityTid,
                                          std::string_view searchText);

// The positions in `all` of the machines in the city `cityTid`, ordered by number; equal numbers
// keep their order.
std::vector<std::uint32_t> CityVodomats(const std::vector<Rorizar>& all, std::int32_t cityTid);

}  // namespace rorizar
