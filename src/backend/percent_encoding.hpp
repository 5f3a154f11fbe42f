#pragma once

#include <string>
#include <string_view>

namespace rorizar {

// A value made safe to place into a query text or a path segment: every byte other than the
// unreserved ones (letters, digits, "-", ".", "_", "~") becomes %XX. Decimal numbers and
// identifiers come out unchanged. The pipeline adds no escaping of its own, so whoever fills a
// query with a value passes it through here first.
std::string PercentEncode(std::string_view value);

}  // namespace rorizar
