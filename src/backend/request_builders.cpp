/*
 * Fills in `HttpRequest` values from addresses, tokens and bodies; nothing is sent here. The
 * builders take the token and the idempotency key ready-made, so a caller that rebuilds a request
 * decides which of them change. `SameOrigin` stands apart: it reduces both addresses to a normal
 * form and compares the texts.
 */
#include "backend/request_builders.hpp"

#include <utility>
#include <vector>

namespace rorizar {

std::string ComposeAddress(std::string_view servAddress, std::string_view path,
                           std::string_view query) {
  std::string address;
  address.reserve(servAddress.size() + path.size() + query.size());
  address.append(servAddress).append(path).append(query);
  return address;
}

std::string TokenHeaderValue(const UserInfo* session) {
  // The null test comes first, so a missing session never has its token read.
  if (session == nullptr || !session->access_token) return "0";
  return *session->access_token;
}

HttpRequest BuildJsonPost(std::string address, const std::optional<std::string>& body,
                          const std::optional<std::string>& token,
                          std::string_view idempotencyKey) {
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(address);
  request.headers.reserve(3);
  request.headers.emplace_back("content-type", "application/json");
  if (token) request.headers.emplace_back("Token", *token);
  request.headers.emplace_back(std::string(kIdempotencyHeader), std::string(idempotencyKey));
  request.body = body;
  return request;
}

HttpRequest BuildGet(std::string address, std::string token) {
  HttpRequest request;
  request.method = "GET";
  request.url = std::move(address);
  request.headers.emplace_back("token", std::move(token));
  return request;
}

HttpRequest BuildMultipartPost(std::string address, const std::string& text,
                               const std::optional<std::string>& image, std::string token,
                               std::string_view idempotencyKey) {
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(address);
  request.headers.reserve(2);
  request.headers.emplace_back("Token", std::move(token));
  request.headers.emplace_back(std::string(kIdempotencyHeader), std::string(idempotencyKey));
  std::vector<MultipartPart> parts;
  parts.reserve(2);
  if (image) parts.push_back(MultipartPart{"feedbackImage", *image, "name.jpg", "image/jpg"});
  parts.push_back(MultipartPart{"text", text, "", ""});
  request.multipart = std::move(parts);
  return request;
}

HttpRequest BuildPictureGet(std::string url, int maxSide, std::size_t maxBytes) {
  HttpRequest request;
  request.method = "GET";
  request.url = std::move(url);
  request.decodePicture = true;
  // A negative side is treated as 0, which means full size.
  request.pictureMaxSide = maxSide > 0 ? maxSide : 0;
  request.pictureMaxBytes = maxBytes;
  return request;
}

namespace {

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The normal form of an address's origin, or empty when it has no scheme or no host. With the
// scheme "HTTP", the authority "u@Host:80" loses "u@", is lowered to "host:80" and then drops the
// port, leaving "host".
std::string Origin(std::string_view url) {
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return {};
  std::string scheme(url.substr(0, schemeEnd));
  for (char& c : scheme) c = LowerAscii(c);
  std::string_view authority = url.substr(schemeEnd + 3);
  // The authority is cut out before the "@" search, so an "@" in a path or query is not mistaken
  // for the end of the user part.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string host(authority);
  for (char& c : host) c = LowerAscii(c);
  // A port is dropped only under its own scheme: "https" with ":80" keeps it. The colon in the
  // suffix keeps ":8080" from matching.
  if ((scheme == "http" && host.ends_with(":80")) ||
      (scheme == "https" && host.ends_with(":443"))) {
    host.resize(host.rfind(':'));
  }
  if (host.empty()) return {};
  return scheme + "://" + host;
}

}  // namespace

bool SameOrigin(std::string_view a, std::string_view b) {
  const std::string origin = Origin(a);
  // Two addresses without an origin would both give empty text and compare equal, so an empty one
  // is ruled out first.
  return !origin.empty() && origin == Origin(b);
}

}  // namespace rorizar
