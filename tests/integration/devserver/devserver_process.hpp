#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace rorizar::devserver_test {

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The built service as a child process on a free loopback port. The child dies with the test
// process (PR_SET_PDEATHSIG) and is killed by the destructor, so a failing or crashing test
// leaves no server behind.
class DevServerProcess {
 public:
  // Starts the server with `--port 0` and `args`; throws std::runtime_error when it does not
  // report its port within a few seconds.
  DevServerProcess(const std::vector<std::string>& args, const std::string& logPath);
  DevServerProcess(const DevServerProcess&) = delete;
  DevServerProcess& operator=(const DevServerProcess&) = delete;
  ~DevServerProcess();

  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // False once the process has ended on its own (it crashed or exited).
  bool Running();
  // Stops with SIGTERM (SIGKILL after a grace period); the exit status, or -1 when killed.
  int Stop();
  // Ends it with SIGKILL at once, as a crash would: nothing of it runs after this.
  void Kill();

 private:
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  int port_ = 0;
  int exitStatus_ = -1;
  bool reaped_ = false;
};

// Runs the server binary to its end with `args`: its exit code and everything it printed.
struct ProgramRun {
  int exitCode = -1;
  std::string output;
};
ProgramRun RunServerProgram(const std::vector<std::string>& args);

std::string ServerBinary();
std::string ReadFile(const std::string& path);

}  // namespace rorizar::devserver_test
