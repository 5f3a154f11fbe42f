#pragma once

#include <string>

#include "platform/localisation.hpp"

namespace rorizar {

// The language chosen on the command line, else the one of the system locale (LANG): Russian
// for "ru*", English otherwise.
class DesktopLocalisation final : public Localisation {
 public:
  explicit DesktopLocalisation(std::string language) : language_(std::move(language)) {}
  static std::string FromCode(const std::string& code);  // "ru" -> "Russian", "en" -> "English"
  static std::string FromEnvironment();
  std::string CurrentLanguage() const override { return language_; }

 private:
  std::string language_;
};

}  // namespace rorizar
