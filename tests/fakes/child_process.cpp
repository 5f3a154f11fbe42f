/*
 * Starts other programs with fork and exec, collects what they print through pipes, and ends one
 * that is still running with a signal followed by waitpid, so that no zombie stays. RunningProgram
 * reads both streams without blocking in Pump, which WaitForOutput and Finish repeat until they
 * have what they need or a deadline passes. DevServer reads standard output just far enough to
 * learn the port, while standard error goes to its log file.
 */
#include "tests/fakes/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace rorizar::journey {

namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into `args`, which must outlive the result unchanged. The exec calls need the
// closing null and take char* without const, hence the cast.
std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> out;
  for (const auto& a : args) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Expects a non-blocking descriptor: read gives -1 once the pipe is empty and 0 once its writers
// have closed, and either ends the loop. A blocking one would hold the caller until end of file.
void Drain(int fd, std::string& into) {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    into.append(buf, static_cast<std::size_t>(n));
  }
}

// The steady clock keeps a change of the system time from moving a deadline.
Clock::time_point After(double seconds) {
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

RunningProgram::RunningProgram(const std::vector<std::string>& argv,
                               const std::string& workingFolder) {
  int out[2];
  int err[2];
  // O_CLOEXEC keeps these ends out of programs started later; the copies dup2 makes as 1 and 2 do
  // not carry the flag and stay open across exec.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    throw std::runtime_error("pipe");
  }
  pid_ = fork();
  if (pid_ == 0) {
    // The setting survives exec, so the kernel kills the program even when no destructor gets to
    // run.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // _exit skips the exit handlers and stream buffers copied from the parent. Status 126 means
    // the folder could not be entered, 127 that exec failed.
    if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(126);
    auto args = Argv(argv);
    execvp(args[0], args.data());
    _exit(127);
  }
  // While the parent held these write ends, the pipes could never reach end of file.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
  if (pid_ < 0) {
    close(out_);
    close(err_);
    throw std::runtime_error("fork");
  }
  // Only the read ends change; the program's own writes still block as usual.
  fcntl(out_, F_SETFL, O_NONBLOCK);
  fcntl(err_, F_SETFL, O_NONBLOCK);
}

RunningProgram::~RunningProgram() {
  if (!ended_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

void RunningProgram::Pump(int waitMs) {
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  poll(fds, 2, waitMs);
  Drain(out_, result_.out);
  Drain(err_, result_.err);
  // WNOHANG makes this return 0 while the program runs. Once it is reaped its pid may be reused,
  // so ended_ stops later waits and kills.
  if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) {
    ended_ = true;
    // What it wrote just before its end is still in the pipes.
    Drain(out_, result_.out);
    Drain(err_, result_.err);
  }
}

bool RunningProgram::WaitForOutput(const std::string& text, double timeoutSeconds) {
  const auto deadline = After(timeoutSeconds);
  for (;;) {
    // Searched before the end is checked, so text in the program's last output still counts.
    if (result_.out.find(text) != std::string::npos) return true;
    if (ended_ || Clock::now() > deadline) return false;
    Pump(10);
  }
}

ProgramResult RunningProgram::Finish(double timeoutSeconds) {
  const auto deadline = After(timeoutSeconds);
  while (!ended_) {
    if (Clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      ended_ = true;
      // Output written before the kill is still in the pipes and is kept.
      Drain(out_, result_.out);
      Drain(err_, result_.err);
      result_.err += "\n[killed after " + std::to_string(timeoutSeconds) + " s]";
      result_.exitCode = -1;
      return result_;
    }
    Pump(50);
  }
  // An end by a signal has no exit status and gives -1 too.
  result_.exitCode = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  return result_;
}

ProgramResult RunProgram(const std::vector<std::string>& argv, double timeoutSeconds,
                         const std::string& workingFolder) {
  return RunningProgram(argv, workingFolder).Finish(timeoutSeconds);
}

TempFolder::TempFolder() {
  std::string pattern = ::testing::TempDir() + "/rorizar-journey-XXXXXX";
  // mkdtemp writes the final name over the X marks in place.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // With an error code, a failed removal does not throw out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

DevServer::DevServer(const std::string& binary, const std::string& folder,
                     const DevServerOptions& options)
    : logPath_(folder + "/devserver.log") {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> argv = {
      binary,         "--port", std::to_string(options.port), "--db", folder + "/devserver.sqlite",
      "--fixed-code", "1234"};
  if (options.reset) argv.push_back("--reset");
  argv.insert(argv.end(), options.extraArgs.begin(), options.extraArgs.end());
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(out[1], 1);
    // Appended, so that a server started again in the same folder keeps what the first logged.
    const int logFd = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (logFd >= 0) dup2(logFd, 2);
    auto args = Argv(argv);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  // The first line says where it listens: "... listening on 127.0.0.1:PORT".
  std::string line;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd fd{out[0], POLLIN, 0};
    // The short wait lets the deadline be checked while the server is silent.
    if (poll(&fd, 1, 100) > 0) {
      char buf[256];
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
  }
  close(out[0]);
  const auto colon = line.rfind(':');
  if (line.find("listening on 127.0.0.1:") == std::string::npos || colon == std::string::npos) {
    // A constructor that throws gets no destructor call, so the child is ended here.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    throw std::runtime_error("the devserver did not report its port: " + line + "\n" +
                             ReadWholeFile(logPath_));
  }
  port_ = std::atoi(line.c_str() + colon + 1);
}

DevServer::~DevServer() {
  Stop();
}

bool DevServer::Stop() {
  if (pid_ <= 0) return false;
  const pid_t pid = pid_;
  // Cleared first, so the destructor's call after an explicit Stop returns at once and signals
  // nothing.
  pid_ = -1;
  kill(pid, SIGTERM);
  int status = 0;
  // Fifty tries 100 ms apart give the server about five seconds.
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

// A file that cannot be opened reads as an empty string.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace rorizar::journey
