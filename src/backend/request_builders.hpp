#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "backend/records.hpp"
#include "platform/http.hpp"

namespace rorizar {

// The request an endpoint sends, built afresh for every attempt so that each one carries the
// headers of that moment (a resend after a new sign-in carries the new token).

// Where a request goes: the service address, the endpoint path and the query text, joined as
// they are. Nothing is added between them and nothing is escaped: callers escape the values
// they put into a query.
std::string ComposeAddress(std::string_view servAddress, std::string_view path,
                           std::string_view query = {});

// Whether two absolute addresses name the same origin: scheme, host and port, the scheme and
// host in any case, a default port written or not. Whatever precedes an "@" in the authority is
// not the host. False when either has no "scheme://".
bool SameOrigin(std::string_view a, std::string_view b);

// The token header's value for a session: its access token, empty when the token is empty, and
// "0" when there is no token at all (or no session). The service tells the last two apart.
std::string TokenHeaderValue(const UserInfo* session);

inline constexpr std::string_view kIdempotencyHeader = "Idempotency-Key";

// A JSON POST: "content-type: application/json" always, even without a body; the "Token" header
// only when `token` is given; the Idempotency-Key of the logical request. An absent body sends
// no body at all.
HttpRequest BuildJsonPost(std::string address, const std::optional<std::string>& body,
                          const std::optional<std::string>& token, std::string_view idempotencyKey);

// A GET with the "token" header (lower case), always.
HttpRequest BuildGet(std::string address, std::string token);

// A multipart form POST: the file part "feedbackImage" ("name.jpg", "image/jpg") when an image
// is given, then the text part "text"; the "Token" header always; the Idempotency-Key.
HttpRequest BuildMultipartPost(std::string address, const std::string& text,
                               const std::optional<std::string>& image, std::string token,
                               std::string_view idempotencyKey);

// A GET of a picture at its own absolute address: no token, the reply decoded as a picture and
// shrunk when its longer side exceeds `maxSide` pixels (0: full size).
HttpRequest BuildPictureGet(std::string url, int maxSide = 0, std::size_t maxBytes = 0);

}  // namespace rorizar
