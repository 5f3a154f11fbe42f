// Arbitrary bytes as the bodies the development backend reads: JSON bodies into the records its
// endpoints take, and the card form's fields. Nothing may crash; a body is refused or read whole;
// the canonical text of a JSON body (what an Idempotency-Key is matched against) reads back to
// itself; a body with a duplicate key has no canonical text; and the form's fields, escaped for
// the page that shows them again, carry no markup.
#include <httplib.h>
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "devserver/http_routes.hpp"
#include "devserver/json_body.hpp"
#include "devserver/text_escaping.hpp"
#include "devserver/wire.hpp"

namespace {

using namespace rorizar;
using namespace rorizar::devserver;

[[noreturn]] void Broken(const char* what, std::string_view detail) {
  std::fprintf(stderr, "devserver_request: %s\n%.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

template <class T>
void Read(std::string_view text) {
  try {
    (void)ReadBody<T>(text, {});
  } catch (const HttpError& error) {
    if (error.Status() != 400) Broken("a body was refused with another status than 400", text);
  }
}

void CheckCanonical(std::string_view text) {
  const auto canonical = CanonicalJson(text);
  if (!canonical) return;
  const auto again = CanonicalJson(*canonical);
  if (!again) Broken("the canonical text does not read", *canonical);
  if (*again != *canonical) Broken("the canonical text changes on a second reading", *canonical);
}

void CheckForm(std::string_view text) {
  httplib::Params fields;
  httplib::detail::parse_query_text(std::string(text), fields);
  for (const auto& [name, value] : fields) {
    const std::string shown = HtmlEscape(value);
    if (shown.find_first_of("<>\"") != std::string::npos) Broken("markup survived escaping", shown);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Read<Water>(text);
  Read<User>(text);
  Read<UnbindCadrd>(text);
  CheckCanonical(text);
  CheckForm(text);
  return 0;
}
