/*
 * Starts the server binary as a child with fork and exec, either as a long-lived service or as a
 * single run to its end. Both ways build the argument array before the fork, send the child's
 * output into a pipe and read that pipe against a 15 second deadline. The service's constructor
 * returns only after it has read the port from the child's first line. From then on reaped_ guards
 * the process id: once the child has been waited for, the id is no longer signalled and the stored
 * exit status is the answer.
 */
#include "devserver_process.hpp"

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

namespace rorizar::devserver_test {

namespace {

using Clock = std::chrono::steady_clock;

// The array only borrows the strings, so binary and args must stay alive and unchanged until the
// exec. It is built before the fork because allocating memory in the child is not
// async-signal-safe. execv needs the null pointer as the end mark.
std::vector<char*> Argv(const std::string& binary, std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(const std::string& binary, std::vector<char*>& argv, int stdoutFd,
                            int stderrFd) {
  // The setting survives execv of an ordinary binary. It fires when the thread that forked ends,
  // which may be earlier than the end of the whole test process.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The copies made by dup2 do not carry the close-on-exec flag, so they stay open in the server
  // while the original descriptors close at the exec.
  dup2(stdoutFd, STDOUT_FILENO);
  dup2(stderrFd, STDERR_FILENO);
  execv(binary.c_str(), argv.data());
  // Reached only if execv failed. _exit skips the exit handlers and stream buffers copied from the
  // test process, which would otherwise run or be flushed twice.
  _exit(127);
}

// Waits for the child for up to `limit`; true once reaped.
bool WaitFor(pid_t pid, std::chrono::milliseconds limit, int& status) {
  const auto deadline = Clock::now() + limit;
  while (true) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

TempFolder::TempFolder() {
  // mkdtemp writes the chosen name over the X characters, so it needs a buffer it may change; the
  // string then holds the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "rorizar-devserver-test-XXXXXX");
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ServerBinary() {
  return RORIZAR_BINARY_DIR "/devserver/rorizar-devserver";
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

DevServerProcess::DevServerProcess(const std::vector<std::string>& args,
                                   const std::string& logPath) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (logFd < 0) throw std::runtime_error("cannot open " + logPath);

  const auto binary = ServerBinary();
  // Port 0 makes the system choose a free port, so several servers can run side by side.
  std::vector<std::string> all = {"--port", "0"};
  all.insert(all.end(), args.begin(), args.end());
  auto argv = Argv(binary, all);
  pid_ = fork();
  if (pid_ == 0) ExecChild(binary, argv, pipeFds[1], logFd);
  // The parent must give up its own write end. While it stayed open, the read below would not see
  // the end of the stream when the child dies, and a failed start would take the full 15 seconds
  // to notice.
  close(pipeFds[1]);
  close(logFd);
  stdoutFd_ = pipeFds[0];
  if (pid_ < 0) throw std::runtime_error("fork failed");

  // The first line names the port; anything else within the grace period is a failed start.
  std::string line;
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  while (line.find('\n') == std::string::npos) {
    // The rest is worked out anew in each round, so the 15 seconds cover the whole wait and not
    // each piece of output.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd fd{stdoutFd_, POLLIN, 0};
    if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) <= 0) break;
    char buffer[256];
    const auto n = read(stdoutFd_, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  const auto colon = line.rfind(':', line.find('\n'));
  if (line.find("listening on 127.0.0.1:") == std::string::npos || colon == std::string::npos) {
    // The destructor does not run for an object whose constructor throws, so the child has to be
    // ended here.
    Stop();
    throw std::runtime_error("the server did not start; it printed \"" + line + "\"; log:\n" +
                             ReadFile(logPath));
  }
  port_ = std::atoi(line.c_str() + colon + 1);
}

DevServerProcess::~DevServerProcess() {
  Stop();
  if (stdoutFd_ >= 0) close(stdoutFd_);
}

bool DevServerProcess::Running() {
  if (reaped_) return false;
  int status = 0;
  // This call reaps a child that has ended, so its exit status must be stored now; it cannot be
  // asked for again, and a later Stop returns the stored value.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    reaped_ = true;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  return true;
}

int DevServerProcess::Stop() {
  // After reaping, the system may give the same id to another process, so a signal sent then could
  // hit a stranger.
  if (pid_ <= 0 || reaped_) return exitStatus_;
  kill(pid_, SIGTERM);
  int status = 0;
  if (!WaitFor(pid_, std::chrono::seconds(5), status)) {
    // SIGKILL cannot be caught or ignored, so the blocking wait that follows comes to an end.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    reaped_ = true;
    exitStatus_ = -1;
    return exitStatus_;
  }
  reaped_ = true;
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return exitStatus_;
}

void DevServerProcess::Kill() {
  if (pid_ <= 0 || reaped_) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  reaped_ = true;
  exitStatus_ = -1;
}

ProgramRun RunServerProgram(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const auto binary = ServerBinary();
  auto all = args;
  auto argv = Argv(binary, all);
  const pid_t pid = fork();
  // Both output streams share one pipe, so the text is collected in the order in which it was
  // written.
  if (pid == 0) ExecChild(binary, argv, pipeFds[1], pipeFds[1]);
  close(pipeFds[1]);
  if (pid < 0) throw std::runtime_error("fork failed");

  ProgramRun run;
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd fd{pipeFds[0], POLLIN, 0};
    if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) <= 0) break;
    char buffer[4096];
    // The pipe is emptied while the program runs; a program that prints more than the pipe holds
    // would otherwise block and not reach its end.
    const auto n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  // The end of output is not yet the end of the process, so it gets two more seconds. If it is
  // killed instead, exitCode keeps its default of -1 and the output read so far is still returned.
  if (!WaitFor(pid, std::chrono::seconds(2), status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return run;
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace rorizar::devserver_test
