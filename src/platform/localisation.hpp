#pragma once

#include <string>

namespace rorizar {

// The language whose texts the customer sees: "Russian" or "English".
class Localisation {
 public:
  virtual ~Localisation() = default;
  virtual std::string CurrentLanguage() const = 0;
  bool IsRussian() const { return CurrentLanguage() == "Russian"; }
  // Russian is the client's first language: any other answer than "English" shows Russian texts.
  bool IsEnglish() const { return CurrentLanguage() == "English"; }
};

}  // namespace rorizar
