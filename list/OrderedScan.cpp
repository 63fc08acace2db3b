// The walk takes a ticket of the ordered output for each input, on the calling thread, and hands
// the tickets to the workers, each with a scanner of its own; a worker passes its input's records
// to the ticket as they come and finishes it. A ticket found to be a folder is expanded by the
// walk: the folder's files take their tickets before it, in place.
//
// Threads sleep and wake as seldom as may be, since a wake-up costs more than a small file's
// scan: a worker sleeps only when every ticket handed out is taken, the calling thread only when
// the window is full (and is woken when half of it is free again), and nobody waits for the
// output. The tickets are handed out a few at a time, so that the workers that wait are woken
// once for several (one at a time, fifteen workers slept and woke about once for every three
// small files of a source tree). A worker is started only when a ticket comes and every worker
// is busy, so that a few inputs (an editor's one file, with a thread per processor by default)
// start no more threads.
#include "list/OrderedScan.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "list/InputScanner.h"
#include "list/ThreadSignals.h"

namespace funcscan {
namespace list {
namespace {

using Ticket = OrderedOutput::Ticket;

constexpr std::size_t fillAtOnce = 16;  // inputs taken, and tickets handed out, at a time

/// Scans tickets on one thread, with that thread's scanner, had at the first scan.
class TicketScanner {
 public:
  TicketScanner(const ScanInput& scan, OrderedOutput& output) : scan(scan), output(output) {
    outcome.output = &output;
  }

  void run(Ticket t) {
    const Input& input = output.input(t);
    outcome.records.clear();
    outcome.error = 0;
    outcome.exception.clear();
    outcome.ticket = t;
    if (output.stopped()) {
      output.finish(t, outcome.records);
      return;
    }
    // What the scan raises (memory running out, mostly) is that input's outcome, since on a
    // worker thread it would end the program.
    try {
      if (!scanner) scanner = std::make_unique<InputScanner>();
      scan(input, *scanner, outcome);
    } catch (const std::bad_alloc&) {
      outcome.error = ENOMEM;
    } catch (const std::exception& error) {
      try {
        outcome.exception = error.what();
      } catch (const std::bad_alloc&) {
        outcome.error = ENOMEM;  // not even room for the message
      }
    }
    if (input.mayBeFolder && outcome.error == EISDIR) {
      output.expand(t);  // the walk searches it in its place
      return;
    }
    output.finish(t, outcome.records, outcome.error, std::move(outcome.exception));
  }

 private:
  const ScanInput& scan;
  OrderedOutput& output;
  std::unique_ptr<InputScanner> scanner;
  Outcome outcome;  // one for all, so that the records of each input go to the same memory
};

/// The workers, and the tickets handed to them in turn. With one job, no thread: each ticket is
/// scanned as it is handed out.
// The padding is the point: the counters that threads share have cache lines of their own.
class Workers {  // NOLINT(clang-analyzer-optin.performance.Padding)
 public:
  Workers(std::size_t jobs, std::size_t window, const ScanInput& scan, OrderedOutput& output)
      : jobs(jobs), scan(scan), output(output), own(scan, output), queue(window + 1) {
    workers.reserve(jobs);
    batch.reserve(fillAtOnce);
  }
  ~Workers() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    workReady.notify_all();
    for (std::thread& worker : workers) worker.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  /// Has ticket `t` scanned: now, with one job, or at the next publish().
  void handOut(Ticket t) {
    if (jobs <= 1) {
      own.run(t);
    } else {
      batch.push_back(t);
    }
  }

  /// Gives the workers the tickets handed out (the few the walk took at once), waking the idle
  /// ones and starting more while there are fewer than `jobs`; where no thread can be had,
  /// scans them on this thread.
  void publish() {
    if (batch.empty()) return;
    std::unique_lock<std::mutex> lock(mutex);
    std::uint64_t next = added.load(std::memory_order_relaxed);
    for (const Ticket t : batch) queue[next++ % queue.size()] = t;
    added.store(next, std::memory_order_release);
    const std::size_t count = batch.size();
    batch.clear();
    const std::size_t woken = idleWorkers < count ? idleWorkers : count;
    if (woken == 1) {
      workReady.notify_one();
    } else if (woken > 1) {
      workReady.notify_all();
    }
    for (std::size_t toStart = count - woken;
         toStart > 0 && workers.size() < jobs && !noMoreWorkers; --toStart) {
      lock.unlock();
      noMoreWorkers = !startWorker();
      lock.lock();
    }
    if (!workers.empty()) return;
    lock.unlock();
    Ticket t;
    while (claim(t)) own.run(t);
  }

 private:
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

