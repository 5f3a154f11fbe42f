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

// A program running in the background, its output collected as it comes. It dies with the test
// process, and the destructor kills it if it is still running, so a failing test leaves nothing
// behind.
class RunningProgram {
 public:
  // Starts `argv` (the first entry found on PATH when it has no "/"), in `workingFolder` when
  // one is given.
  explicit RunningProgram(const std::vector<std::string>& argv,
                          const std::string& workingFolder = "");
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Waits until the program's standard output holds `text`; false when it ended or
  // `timeoutSeconds` passed first.
  bool WaitForOutput(const std::string& text, double timeoutSeconds);
  // Waits for the program's end, killing it after `timeoutSeconds`.
  ProgramResult Finish(double timeoutSeconds = 120);
  // The running program's process id (its /proc entry stays readable until it is waited for).
  pid_t Pid() const { return pid_; }

 private:
  // Reads what has arrived, waiting up to `waitMs` for something; notes the program's end.
  void Pump(int waitMs);

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool ended_ = false;
  int status_ = 0;
  ProgramResult result_;
};

// Runs `argv` to its end (see RunningProgram), killing it after `timeoutSeconds`.
ProgramResult RunProgram(const std::vector<std::string>& argv, double timeoutSeconds = 120,
                         const std::string& workingFolder = "");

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

struct DevServerOptions {
  int port = 0;       // 0: a free one, read from the server's first line
  bool reset = true;  // seed the database afresh
  std::vector<std::string> extraArgs;
};

// The development backend as a child process on a loopback port, with fixed SMS codes (1234),
// its database `folder`/devserver.sqlite and its log appended to `folder`/devserver.log. It
// dies with the test process and is stopped by the destructor.
class DevServer {
 public:
  DevServer(const std::string& binary, const std::string& folder,
            const DevServerOptions& options = {});
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;
  int Port() const { return port_; }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::string& LogPath() const { return logPath_; }
  // SIGTERM, then SIGKILL after a grace period; true when it ended by itself with status 0.
  bool Stop();

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string logPath_;
};

std::string ReadWholeFile(const std::string& path);
bool OnPath(const std::string& program);

}  // namespace rorizar::journey
