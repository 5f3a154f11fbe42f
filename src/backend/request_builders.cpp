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

HttpRequest BuildPictureGet(std::string url) {
  HttpRequest request;
  request.method = "GET";
  request.url = std::move(url);
  request.decodePicture = true;
  return request;
}

}  // namespace rorizar
