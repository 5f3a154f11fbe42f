/*
 * Holds one language name, chosen at construction or changed later by the test, and reports
 * whatever was set last.
 */
#pragma once

#include <string>
#include <utility>

#include "platform/localisation.hpp"

namespace rorizar::fakes {

class FakeLocalisation final : public Localisation {
 public:
  explicit FakeLocalisation(std::string language = "Russian") : language_(std::move(language)) {}
  std::string CurrentLanguage() const override { return language_; }
  void SetLanguage(std::string language) { language_ = std::move(language); }

 private:
  std::string language_;
};

}  // namespace rorizar::fakes
