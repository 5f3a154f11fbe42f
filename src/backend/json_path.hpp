#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace rorizar::json_detail {

// Where a value sits in the record being read or written. Each level lives on the stack of the
// call that handles it and points to its parent, so the success path builds no strings; the text
// is assembled only when something fails.
struct JsonPath {
  static constexpr std::size_t kNoIndex = std::numeric_limits<std::size_t>::max();

  const JsonPath* parent = nullptr;
  std::string_view key;          // a member's name
  std::size_t index = kNoIndex;  // a position in a list
};

// "user.region.tid", "vodomats[3].id"; "top level" for the record itself.
std::string PathText(const JsonPath& path);

// Throws JsonError with "<path>: <problem>".
[[noreturn]] void Fail(const JsonPath& path, std::string_view problem);

}  // namespace rorizar::json_detail
