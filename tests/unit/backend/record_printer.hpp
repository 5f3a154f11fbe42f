#pragma once

// Failed expectations show records as their JSON text rather than as bytes. The text does not
// show absence (an absent string prints as ""), so a difference of presence alone prints alike.

#include <ostream>

#include "backend/json.hpp"
#include "backend/json_traits.hpp"

namespace rorizar {

template <class T>
requires json_detail::kIsRecord<T>
void PrintTo(const T& record, std::ostream* out) {
  try {
    *out << ToJson(record);
  } catch (const JsonError& error) {
    *out << "<unwritable: " << error.what() << ">";
  }
}

}  // namespace rorizar
