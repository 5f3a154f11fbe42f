#include "server_log.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rorizar::devserver {

namespace {

constexpr std::size_t kLongestLine = 64 * 1024;

std::int64_t EpochMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Lines of one thread not yet written beyond this are dropped rather than held: a log nobody
// reads (a full pipe) must not grow the server without bound.
constexpr std::size_t kMostPendingBytes = 4 * 1024 * 1024;
// How long request lines may wait to be written together.
constexpr std::chrono::milliseconds kGathering{2};
// The writer also looks now and then while it has nothing to do, whatever it was told.
constexpr std::chrono::milliseconds kLongestIdle{100};

// Queued lines are packed, each as its number, its time, its length and its bytes: a request
// adds to a buffer without a heap block of its own that the writer would have to free (a free
// from another thread contends for the allocator's lock).
struct Packed {
  std::uint64_t number;
  std::int64_t ms;
  std::uint32_t size;
};

void Pack(std::string& queue, const Packed& head, std::string_view text) {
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

// Each thread queues its lines in a slot of its own, so that no request waits for another's
// line: on a busy machine a thread holding a shared lock is often descheduled, and every other
// request then waits for it. Lines are numbered from one counter as they are queued, and the
// writer puts them back in that order.
struct Slot {
  std::mutex mutex;
  std::string queue;
  bool owned = false;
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

  Slot& SlotOfThisThread() {
    // Given back when the thread ends, for the next thread to take.
    struct Held {
      Slot* slot = nullptr;
      ~Held() {
        if (!slot) return;
        std::lock_guard guard(slot->mutex);
        slot->owned = false;
      }
    };
    thread_local Held held;
    if (held.slot) return *held.slot;
    std::lock_guard guard(mutex_);
    for (const auto& slot : slots_) {
      std::lock_guard slotGuard(slot->mutex);
      if (!slot->owned) {
        slot->owned = true;
        held.slot = slot.get();
        return *slot;
      }
    }
    slots_.push_back(std::make_unique<Slot>());
    slots_.back()->owned = true;
    held.slot = slots_.back().get();
    return *held.slot;
  }

  // The line's number plus one, which `written_` reaches once it is written; 0 when dropped.
  std::uint64_t Add(std::string_view line, bool mayDrop) {
    Slot& slot = SlotOfThisThread();
    const auto ms = EpochMs();
    // A line longer than any the server writes is cut rather than packed with a wrong length.
    line = line.substr(0, kLongestLine);
    std::uint64_t number = 0;
    {
      // The number is taken under the slot's lock, so that the writer, which reads the counter
      // before it empties the slots, finds every line numbered below what it read.
      std::lock_guard guard(slot.mutex);
      if (mayDrop && slot.queue.size() > kMostPendingBytes) {
        dropped_.fetch_add(1);
        return 0;
      }
      number = next_.fetch_add(1);
      Pack(slot.queue, {number, ms, static_cast<std::uint32_t>(line.size())}, line);
    }
    // Waking the writer costs a request more than its line does, so request lines wake it only
    // from its idle sleep; once awake it gathers lines for a while and writes them in one go.
    if (!mayDrop || idle_.load()) {
      std::lock_guard guard(mutex_);
      if (!mayDrop) ++waiting_;
      woken_ = true;
      wake_.notify_one();
    }
    return number + 1;
  }

  void WaitFor(std::uint64_t count) {
    std::unique_lock lock(mutex_);
    writtenChanged_.wait(lock, [&] { return written_ >= count || stopped_; });
  }

 private:
  struct Line {
    Packed head;
    std::string_view text;
  };

  void Run() {
    // Stop signals are for the thread that waits for them, whichever thread made this one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::vector<Slot*> slotsInHand;
    std::vector<std::string> batches;
    std::string carried, carriedNext;
    std::vector<Line> lines;
    std::string bytes;
    std::uint64_t written = 0;
    std::unique_lock lock(mutex_);
    while (true) {
      if (written == next_.load() && carried.empty()) {
        if (stopping_) break;
        // Told apart from a request that queued its line just before this: either it sees the
        // writer idle and wakes it, or the writer sees its line's number.
        idle_ = true;
        if (written == next_.load()) {
          wake_.wait_for(lock, kLongestIdle, [this] { return woken_ || stopping_; });
        }
        idle_ = false;
      }
      // A line someone waits for is written at once; lines nobody waits for wait a little for
      // company.
      wake_.wait_for(lock, kGathering, [this] { return waiting_ > 0 || stopping_; });
      woken_ = false;
      waiting_ = 0;
      // Slots are never removed, and each stays where it is; the list itself may grow meanwhile.
      slotsInHand.clear();
      for (const auto& slot : slots_) slotsInHand.push_back(slot.get());
      lock.unlock();

      const std::uint64_t below = next_.load();
      batches.resize(slotsInHand.size());
      for (std::size_t i = 0; i < slotsInHand.size(); ++i) {
        std::lock_guard guard(slotsInHand[i]->mutex);
        batches[i].swap(slotsInHand[i]->queue);
      }
      lines.clear();
      carriedNext.clear();
      const auto unpack = [&](const std::string& batch) {
        for (std::size_t at = 0; at + sizeof(Packed) <= batch.size();) {
          Packed head;
          std::memcpy(&head, batch.data() + at, sizeof head);
          at += sizeof head;
          const std::string_view text(batch.data() + at, head.size);
          at += head.size;
          // Numbered after the counter was read: a line numbered before it may not be in hand
          // yet, so this one waits for the next round.
          if (head.number >= below) {
            Pack(carriedNext, head, text);
          } else {
            lines.push_back({head, text});
          }
        }
      };
      unpack(carried);
      for (const auto& batch : batches) unpack(batch);
      std::sort(lines.begin(), lines.end(),
                [](const Line& a, const Line& b) { return a.head.number < b.head.number; });

      bytes.clear();
      if (const auto dropped = dropped_.exchange(0); dropped > 0) {
        stamper_.Append(bytes, EpochMs());
        bytes += std::to_string(dropped) + " request log line(s) dropped: the log fell behind\n";
      }
      for (const auto& line : lines) {
        stamper_.Append(bytes, line.head.ms);
        bytes += line.text;
        bytes += '\n';
      }
      WriteAll(bytes);
      written = below;
      carried.swap(carriedNext);
      for (auto& batch : batches) batch.clear();

      lock.lock();
      written_ = written;
      writtenChanged_.notify_all();
    }
    stopped_ = true;
    writtenChanged_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable writtenChanged_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::atomic<std::uint64_t> next_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<bool> idle_{false};
  // Lines queued whose callers wait for them.
  int waiting_ = 0;
  bool woken_ = false;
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
