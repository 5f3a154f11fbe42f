#pragma once

#include <stdexcept>

namespace rorizar {

// A JSON text that could not be read into a record, or a record that cannot be written. The
// message names the key path of the offending value ("user.region.tid: expected an integer,
// found a string") or says why the text is not JSON at all.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace rorizar
