/*
 * Accepts one loopback connection after another, hands its raw bytes to a handler, and takes
 * requests and multipart bodies apart for checks. The constructor binds and listens before it
 * starts the thread, which then accepts, reads a request, records it, runs the handler and closes
 * the connection. Waits for input poll in slices of 20 ms, so the shared stop flag is noticed
 * without a wake-up. The request list is shared with the test's thread under the mutex; the stop
 * flag and the connection count are atomic.
 */
#include "raw_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace rorizar::testing {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Takes the first matching header. The 0 for a head without one makes such a request end at its
// empty line.
std::size_t ContentLength(std::string_view head) {
  std::size_t start = 0;
  while (start < head.size()) {
    std::size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) end = head.size();
    const std::string_view line = head.substr(start, end - start);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && EqualNoCase(line.substr(0, colon), "Content-Length")) {
      // strtoul skips the blank after the colon, so " 5" gives 5.
      return std::strtoul(std::string(line.substr(colon + 1)).c_str(), nullptr, 10);
    }
    start = end + 2;
  }
  return 0;
}

// The lines of a head, without their CRLF.
std::vector<std::string> HeadLines(const std::string& head) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // With <= an empty head still gives one empty line, and a head that ends in CRLF gives an empty
  // last one.
  while (start <= head.size()) {
    auto end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    lines.push_back(head.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace

std::string RawReply(std::string_view status, std::string_view body) {
  return "HTTP/1.1 " + std::string(status) + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(body);
}

// The zeroed address asks bind for port 0, so the system picks one and getsockname reads it back.
// The descriptor is closed before the check, so the throw does not leak it.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(fd);
  if (!bound) throw std::runtime_error("bind 127.0.0.1");
  return ntohs(address.sin_port);
}

std::string RawConnection::ReadRequest(std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  std::string data;
  std::size_t wanted = std::string::npos;
  while (!stopping_ && std::chrono::steady_clock::now() < end) {
    if (wanted == std::string::npos) {
      const auto headEnd = data.find("\r\n\r\n");
      // The total size to read: with the empty line found at 40 and a Content-Length of 5 it is 40
      // + 4 + 5 = 49. It is worked out once, and until then stays npos.
      if (headEnd != std::string::npos)
        wanted = headEnd + 4 + ContentLength(data.substr(0, headEnd));
    }
    if (wanted != std::string::npos && data.size() >= wanted) break;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buffer[16384];
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  return data;
}

void RawConnection::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that has gone
    // into an error return instead of a SIGPIPE that would end the test program.
    const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

bool RawConnection::WaitForClientClose(std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!stopping_ && std::chrono::steady_clock::now() < end) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buffer[4096];
    // Bytes that still arrive are read and dropped. 0 is an orderly close and a negative result,
    // such as a reset, counts as closed too.
    if (recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
  }
  return false;
}

RawHttpServer::RawHttpServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0) {
    // The destructor does not run when a constructor throws, so the socket is closed here.
    close(listener_);
    throw std::runtime_error("bind 127.0.0.1");
  }
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, since Serve reads the listener at once. Clients can connect as soon as the
  // constructor returns, because the socket already listens.
  thread_ = std::thread([this] { Serve(); });
}

RawHttpServer::~RawHttpServer() {
  // The flag must be set before the join, or Serve would not end. The listener is closed after it,
  // when the thread no longer polls it. A handler that is still running delays the join until it
  // returns.
  stopping_ = true;
  thread_.join();
  close(listener_);
}

std::string RawHttpServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> RawHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void RawHttpServer::Serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    // Counted before reading, so a client that connects and sends nothing counts as well.
    ++connections_;
    RawConnection connection(fd, stopping_);
    const std::string request = connection.ReadRequest();
    {
      // Recorded before the handler runs, so a test that has its reply also finds the request. The
      // lock ends before the handler, which may therefore call Requests() itself. A request cut
      // short is kept as far as it came.
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    handler_(connection, request);
    close(fd);
  }
}

// Without an empty line the whole input counts as head and the body stays empty.
RawRequest RawRequest::Parse(const std::string& raw) {
  RawRequest request;
  const auto headEnd = raw.find("\r\n\r\n");
  const std::string head = raw.substr(0, headEnd);
  if (headEnd != std::string::npos) request.body = raw.substr(headEnd + 4);
  request.lines = HeadLines(head);
  return request;
}

bool RawRequest::HasLine(std::string_view line) const {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string RawRequest::Header(std::string_view name) const {
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto colon = lines[i].find(':');
    if (colon != std::string::npos &&
        EqualNoCase(std::string_view(lines[i]).substr(0, colon), name)) {
      std::string value = lines[i].substr(colon + 1);
      // For a value of blanks alone the search gives npos, and erase then clears the whole string.
      value.erase(0, value.find_first_not_of(' '));
      return value;
    }
  }
  return {};
}

// Tells a header with an empty value from a missing one, which Header() answers alike.
bool RawRequest::HasHeader(std::string_view name) const {
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto colon = lines[i].find(':');
    if (colon != std::string::npos &&
        EqualNoCase(std::string_view(lines[i]).substr(0, colon), name)) {
      return true;
    }
  }
  return false;
}

// Goes from delimiter to delimiter: CRLF after one opens a part, "--" ends the form. For boundary
// "X" and "--X\r\nA: b\r\n\r\nhi\r\n--X--" the head starts at 5 and ends at 9, the next
// delimiter's CRLF is at 15, so the data is 15 - 9 - 4 = 2 bytes, "hi".
std::vector<FormPart> SplitForm(const std::string& body, const std::string& boundary) {
  const std::string delimiter = "--" + boundary;
  if (body.compare(0, delimiter.size(), delimiter) != 0) return {};
  std::vector<FormPart> parts;
  std::size_t at = delimiter.size();
  while (body.compare(at, 2, "\r\n") == 0) {
    at += 2;
    const auto headEnd = body.find("\r\n\r\n", at);
    if (headEnd == std::string::npos) return {};
    // The CRLF before a delimiter belongs to the delimiter, not to the data, so data that ends in
    // a line break keeps its own.
    const auto next = body.find("\r\n" + delimiter, headEnd + 4);
    if (next == std::string::npos) return {};
    parts.push_back(
        {HeadLines(body.substr(at, headEnd - at)), body.substr(headEnd + 4, next - headEnd - 4)});
    at = next + 2 + delimiter.size();
  }
  if (body.compare(at, 2, "--") != 0) return {};
  return parts;
}

}  // namespace rorizar::testing
