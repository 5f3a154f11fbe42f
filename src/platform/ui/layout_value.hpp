#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace rorizar {

struct LayoutMember;

// A parsed value of a layout file. The layout is parsed once; prefabs are built from these trees
// as often as a screen needs rows, without parsing again.
struct LayoutValue {
  using Array = std::vector<LayoutValue>;
  // Keys in file order: fields are bound in the order the layout gives them.
  using Object = std::vector<LayoutMember>;

  // Defined below, where the member type is complete.
  LayoutValue();
  LayoutValue(const LayoutValue&);
  LayoutValue(LayoutValue&&) noexcept;
  LayoutValue& operator=(const LayoutValue&);
  LayoutValue& operator=(LayoutValue&&) noexcept;
  ~LayoutValue();

  std::variant<std::monostate, bool, double, std::string, Array, Object> value;
  bool isInteger = false;  // the number had no fraction or exponent in the file

  bool IsNull() const { return std::holds_alternative<std::monostate>(value); }
  bool IsBool() const { return std::holds_alternative<bool>(value); }
  bool IsNumber() const { return std::holds_alternative<double>(value); }
  bool IsString() const { return std::holds_alternative<std::string>(value); }
  bool IsArray() const { return std::holds_alternative<Array>(value); }
  bool IsObject() const { return std::holds_alternative<Object>(value); }

  bool AsBool() const { return std::get<bool>(value); }
  double AsNumber() const { return std::get<double>(value); }
  const std::string& AsString() const { return std::get<std::string>(value); }
  const Array& AsArray() const { return std::get<Array>(value); }
  const Object& AsObject() const { return std::get<Object>(value); }

  // The member `key` of an object, or nullptr.
  const LayoutValue* Member(const std::string& key) const;
  const char* KindName() const {
    switch (value.index()) {
      case 0:
        return "null";
      case 1:
        return "a boolean";
      case 2:
        return "a number";
      case 3:
        return "a string";
      case 4:
        return "an array";
      default:
        return "an object";
    }
  }
};

struct LayoutMember {
  std::string key;
  LayoutValue value;
};

inline LayoutValue::LayoutValue() = default;
inline LayoutValue::LayoutValue(const LayoutValue&) = default;
inline LayoutValue::LayoutValue(LayoutValue&&) noexcept = default;
inline LayoutValue& LayoutValue::operator=(const LayoutValue&) = default;
inline LayoutValue& LayoutValue::operator=(LayoutValue&&) noexcept = default;
inline LayoutValue::~LayoutValue() = default;

inline const LayoutValue* LayoutValue::Member(const std::string& key) const {
  if (!IsObject()) return nullptr;
  for (const auto& [k, v] : AsObject()) {
    if (k == key) return &v;
  }
  return nullptr;
}

}  // namespace rorizar
