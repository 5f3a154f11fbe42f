/*
 * Searches text for listed words bytewise, stopping at the first hit.
 */
#include "purchase/water_status.hpp"

namespace rorizar {

bool ContainsAny(std::string_view lowered, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    // An empty word matches every text.
    if (lowered.find(word) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace rorizar
