#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace rorizar::testing {

// One accepted connection of a RawHttpServer, for replies that must be byte-exact or broken on
// purpose (cut short, never sent).
class RawConnection {
 public:
  RawConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

  // Reads one request: the head up to the empty line, then as many body bytes as its
  // Content-Length announces. Gives up (returning what it has) at the deadline or on close.
  std::string ReadRequest(std::chrono::milliseconds deadline = std::chrono::seconds(10));
  void Write(std::string_view bytes);
  // True when the client closed its end before the server was stopped or the deadline passed.
  bool WaitForClientClose(std::chrono::milliseconds deadline);

 private:
  int fd_;
  const std::atomic<bool>& stopping_;
};

// A tiny HTTP server on 127.0.0.1 and a port of the system's choice, serving one connection at a
// time on its own thread with a handler written by the test. Every request read through
// ReadRequest is kept for the test to inspect.
class RawHttpServer {
 public:
  using Handler = std::function<void(RawConnection&, const std::string& request)>;

  explicit RawHttpServer(Handler handler);
  ~RawHttpServer();
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  int Port() const { return port_; }
  std::string Url(std::string_view path) const;
  std::vector<std::string> Requests() const;
  int Connections() const { return connections_; }

 private:
  void Serve();

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A whole reply with a Content-Length, on a connection that closes after it.
std::string RawReply(std::string_view status, std::string_view body);

// A loopback port on which nothing listens: taken from the system, then given back.
int FreeLoopbackPort();

// Splits a raw request into its head lines (without CRLF) and its body.
struct RawRequest {
  std::vector<std::string> lines;
  std::string body;
  static RawRequest Parse(const std::string& raw);
  bool HasLine(std::string_view line) const;
  // The value of the first header of that name (case-insensitive), or empty.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// One part of a multipart/form-data body: its header lines (without CRLF) and its data.
struct FormPart {
  std::vector<std::string> headers;
  std::string data;
};

// The parts of a multipart/form-data body; empty when the body is not well formed.
std::vector<FormPart> SplitForm(const std::string& body, const std::string& boundary);

}  // namespace rorizar::testing
