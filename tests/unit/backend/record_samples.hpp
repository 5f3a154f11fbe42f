#pragma once

// Records filled in every field with values that are hard to carry through JSON: Cyrillic and
// four-byte UTF-8, quotes, backslashes, control characters and an embedded NUL; the 32-bit limits;
// floats and doubles whose shortest text is long, tiny or huge. Shared by the unit tests and the
// fuzz target.

#include <array>
#include <boost/mp11/algorithm.hpp>
#include <boost/mp11/list.hpp>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "backend/json_traits.hpp"
#include "backend/records.hpp"

namespace rorizar::samples {

// Every record that has a JSON form.
using JsonRecords = boost::mp11::mp_list<UserInfo, User, Region, Regions, Rorizar, Vodomats, Water,
                                         Card, UnbindCadrd, CardResp, BuyResp, Order, Orders,
                                         Stocks, Articles, Banner, Cards, Points, RedirectURL>;

inline std::string SampleString(unsigned seed) {
  static const std::array<std::string, 7> kTexts = {
      "Пермь, ул. Ленина, 10",
      "quote \" backslash \\ slash /",
      std::string("line\nfeed\ttab\r\b\f\x01\x1f\x7f end"),
      "",
      "emoji \xF0\x9F\x98\x80 and \xE2\x80\xA8 separator",
      std::string("nul\0inside", 10),
      "1600000000",
  };
  return kTexts[seed % kTexts.size()];
}

template <class T>
T Filled(unsigned seed) {
  if constexpr (std::is_same_v<T, bool>) {
    return seed % 2 == 0;
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    constexpr std::array<std::int32_t, 5> kValues = {std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max(), 0, 7,
                                                     -1};
    return kValues[seed % kValues.size()];
  } else if constexpr (std::is_same_v<T, float>) {
    constexpr std::array<float, 6> kValues = {0.1f,
                                              2.5f,
                                              std::numeric_limits<float>::max(),
                                              std::numeric_limits<float>::denorm_min(),
                                              -123456.79f,
                                              16777217.0f};
    return kValues[seed % kValues.size()];
  } else if constexpr (std::is_same_v<T, double>) {
    constexpr std::array<double, 5> kValues = {
        58.0105, -0.1, 1e300, std::numeric_limits<double>::denorm_min(), 0.1 + 0.2};
    return kValues[seed % kValues.size()];
  } else if constexpr (std::is_same_v<T, std::string>) {
    return SampleString(seed);
  } else if constexpr (json_detail::kIsOptional<T>) {
    return T(Filled<typename T::value_type>(seed));
  } else if constexpr (json_detail::kIsVector<T>) {
    return T{Filled<typename T::value_type>(seed + 1), Filled<typename T::value_type>(seed + 2)};
  } else {
    static_assert(json_detail::kIsRecord<T>);
    T record{};
    unsigned member = 0;
    boost::mp11::mp_for_each<json_detail::Members<T>>([&](auto descriptor) {
      using D = decltype(descriptor);
      using Field = std::remove_cvref_t<decltype(record.*D::pointer)>;
      record.*D::pointer = Filled<Field>(seed + 3 * member++);
    });
    return record;
  }
}

}  // namespace rorizar::samples
