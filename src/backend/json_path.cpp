/*
 * Turns a parent-linked chain of levels into text and throws it, joined to the problem, as a
 * JsonError.
 */
#include "backend/json_path.hpp"

#include <string>
#include <vector>

#include "backend/json_error.hpp"

namespace rorizar::json_detail {

std::string PathText(const JsonPath& path) {
  std::vector<const JsonPath*> levels;
  // The root, which has no parent, is left out; levels are collected innermost first, so the loop
  // below runs in reverse.
  for (const JsonPath* level = &path; level->parent != nullptr; level = level->parent) {
    levels.push_back(level);
  }
  if (levels.empty()) return "top level";
  std::string text;
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    const JsonPath& level = **it;
    if (level.index != JsonPath::kNoIndex) {
      text += '[';
      text += std::to_string(level.index);
      text += ']';
    } else {
      // An index takes no dot before it.
      if (!text.empty()) text += '.';
      text += level.key;
    }
  }
  return text;
}

void Fail(const JsonPath& path, std::string_view problem) {
  std::string message = PathText(path);
  message += ": ";
  message += problem;
  throw JsonError(message);
}

}  // namespace rorizar::json_detail
