/*
 * Turns a push dependency status into its enumerator's name as a string literal, so callers free
 * nothing; a value outside the enum yields "Unknown".
 */
#include "platform/push.hpp"

namespace rorizar {

const char* ToString(PushDependencyStatus status) {
  switch (status) {
    case PushDependencyStatus::Available:
      return "Available";
    case PushDependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case PushDependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case PushDependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  return "Unknown";
}

}  // namespace rorizar
