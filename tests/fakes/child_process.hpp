#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace rorizar::journey {

// What a program run to its end left behind.
struct ProgramResult {
  int exitCode = -1;  // -1 when it was killed for running too long
  std::string out;
  std::string err;
};

// Runs `argv` (the first entry found on PATH when it has no "/") to its end, killing it after
// `timeoutSeconds`.
ProgramResult RunProgram(const std::vector<std::string>& argv, double timeoutSeconds = 120);

// A folder of its own under the test's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The development backend as a child process on a free loopback port, with fixed SMS codes. It
// dies with the test process and is stopped by the destructor.
class DevServer {
 public:
  DevServer(const std::string& binary, const std::string& folder);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;
  int Port() const { return port_; }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

std::string ReadWholeFile(const std::string& path);
bool OnPath(const std::string& program);

}  // namespace rorizar::journey
