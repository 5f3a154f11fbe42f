#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/component_registry.hpp"
#include "platform/ui/layout_error.hpp"
#include "platform/ui/scene.hpp"

namespace rorizar {

// Reads a layout file by its path relative to the layout folder; nothing when it is missing.
using LayoutFiles = std::function<std::optional<std::string>(const std::string& path)>;

// Layout files from a folder on disk.
LayoutFiles LayoutFolder(std::string folder);

struct LayoutOptions {
  // `--set name=value`, applied over the layout's settings block; an unknown name is refused.
  std::vector<std::pair<std::string, std::string>> overrides;
};

// Builds the whole scene from "scene.json" and the files it names: settings, prefabs, screens in
// registry order, overlays. Throws LayoutError naming the file and the entry at the first fault;
// no hook of any component has run by then, so the caller only has to drop the scene.
void LoadLayout(Scene& scene, const ComponentRegistry& registry, const LayoutFiles& files,
                const LayoutOptions& options = {});

// Parses one layout text (exposed for the fuzzer and for tests).
LayoutValue ParseLayoutText(const std::string& file, const std::string& text);

}  // namespace rorizar
