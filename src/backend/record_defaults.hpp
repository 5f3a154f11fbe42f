#pragma once

#include <string>

namespace rorizar {

// The default access token and the default phone number come with the screen layout, yet the
// record constructors need them wherever a record is made (a fresh session, a reply read into a
// new record). They are held here, once per process; both are empty until the layout sets them.
// Safe to use from any thread: a reply may be decoded off the UI thread.
class RecordDefaults {
 public:
  static void Set(std::string accessToken, std::string phone);
  static std::string AccessToken();
  static std::string Phone();
};

}  // namespace rorizar
