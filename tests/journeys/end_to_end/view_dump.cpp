/*
 * Turns a JSON view dump into DumpedView values and looks views up by path. ReadDump does all the
 * parsing and copies what it keeps; Shown filters its result, and ShownText builds on Shown to
 * demand a single match.
 */
#include "tests/journeys/end_to_end/view_dump.hpp"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>

namespace rorizar::journey {

bool DumpedView::Is(const std::string& kind) const {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::vector<DumpedView> ReadDump(const std::string& file) {
  // The parsed elements and string views point into this parser's memory, so strings are copied
  // into `v` before it goes away.
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (const auto error = parser.load(file).get(root)) {
    ADD_FAILURE() << file << ": " << simdjson::error_message(error);
    return {};
  }
  simdjson::dom::array views;
  if (root["views"].get(views)) {
    ADD_FAILURE() << file << ": no views";
    return {};
  }
  std::vector<DumpedView> out;
  for (const auto view : views) {
    DumpedView v;
    std::string_view path;
    // These two fields are required: one view without them discards the whole dump, not just that
    // view. Kinds, text and rect may be absent.
    if (view["path"].get(path) || view["shown"].get(v.shown)) {
      ADD_FAILURE() << file << ": a view without a path or a shown flag";
      return {};
    }
    v.path = path;
    simdjson::dom::array kinds;
    if (!view["kinds"].get(kinds)) {
      for (const auto kind : kinds) {
        std::string_view k;
        if (!kind.get(k)) v.kinds.emplace_back(k);
      }
    }
    std::string_view text;
    if (!view["text"].get(text)) v.text = std::string(text);
    simdjson::dom::array rect;
    if (!view["rect"].get(rect) && rect.size() == 4) {
      std::size_t i = 0;
      for (const auto n : rect) {
        double value = 0;
        // An entry that isn't a number leaves its 0 but still takes its place, so the later ones
        // don't shift.
        if (!n.get(value)) v.rect[i] = value;
        ++i;
      }
    }
    out.push_back(std::move(v));
  }
  return out;
}

std::vector<DumpedView> Shown(const std::vector<DumpedView>& views, const std::string& path) {
  std::vector<DumpedView> out;
  for (const auto& v : views) {
    if (v.shown && v.path == path) out.push_back(v);
  }
  return out;
}

std::optional<std::string> ShownText(const std::vector<DumpedView>& views,
                                     const std::string& path) {
  const auto found = Shown(views, path);
  // One path can match several views, such as the rows of a list, and then no single text is
  // right. A lone view without text gives nullopt too, while an empty text gives "".
  if (found.size() != 1) return std::nullopt;
  return found.front().text;
}

}  // namespace rorizar::journey
