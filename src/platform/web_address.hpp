#pragma once

#include <string_view>

namespace rorizar {

// True for an http or https address with something after the scheme. Links the service supplies
// are handed to the device, which would act on any scheme it knows (a script, a file, another
// app); a web page is all such a link promises.
bool IsWebAddress(std::string_view url);

}  // namespace rorizar
