#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ui/component.hpp"

namespace rorizar {

// Named triggers, flags and animations of a view. The toolkit records them; the renderer may draw
// a simple effect for the ones it knows (a shake for "Incorrect", a raised panel for "CodeUp").
class Animator final : public Component {
  RORIZAR_COMPONENT(Animator)
 public:
  void SetTrigger(const std::string& name) { history_.push_back("trigger:" + name); }
  void SetBool(const std::string& name, bool value) {
    flags_[name] = value;
    history_.push_back("bool:" + name + "=" + (value ? "true" : "false"));
  }
  bool GetBool(const std::string& name) const {
    auto it = flags_.find(name);
    return it != flags_.end() && it->second;
  }
  void Play(const std::string& name) { history_.push_back("play:" + name); }

  const std::vector<std::string>& History() const { return history_; }
  int Count(const std::string& entry) const {
    int n = 0;
    for (const auto& h : history_) n += h == entry ? 1 : 0;
    return n;
  }

 private:
  std::map<std::string, bool> flags_;
  std::vector<std::string> history_;
};

}  // namespace rorizar
