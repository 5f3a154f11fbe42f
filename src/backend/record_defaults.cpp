#include "backend/record_defaults.hpp"

#include <mutex>
#include <utility>

namespace rorizar {
namespace {

struct Values {
  std::mutex mutex;
  std::string accessToken;
  std::string phone;
};

Values& Shared() {
  // Built on first use so that records made during static initialisation see empty defaults
  // rather than an unconstructed object.
  static Values values;
  return values;
}

}  // namespace

void RecordDefaults::Set(std::string accessToken, std::string phone) {
  Values& values = Shared();
  std::lock_guard lock(values.mutex);
  values.accessToken = std::move(accessToken);
  values.phone = std::move(phone);
}

std::string RecordDefaults::AccessToken() {
  Values& values = Shared();
  std::lock_guard lock(values.mutex);
  return values.accessToken;
}

std::string RecordDefaults::Phone() {
  Values& values = Shared();
  std::lock_guard lock(values.mutex);
  return values.phone;
}

}  // namespace rorizar
