#include "server_log.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace rorizar::devserver {

namespace {

constexpr std::size_t kLongestLine = 64 * 1024;

std::int64_t EpochMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Lines not yet written beyond this are dropped rather than held: a log nobody reads (a full
// pipe) must not grow the server without bound.
constexpr std::size_t kMostPendingBytes = 8 * 1024 * 1024;
// How long request lines may wait to be written together.
constexpr std::chrono::milliseconds kGathering{2};

// Queued lines are packed into one buffer, each as its time, its length and its bytes: a
// request adds to the buffer without a heap block of its own that the writer would have to free
// (a free from another thread contends for the allocator's lock).
struct Packed {
  std::int64_t ms;
  std::uint32_t size;
};

void Pack(std::string& queue, std::int64_t ms, std::string_view text) {
  const Packed head{ms, static_cast<std::uint32_t>(text.size())};
  queue.append(reinterpret_cast<const char*>(&head), sizeof head);
  queue.append(text);
}

// Whole buffers with write(2): a short write or an interruption carries on where it stopped, and
// a log that cannot be written at all is given up on rather than retried forever.
void WriteAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto written = ::write(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

class Stamper {
 public:
  // localtime_r takes the C library's time-zone lock, so it runs once a second in the writer,
  // not once a line on every request thread.
  void Append(std::string& out, std::int64_t sinceEpoch) {
    const std::time_t seconds = static_cast<std::time_t>(sinceEpoch / 1000);
    if (seconds != second_) {
      std::tm local{};
      localtime_r(&seconds, &local);
      std::snprintf(clock_, sizeof clock_, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                    local.tm_sec);
      second_ = seconds;
    }
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03d ", static_cast<int>(sinceEpoch % 1000));
    out += clock_;
    out += ms;
  }

 private:
  std::time_t second_ = -1;
  char clock_[16] = {};
};

class Writer {
 public:
  Writer() : thread_([this] { Run(); }) {}

  ~Writer() {
    {
      std::lock_guard guard(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  // The number the line was given; it is written once `written_` reaches it.
  std::uint64_t Add(std::string_view line, bool mayDrop) {
    const auto ms = EpochMs();
    // A line longer than any the server writes is cut rather than packed with a wrong length.
    line = line.substr(0, kLongestLine);
    std::lock_guard guard(mutex_);
    if (mayDrop && queue_.size() > kMostPendingBytes) {
      ++dropped_;
      return 0;
    }
    Pack(queue_, ms, line);
    // Waking the writer costs a request more than its line does, so request lines wake it only
    // from its idle sleep; once awake it gathers them for a while and writes them in one go.
    if (!mayDrop) {
      ++waiting_;
      wake_.notify_one();
    } else if (idle_) {
      idle_ = false;
      wake_.notify_one();
    }
    return ++given_;
  }

  void WaitFor(std::uint64_t number) {
    std::unique_lock lock(mutex_);
    writtenChanged_.wait(lock, [&] { return written_ >= number || stopped_; });
  }

 private:
  void Run() {
    // Stop signals are for the thread that waits for them, whichever thread made this one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::string batch;
    std::string bytes;
    std::unique_lock lock(mutex_);
    while (true) {
      if (queue_.empty() && dropped_ == 0) {
        if (stopping_) break;
        idle_ = true;
        wake_.wait(lock, [this] { return !queue_.empty() || dropped_ > 0 || stopping_; });
        idle_ = false;
      }
      // A line someone waits for is written at once; lines nobody waits for wait a little for
      // company.
      wake_.wait_for(lock, kGathering, [this] { return waiting_ > 0 || stopping_; });
      batch.swap(queue_);
      waiting_ = 0;
      const auto dropped = dropped_;
      const auto upTo = given_;
      dropped_ = 0;
      lock.unlock();

      bytes.clear();
      if (dropped > 0) {
        stamper_.Append(bytes, EpochMs());
        bytes += std::to_string(dropped) + " request log line(s) dropped: the log fell behind\n";
      }
      for (std::size_t at = 0; at + sizeof(Packed) <= batch.size();) {
        Packed head;
        std::memcpy(&head, batch.data() + at, sizeof head);
        at += sizeof head;
        stamper_.Append(bytes, head.ms);
        bytes.append(batch, at, head.size);
        bytes += '\n';
        at += head.size;
      }
      batch.clear();
      WriteAll(bytes);

      lock.lock();
      written_ = upTo;
      writtenChanged_.notify_all();
    }
    stopped_ = true;
    writtenChanged_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable writtenChanged_;
  std::string queue_;
  // Lines in the queue whose callers wait for them.
  int waiting_ = 0;
  bool idle_ = false;
  std::uint64_t dropped_ = 0;
  std::uint64_t given_ = 0;
  std::uint64_t written_ = 0;
  bool stopping_ = false;
  bool stopped_ = false;
  Stamper stamper_;
  std::thread thread_;
};

Writer& TheWriter() {
  // Made on first use and ended at exit, after main's threads are gone, writing what is left.
  static Writer writer;
  return writer;
}

}  // namespace

void LogLine(std::string_view line) {
  auto& writer = TheWriter();
  writer.WaitFor(writer.Add(line, false));
}

void LogLineSoon(std::string_view line) {
  TheWriter().Add(line, true);
}

}  // namespace rorizar::devserver
