// A ring of inputs in order: the calling thread walks and fills it, the workers take the inputs
// in turn and scan them, and the worker that finishes the first one not yet handed over hands it
// over, with every finished one after it. The ring's bound keeps the memory held by finished
// outcomes in proportion to the threads.
//
// Threads sleep and wake as seldom as may be, since a wake-up costs more than a small file's
// scan: a worker sleeps only when every input put in is taken, the calling thread only when the
// ring is full (and is woken when half of it is free again), and nobody waits for a hand-over.
// The calling thread puts the inputs in a few at a time, so that the workers that wait are woken
// once for several (one at a time, fifteen workers slept and woke about once for every three
// small files of a source tree).
// A worker is started only when an input comes and every worker is busy, so that a few inputs
// (an editor's one file, with a thread per processor by default) start no more threads.
#include "list/OrderedScan.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "list/Definition.h"
#include "list/ThreadSignals.h"

namespace funcscan {
namespace list {
namespace {

bool scanAll(PathWalker& walker, std::size_t jobs, const ScanInput& scan,
             const DeliverOutcome& deliver);

/// Scans `input`; what the scan raises (memory running out, mostly) is that input's outcome,
/// since on a worker thread it would end the program.
void scanOne(const ScanInput& scan, const Input& input, Outcome& outcome) {
  try {
    scan(input, outcome);
  } catch (const std::exception& error) {
    try {
      outcome.exception = error.what();
    } catch (const std::bad_alloc&) {
      outcome.error = ENOMEM;  // not even room for the message
    }
  }
}

/// Whether `input` is a PATH taken for a file that is a folder after all (see
/// Input::mayBeFolder); its open said so, and it is searched in its place.
bool isFolder(const Input& input, const Outcome& outcome) {
  return input.mayBeFolder && outcome.error == EISDIR;
}

/// Hands over the outcome of `input`, or the outcomes of the folder it turns out to be. False
/// stops the walk.
bool handOver(const PathWalker& walker, std::size_t jobs, const ScanInput& scan,
              const DeliverOutcome& deliver, const Input& input, Outcome& outcome) {
  if (!isFolder(input, outcome)) return deliver(input, outcome);
  PathWalker inside = walker.folderWalker(input.path);
  return scanAll(inside, jobs, scan, deliver);
}

struct Slot {
  Input input;
  Outcome outcome;
  bool done = false;
};

class Ring {
 public:
  Ring(PathWalker& walker, std::size_t jobs, const ScanInput& scan, const DeliverOutcome& deliver)
      : walker(walker), jobs(jobs), scan(scan), deliver(deliver), slots(windowPerThread * jobs) {
    workers.reserve(jobs);
  }
  ~Ring() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    workReady.notify_all();
    for (std::thread& worker : workers) worker.join();
  }
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;

  /// Puts the inputs of the walk in, as room comes, until the walk ends or the hand-over stops,
  /// and waits until every input put in is handed over. Gives false after a stop; raises what
  /// a hand-over raised.
  bool run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      if (!stopping && added - handedOver() == slots.size()) {
        callerWaits = true;
        callerWake.wait(lock, [this] { return stopping || !callerWaits; });
      }
      if (stopping) break;
      // The free slots from `added` on are no worker's before `added` counts them: a few are
      // filled without the lock, as the walk's stat of the next path may take a while, and
      // put in at once, so that idle workers are woken once for several inputs.
      const std::size_t room = slots.size() - static_cast<std::size_t>(added - handedOver());
      const std::size_t batch = workers.empty() ? 1 : room < fillAtOnce ? room : fillAtOnce;
      const std::uint64_t first = added;
      lock.unlock();
      std::size_t filled = 0;
      bool more = true;
      while (filled < batch && (more = walker.next(slots[(first + filled) % slots.size()].input)))
        ++filled;
      lock.lock();
      for (std::size_t i = 0; i < filled; ++i) {
        slots[added % slots.size()].outcome.mayWriteNow = [this, turn = added] {
          return handedOver() == turn;
        };
        ++added;
      }
      if (filled == 0) break;
      // The idle workers are woken; each input more starts a thread, while there are fewer than
      // `jobs`: a few inputs need no more threads, and none waits while a thread could be had.
      const std::size_t woken = idleWorkers < filled ? idleWorkers : filled;
      if (woken == 1) {
        workReady.notify_one();
      } else if (woken > 1) {
        workReady.notify_all();
      }
      for (std::size_t toStart = filled - woken;
           toStart > 0 && workers.size() < jobs && !noMoreWorkers; --toStart) {
        lock.unlock();
        noMoreWorkers = !startWorker();
        lock.lock();
      }
      if (workers.empty()) {
        while (taken != added) takeOne(lock);  // no thread could be had: the caller scans
      }
      if (!more) break;
    }
    walkEnded = true;
    callerWake.wait(lock, [this] { return stopping || handedOver() == added; });
    if (failure) std::rethrow_exception(failure);
    return !stopping;
  }

