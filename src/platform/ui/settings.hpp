#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace rorizar {

// Global settings of the layout (service address, endpoint paths, default phone, timings...), as
// text. The command line's `--set name=value` overrides them before the scene is built.
class Settings {
 public:
  std::optional<std::string> Get(std::string_view name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  std::string GetOr(std::string_view name, std::string_view fallback) const {
    auto v = Get(name);
    return v ? *v : std::string(fallback);
  }
  void Set(std::string_view name, std::string_view value) {
    values_.insert_or_assign(std::string(name), std::string(value));
  }
  bool Has(std::string_view name) const { return values_.find(name) != values_.end(); }
  const std::map<std::string, std::string, std::less<>>& All() const { return values_; }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace rorizar
