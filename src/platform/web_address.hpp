#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace rorizar {

// Addresses the client hands on to the device. A scheme is case-insensitive ("HTTPS://" is
// "https://"), so every check here ignores its case; a check that did not would pass a link in
// one place and refuse it in another.

// The address's scheme in lower case ("https" for "HTTPS://host"), or empty when it has none.
std::string AddressScheme(std::string_view address);

// True when the address's scheme is one of `schemes` (written in lower case).
bool HasScheme(std::string_view address, std::initializer_list<std::string_view> schemes);

// The address with its scheme in lower case and the rest untouched, the form every program that
// opens addresses understands.
std::string WithLowerCaseScheme(std::string_view address);

// True for an http or https address with something after "//". Links the service supplies are
// handed to the device, which would act on any scheme it knows (a script, a file, another app);
// a web page is all such a link promises.
bool IsWebAddress(std::string_view url);

}  // namespace rorizar
