#pragma once

#include <string>
#include <string_view>

namespace rorizar {

// The two languages the client has texts in.
enum class Language { Russian, English };

// Russian is the client's first language: any other name than "English" shows Russian texts.
// Every choice of a text by language goes through here, so no caller can leave a third name
// without a text.
constexpr Language LanguageNamed(std::string_view name) {
  return name == "English" ? Language::English : Language::Russian;
}

// The language whose texts the customer sees, as the device names it ("Russian" or "English").
class Localisation {
 public:
  virtual ~Localisation() = default;
  virtual std::string CurrentLanguage() const = 0;
  Language language() const { return LanguageNamed(CurrentLanguage()); }
  bool IsEnglish() const { return language() == Language::English; }
};

}  // namespace rorizar
