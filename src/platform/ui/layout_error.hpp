#pragma once

#include <stdexcept>
#include <string>

namespace rorizar {

// A layout that cannot be loaded: the message names the file and the path of the offending entry
// ("layout/screens/login.json: /components/0/type: unknown component 'Labl'").
class LayoutError : public std::runtime_error {
 public:
  LayoutError(const std::string& file, const std::string& pointer, const std::string& what)
      : std::runtime_error(file + ": " + (pointer.empty() ? "/" : pointer) + ": " + what),
        file_(file),
        pointer_(pointer) {}
  const std::string& file() const { return file_; }
  const std::string& pointer() const { return pointer_; }

 private:
  std::string file_;
  std::string pointer_;
};

// Thrown by a field binder; the loader adds the file and the path.
class BindError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace rorizar