 private:
  std::uint64_t handedOver() const { return handed.load(std::memory_order_acquire); }

  /// False where the system has no thread to give (memory or a limit on threads): the threads
  /// started so far go on with the work, or the caller alone.
  bool startWorker() {
    try {
      const ProcessSignalsBlocked inWorkers;  // signals to the program go to this thread
      workers.emplace_back([this] { work(); });
      return true;
    } catch (const std::system_error&) {
      return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  void work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      if (!stopping && taken == added) {
        ++idleWorkers;
        workReady.wait(lock, [this] { return stopping || taken != added; });
        --idleWorkers;
      }
      if (stopping) break;
      takeOne(lock);
    }
    lock.unlock();
    releaseThreadScanner();  // what the scans on this thread kept from file to file
  }

  /// Scans the next input put in and hands over what is finished in turn; called with the lock
  /// held and at least one input not taken.
  void takeOne(std::unique_lock<std::mutex>& lock) {
    Slot& slot = slots[taken++ % slots.size()];
    if (slot.input.kind != Input::failure) {
      lock.unlock();
      scanOne(scan, slot.input, slot.outcome);
      lock.lock();
    }
    slot.done = true;
    handOverDone(lock);
  }

  /// Hands over the finished inputs at the head of the ring, unless another thread does it now
  /// (it sees this one done before it stops).
  void handOverDone(std::unique_lock<std::mutex>& lock) {
    if (handing) return;
    handing = true;
    for (;;) {
      const std::uint64_t next = handedOver();
      if (stopping || next == added) break;
      Slot& slot = slots[next % slots.size()];
      if (!slot.done) break;
      lock.unlock();
      bool goOn = false;
      std::exception_ptr raised;
      try {
        goOn = handOver(walker, jobs, scan, deliver, slot.input, slot.outcome);
      } catch (...) {
        raised = std::current_exception();
      }
      slot = Slot{};
      lock.lock();
      handed.store(next + 1, std::memory_order_release);
      if (raised) failure = raised;
      if (!goOn) {
        stopping = true;
        workReady.notify_all();
      }
      const std::uint64_t held = added - (next + 1);
      if (stopping || (callerWaits && held <= slots.size() / 2) || (walkEnded && held == 0)) {
        callerWaits = false;
        callerWake.notify_one();
      }
    }
    handing = false;
  }

  static constexpr std::size_t fillAtOnce = 16;  // inputs put in at a time, where there is room

  PathWalker& walker;
  const std::size_t jobs;
  const ScanInput& scan;
  const DeliverOutcome& deliver;
  std::mutex mutex;
  std::condition_variable workReady;     // for idle workers: an input is put in, or a stop
  std::condition_variable callerWake;    // for the caller: room in the ring, the end, or a stop
  std::vector<Slot> slots;               // input number n in slots[n % size]
  std::uint64_t added = 0;               // the inputs put in
  std::uint64_t taken = 0;               // the inputs taken by the workers
  std::atomic<std::uint64_t> handed{0};  // the inputs handed over; read without the lock
  std::size_t idleWorkers = 0;
  bool handing = false;  // a thread is handing over
  bool callerWaits = false;
  bool walkEnded = false;
  bool stopping = false;
  bool noMoreWorkers = false;        // starting a thread failed once: none is tried again
  std::exception_ptr failure;        // what a hand-over raised
  std::vector<std::thread> workers;  // started as the inputs come; only the caller touches it
};

/// The inputs one after another on the calling thread.
bool scanInTurn(PathWalker& walker, std::size_t jobs, const ScanInput& scan,
                const DeliverOutcome& deliver) {
  Input input;
  Outcome outcome;  // one for all, so that the records of each file go to the same memory
  while (walker.next(input)) {
    outcome.clear();
    if (input.kind != Input::failure) scanOne(scan, input, outcome);
    if (!handOver(walker, jobs, scan, deliver, input, outcome)) return false;
  }
  return true;
}

bool scanAll(PathWalker& walker, std::size_t jobs, const ScanInput& scan,
             const DeliverOutcome& deliver) {
  if (jobs <= 1) return scanInTurn(walker, jobs, scan, deliver);
  std::unique_ptr<Ring> ring;
  try {
    ring = std::make_unique<Ring>(walker, jobs, scan, deliver);
  } catch (const std::bad_alloc&) {
    return scanInTurn(walker, jobs, scan, deliver);  // no room for the ring: one thread does
  }
  return ring->run();
}

}  // namespace

void scanInOrder(PathWalker& walker, std::size_t jobs, const ScanInput& scan,
                 const DeliverOutcome& deliver) {
  scanAll(walker, jobs, scan, deliver);
}

}  // namespace list
}  // namespace funcscan
