/*
 * A small HTTP client over libcurl whose request methods all end in Perform, which differs by kind
 * only in how the body is set up. A new curl handle is made for each request, so no options carry
 * over from one to the next. The callbacks fill the reply while the transfer runs. A transport
 * failure is not thrown: it is returned in the reply's code, beside the HTTP status.
 */
#include "http_client.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

namespace rorizar::devserver_test {

namespace {

// curl may deliver a body in several pieces without an end mark, so they are appended by length.
// Returning another number than was received would abort the transfer.
std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

std::size_t CollectHeader(char* data, std::size_t size, std::size_t count, void* target) {
  const std::string line(data, size * count);
  // The status line also arrives here and is skipped, as "HTTP/1.1 200 OK" has no colon. From
  // "Content-Type: text/html\r\n" come the name "content-type" and the value "text/html". A
  // repeated header keeps its last value.
  const auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    // Header names ignore case, so lower case allows the plain lookup in Perform. The parameter is
    // unsigned because tolower is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto value = line.substr(colon + 1);
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t\r\n");
    value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    (*static_cast<std::map<std::string, std::string>*>(target))[name] = value;
  }
  return size * count;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

}  // namespace

std::string TokenHeader(const std::string& token) {
  return "Token: " + token;
}

Reply HttpClient::Get(const std::string& path, const std::vector<std::string>& headers) const {
  return Perform(Kind::Get, path, "", {}, headers);
}

Reply HttpClient::PostJson(const std::string& path, const std::string& body,
                           const std::vector<std::string>& headers) const {
  return Perform(Kind::Json, path, body, {}, headers);
}

Reply HttpClient::PostEmpty(const std::string& path,
                            const std::vector<std::string>& headers) const {
  return Perform(Kind::Empty, path, "", {}, headers);
}

Reply HttpClient::PostForm(const std::string& path,
                           const std::map<std::string, std::string>& fields) const {
  // This handle serves only the escaping; Perform makes its own for the request.
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  std::string body;
  for (const auto& [name, value] : fields) {
    // Values are escaped but names are not, so a name must already be fit for a form. The map
    // sorts by name: the card form starts as "cvc=123&expiry=12%2F39&number=4242%20".
    char* escaped = curl_easy_escape(curl.get(), value.c_str(), static_cast<int>(value.size()));
    if (!body.empty()) body += '&';
    body += name + "=" + escaped;
    curl_free(escaped);
  }
  return Perform(Kind::Form, path, body, {}, {});
}

Reply HttpClient::PostMultipart(const std::string& path, const std::vector<Part>& parts,
                                const std::vector<std::string>& headers) const {
  return Perform(Kind::Multipart, path, "", parts, headers);
}

Reply HttpClient::Perform(Kind kind, const std::string& path, const std::string& body,
                          const std::vector<Part>& parts,
                          const std::vector<std::string>& headers) const {
  Reply reply;
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  // A path that starts with "http" is taken as a full address, so a form address given by the
  // server works in either form.
  const auto url = path.rfind("http", 0) == 0 ? path : base_ + path;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  // A server that hangs ends the request with an error after 30 seconds instead of blocking the
  // test run.
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &reply.headers);

  curl_slist* list = nullptr;
  for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
  // The token is added only to relative paths under /admin/, so customer requests and full
  // addresses go without it.
  if (!adminToken_.empty() && path.rfind("/admin/", 0) == 0) {
    list = curl_slist_append(list, ("Admin-Token: " + adminToken_).c_str());
  }
  // Declared after the curl handle and therefore freed before it, but only after the transfer that
  // reads it.
  std::unique_ptr<curl_mime, MimeDeleter> mime;
  switch (kind) {
    case Kind::Get:
      break;
    case Kind::Json:
      list = curl_slist_append(list, "Content-Type: application/json");
      // curl keeps this pointer without copying, so body must live until the transfer is done. The
      // explicit size sends zero bytes within the body too.
      curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(body.size()));
      break;
    case Kind::Empty:
      list = curl_slist_append(list, "Content-Type: application/json");
      // This changes only the method word of the request; with no body option set, no body is
      // sent.
      curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, "POST");
      break;
    case Kind::Form:
      // No content type is added here because curl's own default for such a body is
      // application/x-www-form-urlencoded.
      curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(body.size()));
      break;
    case Kind::Multipart:
      mime.reset(curl_mime_init(curl.get()));
      for (const auto& part : parts) {
        auto* field = curl_mime_addpart(mime.get());
        curl_mime_name(field, part.name.c_str());
        // The length is passed because a photo can contain zero bytes. curl copies the data into
        // the part.
        curl_mime_data(field, part.data.data(), part.data.size());
        if (!part.fileName.empty()) curl_mime_filename(field, part.fileName.c_str());
        if (!part.type.empty()) curl_mime_type(field, part.type.c_str());
      }
      curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, mime.get());
      break;
  }
  // Ownership is taken once the list is complete. curl does not copy the list, so it has to stay
  // alive until the transfer below has ended.
  std::unique_ptr<curl_slist, ListDeleter> headerList(list);
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headerList.get());

  reply.code = curl_easy_perform(curl.get());
  // Without a reply the status is 0, which the dropped-connection test relies on.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
  if (auto type = reply.headers.find("content-type"); type != reply.headers.end()) {
    reply.contentType = type->second;
  }
  return reply;
}

}  // namespace rorizar::devserver_test
