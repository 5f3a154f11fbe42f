// Arbitrary text as a screen file, then as the scene file itself: the loader must refuse it with a
// LayoutError or build it, never crash or leak.
#include <cstdint>
#include <map>
#include <string>

#include "app/client_components.hpp"
#include "app/layout_loader.hpp"
#include "tests/fakes/fake_platform.hpp"

namespace {

constexpr const char* kScene =
    R"({"settings": {"s": "1"}, "prefabs": ["row.json"], "screens": ["a.json"]})";
constexpr const char* kRow =
    R"({"name": "Row", "components": [{"type": "DemoRow", "caption": {"ref": "C"}}],
  "children": [{"name": "C", "components": [{"type": "Label"}]}]})";

void Load(rorizar::fakes::FakePlatform& fakes, std::map<std::string, std::string> files) {
  rorizar::Scene scene(fakes.platform());
  try {
    rorizar::LoadLayout(scene, rorizar::ClientComponents(),
                        [&files](const std::string& path) -> std::optional<std::string> {
                          auto it = files.find(path);
                          if (it == files.end()) return std::nullopt;
                          return it->second;
                        });
  } catch (const rorizar::LayoutError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static rorizar::fakes::FakePlatform fakes;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Load(fakes, {{"scene.json", kScene}, {"row.json", kRow}, {"a.json", text}});
  Load(fakes, {{"scene.json", text}, {"row.json", kRow}, {"a.json", R"({"name": "A"})"}});
  fakes.log.Clear();
  return 0;
}
