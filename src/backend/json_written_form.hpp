#pragma once

// What a record becomes after a trip through its JSON text: writing never shows absence, so every
// absent string, list or record comes back present, holding the value it was written with. Tests
// and the fuzz target compare a record read back from its own text against this form.

#include <type_traits>

#include <boost/mp11/algorithm.hpp>

#include "backend/json_traits.hpp"

namespace rorizar {

template <class T>
T WrittenForm(const T& value) {
  if constexpr (json_detail::kIsOptional<T>) {
    using Value = typename T::value_type;
    return T(WrittenForm(value ? *value : Value{}));
  } else if constexpr (json_detail::kIsVector<T>) {
    T result;
    result.reserve(value.size());
    for (const auto& element : value) result.push_back(WrittenForm(element));
    return result;
  } else if constexpr (json_detail::kIsRecord<T>) {
    T result = value;
    boost::mp11::mp_for_each<json_detail::Members<T>>([&](auto descriptor) {
      using D = decltype(descriptor);
      result.*D::pointer = WrittenForm(value.*D::pointer);
    });
    return result;
  } else {
    return value;
  }
}

}  // namespace rorizar