  /// Takes the next ticket given to the workers, if any, into `t`: without the lock, so that a
  /// worker that finishes an input meets no other on its way to the next.
  bool claim(Ticket& t) {
    std::uint64_t next = taken.load(std::memory_order_relaxed);
    while (next != added.load(std::memory_order_acquire)) {
      t = queue[next % queue.size()];
      if (taken.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
  }

  void work() {
    TicketScanner mine(scan, output);
    for (;;) {
      Ticket t;
      if (claim(t)) {
        mine.run(t);
        continue;
      }
      std::unique_lock<std::mutex> lock(mutex);  // `added` grows, and stops, with it held
      if (stopping) break;
      if (taken.load(std::memory_order_relaxed) != added.load(std::memory_order_relaxed)) continue;
      ++idleWorkers;
      workReady.wait(lock, [this] {
        return stopping ||
               taken.load(std::memory_order_relaxed) != added.load(std::memory_order_relaxed);
      });
      --idleWorkers;
      if (stopping) break;
    }
  }

  const std::size_t jobs;
  const ScanInput& scan;
  OrderedOutput& output;
  TicketScanner own;  // the calling thread's
  std::mutex mutex;
  std::condition_variable workReady;  // for idle workers: a ticket is handed out, or a stop
  std::vector<Ticket> queue;          // ticket number n in queue[n % size]
  // Each on a cache line of its own: every worker claims from `taken`, and `added` is read as
  // often.
  alignas(64) std::atomic<std::uint64_t> added{0};  // the tickets given out; grows with the lock
  alignas(64) std::atomic<std::uint64_t> taken{0};  // the tickets claimed, without the lock
  alignas(64) std::size_t idleWorkers = 0;
  bool stopping = false;
  bool noMoreWorkers = false;        // starting a thread failed once: none is tried again
  std::vector<Ticket> batch;         // handed out, not yet given to the workers; the caller's alone
  std::vector<std::thread> workers;  // started as the tickets come; only the caller touches it
};

/// The walk over the inputs in output order: the walker's, and the files of each folder found
/// where a file was expected, which take their tickets before the folder's. The inputs are
/// taken a few at a time where there is room, the next path's stat done without a lock. Memory
/// running out here is the failure of an input (the walker's own, or the folder to expand),
/// never of the run: the walk has no memory of its own but the walker of such a folder.
void walk(PathWalker& walker, std::size_t atOnce, OrderedOutput& output, Workers& workers) {
  std::optional<PathWalker> folder;
  Ticket folderTicket = OrderedOutput::atEnd;
  Input filled[fillAtOnce];
  Ticket taken[fillAtOnce];
  if (atOnce > fillAtOnce) atOnce = fillAtOnce;
  std::string none;
  std::size_t room = 0;  // what the output last gave, less what was taken since
  for (;;) {
    if (output.stopped()) return;
    if (!folder && output.nextToExpand(folderTicket)) {
      try {
        folder.emplace(walker.folderWalker(output.input(folderTicket).path));
      } catch (const std::bad_alloc&) {
        output.finish(folderTicket, none, ENOMEM);
        continue;
      }
      room = 0;
    }
    const Ticket before = folder ? folderTicket : OrderedOutput::atEnd;
    if (room == 0) room = output.room(before);
    if (room == 0) {
      if (!output.waitForRoom(before)) return;
      continue;  // woken for room, or for a ticket to expand
    }
    bool more = true;
    std::size_t count = 0;
    while (count < room && count < atOnce && more) {
      more = folder ? folder->next(filled[count]) : walker.next(filled[count]);
      if (more) ++count;
    }
    output.take(filled, count, before, taken);
    room -= count;
    for (std::size_t i = 0; i < count; ++i) {
      const Ticket t = taken[i];
      if (output.input(t).ofWalk()) {
        output.finish(t, none, output.input(t).error);
      } else {
        workers.handOut(t);
      }
    }
    workers.publish();
    if (more) continue;
    if (folder) {
      folder.reset();
      room = 0;
      output.finish(folderTicket, none);
    } else if (output.waitUntilWritten()) {
      return;
    }
  }
}

}  // namespace

void scanInOrder(PathWalker& walker, std::size_t jobs, const ScanInput& scan,
                 RecordWriter& writer) {
  if (jobs < 1) jobs = 1;
  std::unique_ptr<OrderedOutput> output;
  std::unique_ptr<Workers> workers;
  try {
    output = std::make_unique<OrderedOutput>(writer, jobs == 1 ? 1 : windowPerThread * jobs);
    workers = std::make_unique<Workers>(jobs, windowPerThread * jobs, scan, *output);
  } catch (const std::bad_alloc&) {
    workers.reset();
    jobs = 1;  // no room for the window: one thread does
    output = std::make_unique<OrderedOutput>(writer, 1);
    workers = std::make_unique<Workers>(jobs, 1, scan, *output);
  }
  walk(walker, jobs == 1 ? 1 : fillAtOnce, *output, *workers);
  workers.reset();             // the workers end before the output they write to
  output->waitUntilWritten();  // raises what the writer raised
}

}  // namespace list
}  // namespace funcscan
