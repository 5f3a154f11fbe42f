#pragma once

#include "backend/records.hpp"

namespace rorizar::fakes {

// The manager hands the layout's default token and phone to every record made afterwards, in the
// whole process: every ClientHarness holds one of these, so that its layout's defaults do not
// leak into the next test. A test that starts a client some other way holds one itself.
struct RecordDefaultsGuard {
  RecordDefaultsGuard() = default;
  RecordDefaultsGuard(const RecordDefaultsGuard&) = delete;
  RecordDefaultsGuard& operator=(const RecordDefaultsGuard&) = delete;
  ~RecordDefaultsGuard() { RecordDefaults::Set("", ""); }
};

}  // namespace rorizar::fakes
