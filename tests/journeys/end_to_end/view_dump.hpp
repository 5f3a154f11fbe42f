#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace rorizar::journey {

// One view of the tree that the client's script step `dump` writes.
struct DumpedView {
  std::string path;
  bool shown = false;
  std::vector<std::string> kinds;
  std::optional<std::string> text;
  std::array<double, 4> rect{};  // x, y, width, height from the bottom-left, layout units

  bool Is(const std::string& kind) const;
};

// The views in tree order; empty, with a test failure recorded, when the file does not read.
std::vector<DumpedView> ReadDump(const std::string& file);

// The shown views whose path is `path`, in tree order.
std::vector<DumpedView> Shown(const std::vector<DumpedView>& views, const std::string& path);
// The text of the one shown view at `path`; nullopt when there is none or several.
std::optional<std::string> ShownText(const std::vector<DumpedView>& views, const std::string& path);

}  // namespace rorizar::journey
