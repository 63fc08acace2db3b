// The tickets are a list in output order, linked through a fixed pool of nodes, so that a ticket
// can be placed before another (the files of a folder before the ticket that stood for it) and
// no memory is had per input. One thread at a time writes the head out, without the lock: the
// owner of the head as it appends, or the thread that finished the ticket before it, which goes
// on with each ticket that comes to the head finished.
#include "list/OrderedOutput.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace funcscan {
namespace list {

OrderedOutput::OrderedOutput(RecordWriter& writer, std::size_t window)
    : writer(writer), window(window < 1 ? 1 : window), tickets(this->window + 1) {
  unused.reserve(tickets.size());
  for (std::size_t t = tickets.size(); t-- > 0;) unused.push_back(static_cast<Ticket>(t));
  toExpand.reserve(tickets.size());
}

bool OrderedOutput::isFailure(const Node& node) {
  return node.error != 0 || !node.reason.empty() || node.input.ofWalk();
}

const char* OrderedOutput::reasonOf(const Node& node) {
  if (node.error != 0) return std::strerror(node.error);
  return node.reason.empty() ? node.input.message : node.reason.c_str();
}

bool OrderedOutput::roomFor(Ticket before) const {
  return stop || unused.size() > 1 || (!unused.empty() && before != atEnd && before == head);
}

bool OrderedOutput::hasRoom(Ticket before) {
  const std::lock_guard<std::mutex> lock(mutex);
  return roomFor(before);
}

bool OrderedOutput::waitForRoom(Ticket before) {
  std::unique_lock<std::mutex> lock(mutex);
  while (!roomFor(before) && toExpand.empty()) {
    callerWaits = true;
    callerBefore = before;
    callerWake.wait(lock);
  }
  callerWaits = false;
  return !stop;
}

std::size_t OrderedOutput::room(Ticket before) {
  const std::lock_guard<std::mutex> lock(mutex);
  if (stop) return 0;
  if (unused.size() > 1) return unused.size() - 1;
  return !unused.empty() && before != atEnd && before == head ? 1 : 0;
}

OrderedOutput::Ticket OrderedOutput::take(Input input, Ticket before) {
  const std::lock_guard<std::mutex> lock(mutex);
  return takeOne(input, before);
}

void OrderedOutput::take(Input* inputs, std::size_t count, Ticket before, Ticket* taken) {
  const std::lock_guard<std::mutex> lock(mutex);
  for (std::size_t i = 0; i < count; ++i) taken[i] = takeOne(inputs[i], before);
}

OrderedOutput::Ticket OrderedOutput::takeOne(Input& input, Ticket before) {
  const Ticket t = unused.back();
  unused.pop_back();
  Node& node = tickets[t];
  node.input = std::move(input);
  node.next = before;
  node.previous = before == atEnd ? tail : tickets[before].previous;
  (node.previous == atEnd ? head : tickets[node.previous].next) = t;
  (before == atEnd ? tail : tickets[before].previous) = t;
  return t;
}

void OrderedOutput::append(Ticket t, std::string& records) {
  std::unique_lock<std::mutex> lock(mutex);
  if (stop || records.empty() || tickets[t].dropping) {
    records.clear();
  } else if (t == head && !writing) {
    // What the head held before is written out already: nobody writes, and only its owner
    // appends to it.
    writing = true;
    written(lock, t, records, false);
    writing = false;
  } else if (!hold(t, records)) {
    tickets[t].dropping = true;
  }
}

bool OrderedOutput::hold(Ticket t, std::string& records) {
  std::string& held = tickets[t].records;
  bool ok = true;
  if (held.empty()) {
    held.swap(records);  // no copy, and no memory had where it may be short
  } else {
    try {
      held += records;
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  records.clear();
  return ok;
}

void OrderedOutput::finish(Ticket t, std::string& records, int error, std::string reason) {
  std::unique_lock<std::mutex> lock(mutex);
  Node& node = tickets[t];
  if (stop) {
    records.clear();
    release(t);
    return;
  }
  if (node.dropping) {
    // Memory ran out for its records before: that is the failure it is reported for.
    records.clear();
    error = ENOMEM;
    reason.clear();
  } else if (!hold(t, records) && error == 0 && reason.empty()) {
    error = ENOMEM;
  }
  node.error = error;
  node.reason = std::move(reason);
  node.finished = true;
  writeHead(lock);
}

void OrderedOutput::expand(Ticket t) {
  const std::lock_guard<std::mutex> lock(mutex);
  toExpand.push_back(t);
  expansions.store(toExpand.size(), std::memory_order_relaxed);
  if (callerWaits) callerWake.notify_one();
}

bool OrderedOutput::nextToExpand(Ticket& t) {
  if (expansions.load(std::memory_order_relaxed) == 0) return false;  // mostly: no lock
  const std::lock_guard<std::mutex> lock(mutex);
  if (toExpand.empty()) return false;
  t = toExpand.front();
  toExpand.erase(toExpand.begin());
  expansions.store(toExpand.size(), std::memory_order_relaxed);
  return true;
}

bool OrderedOutput::waitUntilWritten() {
  std::unique_lock<std::mutex> lock(mutex);
  while (!stop && head != atEnd && toExpand.empty()) {
    callerWaits = true;
    callerBefore = atEnd;
    callerWake.wait(lock);
  }
  callerWaits = false;
  if (raised) std::rethrow_exception(raised);
  return stop || head == atEnd;
}

void OrderedOutput::writeHead(std::unique_lock<std::mutex>& lock) {
  if (writing) return;
  writing = true;
  while (!stop && head != atEnd) {
    const Ticket t = head;
    Node& node = tickets[t];
    if (node.records.empty() && !node.finished) break;
    outgoing.clear();
    outgoing.swap(node.records);
    if (node.dropping) outgoing.clear();  // appended while the write that ran out of memory ran
    const bool finished = node.finished;
    const bool failed = finished && isFailure(node);
    if ((!outgoing.empty() || failed) && !written(lock, t, outgoing, finished)) break;
    // Still the head: nothing is placed before a finished ticket, and only this thread moves
    // the head on.
    if (finished) release(t);
  }
  writing = false;
}

bool OrderedOutput::written(std::unique_lock<std::mutex>& lock, Ticket t, std::string& records,
                            bool finished) {
  const Node& node = tickets[t];
  lock.unlock();
  bool ok = false;
  bool memoryShort = false;
  std::exception_ptr raisedNow;
  try {
    bool wrote = true;
    if (!records.empty()) {
      try {
        wrote = writer.write(records);
      } catch (const std::bad_alloc&) {
        records.clear();
        memoryShort = true;
      }
    }
    // A failure is reported even where its records could not be written. Its fields are read
    // here once it is finished alone: nobody changes them then.
    if (finished && (isFailure(node) || memoryShort)) {
      const char* reason = isFailure(node) ? reasonOf(node) : std::strerror(ENOMEM);
      wrote = writer.report(node.input, reason) && wrote;
    }
    ok = wrote;
  } catch (...) {
    raisedNow = std::current_exception();
  }
  lock.lock();
  if (memoryShort && !finished) tickets[t].dropping = true;
  if (!ok) {
    if (raisedNow && !raised) raised = raisedNow;
    stop = true;
    callerWake.notify_one();
  }
  return ok;
}

void OrderedOutput::release(Ticket t) {
  Node& node = tickets[t];
  (node.previous == atEnd ? head : tickets[node.previous].next) = node.next;
  (node.next == atEnd ? tail : tickets[node.next].previous) = node.previous;
  node.records.clear();
  node.error = 0;
  node.reason.clear();
  node.finished = false;
  node.dropping = false;
  unused.push_back(t);
  const std::size_t held = tickets.size() - unused.size();
  if (callerWaits &&
      (held <= window / 2 || head == atEnd || (callerBefore != atEnd && callerBefore == head))) {
    callerWaits = false;
    callerWake.notify_one();
  }
}

}  // namespace list
}  // namespace funcscan
