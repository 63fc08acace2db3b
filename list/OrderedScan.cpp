// A window of inputs in order: the calling thread walks and fills it, the workers take the
// inputs not yet scanned, and the calling thread hands over the first one once it is done. The
// window's bound keeps the memory held by finished outcomes in proportion to the threads.
#include "list/OrderedScan.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "list/ThreadSignals.h"

namespace funcscan {
namespace list {
namespace {

struct Slot {
  Input input;
  Outcome outcome;
  bool done = false;
};

class Window {
 public:
  Window(const ScanInput& scan, std::size_t jobs) : scan(scan) {
    const ProcessSignalsBlocked inWorkers;  // signals to the program go to this thread
    for (std::size_t i = 0; i < jobs; ++i) workers.emplace_back([this] { work(); });
  }
  ~Window() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
      pending.clear();
    }
    workReady.notify_all();
    for (std::thread& worker : workers) worker.join();
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  std::size_t size() {
    std::lock_guard<std::mutex> lock(mutex);
    return slots.size();
  }

  void add(Input input) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      slots.push_back(Slot{std::move(input), {}, false});
      Slot& slot = slots.back();
      if (slot.input.kind == Input::failure) {
        slot.done = true;
        return;
      }
      pending.push_back(&slot);
    }
    workReady.notify_one();
  }

  /// Waits until the first input is done and gives it; the reference stays good until pop.
  Slot& first() {
    std::unique_lock<std::mutex> lock(mutex);
    slotDone.wait(lock, [this] { return slots.front().done; });
    return slots.front();
  }

  void pop() {
    std::lock_guard<std::mutex> lock(mutex);
    slots.pop_front();
  }

 private:
  void work() {
    for (;;) {
      Slot* slot;
      {
        std::unique_lock<std::mutex> lock(mutex);
        workReady.wait(lock, [this] { return stopping || !pending.empty(); });
        if (stopping) return;
        slot = pending.front();
        pending.pop_front();
      }
      slot->outcome.mayWriteNow = [this, slot] {
        std::lock_guard<std::mutex> lock(mutex);
        return &slots.front() == slot;
      };
      scan(slot->input, slot->outcome);
      {
        std::lock_guard<std::mutex> lock(mutex);
        slot->done = true;
      }
      slotDone.notify_one();
    }
  }

  const ScanInput& scan;
  std::mutex mutex;
  std::condition_variable workReady;
  std::condition_variable slotDone;
  std::deque<Slot> slots;  // a deque keeps the slots in place as it grows and shrinks at its ends
  std::deque<Slot*> pending;
  bool stopping = false;
  std::vector<std::thread> workers;
};

}  // namespace

void scanInOrder(PathWalker& walker, std::size_t jobs, const ScanInput& scan,
                 const DeliverOutcome& deliver) {
  Input input;
  if (jobs <= 1) {
    while (walker.next(input)) {
      Outcome outcome;
      if (input.kind != Input::failure) scan(input, outcome);
      if (!deliver(input, outcome)) return;
    }
    return;
  }
  // Room for a slow file at the head while the other threads go on: with sixteen inputs per
  // thread, fifteen threads stood idle for a third of the kernel tree behind its large headers.
  const std::size_t bound = windowPerThread * jobs;
  Window window(scan, jobs);
  bool more = true;
  for (;;) {
    while (more && window.size() < bound) {
      more = walker.next(input);
      if (more) window.add(std::move(input));
    }
    if (window.size() == 0) return;
    Slot& first = window.first();
    const bool goOn = deliver(first.input, first.outcome);
    window.pop();
    if (!goOn) return;
  }
}

}  // namespace list
}  // namespace funcscan
