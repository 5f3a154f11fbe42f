#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace rorizar {

// The whole of a file the customer picked, read only when it is a plain file of at most
// `maxBytes`: a FIFO, a device (a link to /dev/zero named photo.jpg), a directory or a file that
// is too large is refused with a reason in `error` before any of it is read, and opening never
// waits for a writer. Links are followed to what they name, which must itself be a plain file.
// Safe to call off the UI thread.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                           std::string& error);

}  // namespace rorizar
