#pragma once

#include <curl/curl.h>

#include <map>
#include <string>
#include <vector>

namespace rorizar::devserver_test {

struct Reply {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string contentType;
};

struct Part {
  std::string name;
  std::string data;
  std::string fileName;  // empty for a text part
  std::string type;
};

// Plain libcurl, one fresh connection per request, so that one test's connection state (or a
// dropped connection) never leaks into the next request.
class HttpClient {
 public:
  // `adminToken` goes with every request to an /admin/ path, as the Admin-Token header.
  explicit HttpClient(std::string base, std::string adminToken = {})
      : base_(std::move(base)), adminToken_(std::move(adminToken)) {}

  // `path` is appended to the base address; an address starting with "http" is used as is.
  Reply Get(const std::string& path, const std::vector<std::string>& headers = {}) const;
  Reply PostJson(const std::string& path, const std::string& body,
                 const std::vector<std::string>& headers = {}) const;
  // A POST with no body at all, as the client's card binding sends it.
  Reply PostEmpty(const std::string& path, const std::vector<std::string>& headers = {}) const;
  Reply PostForm(const std::string& path, const std::map<std::string, std::string>& fields) const;
  Reply PostMultipart(const std::string& path, const std::vector<Part>& parts,
                      const std::vector<std::string>& headers = {}) const;

  const std::string& Base() const { return base_; }

 private:
  enum class Kind { Get, Json, Empty, Form, Multipart };
  Reply Perform(Kind kind, const std::string& path, const std::string& body,
                const std::vector<Part>& parts, const std::vector<std::string>& headers) const;

  std::string base_;
  std::string adminToken_;
};

std::string TokenHeader(const std::string& token);  // "Token: ..."

}  // namespace rorizar::devserver_test
