// The ledger of places: finding a mark by its offset, and settling marks, ahead of the count of
// lines by counting on, behind it by counting from where the count stood when it passed them.
#include "tokenizer/PlaceLedger.h"
#include "tokenizer/PlaceLedgerHooks.h"

#include <algorithm>
#include <memory>

namespace funcscan {
namespace detail {

PlaceLedger& TokenizerAccess::places(Tokenizer& t) {
  if (!t.placeLedger) t.placeLedger.reset(new PlaceLedger);
  return *t.placeLedger;
}

void PlaceLedgerDeleter::operator()(PlaceLedger* ledger) const {
  delete ledger;
}

void resetPlaces(PlaceLedger& ledger) {
  ledger.reset();
}
void settlePlacesBeforeRefill(PlaceLedger& ledger, Tokenizer& t) {
  ledger.settleAll(t);
}
void placesRefilled(PlaceLedger& ledger) {
  ledger.dropAnchor();
}
void beforeCountMoves(PlaceLedger& ledger, const Tokenizer& t) {
  ledger.beforeCountMoves(t);
}

SourcePosition PlaceLedger::atBehind(Tokenizer& t, std::uint64_t offset) {
  if (positions.size() < offsets.size()) positions.resize(offsets.size(), Settled{0, {0, 0}});
  const std::size_t i = static_cast<std::size_t>(
      std::lower_bound(offsets.begin(), offsets.end(), offset) - offsets.begin());
  if (isSettled(i)) return positions[i].at;
  return settle(t, i);
}

SourcePosition PlaceLedger::settle(Tokenizer& t, std::size_t i) {
  SourcePosition carried{0, 0};
  const char* const p = TokenizerAccess::startOf(t, offsets[i], carried);
  if (p == nullptr) return store(i, carried);
  const TokenizerAccess::CountPoint now = TokenizerAccess::countPoint(t);
  if (p >= now.at) return store(i, TokenizerAccess::countTo(t, p));
  // Behind the count: from the anchor on to `p`, settling the marks on the way, so that the
  // anchor may move up to `p`.
  TokenizerAccess::setCountPoint(t, anchor);
  SourcePosition at{0, 0};
  for (std::size_t j = 0; j <= i; ++j) {
    if (isSettled(j)) continue;
    const char* const q = TokenizerAccess::startOf(t, offsets[j], carried);
    at = store(j, q == nullptr ? carried : TokenizerAccess::countTo(t, q));
  }
  anchor = TokenizerAccess::countPoint(t);
  TokenizerAccess::setCountPoint(t, now);
  return at;
}

void PlaceLedger::settleAll(Tokenizer& t) {
  if (positions.size() < offsets.size()) positions.resize(offsets.size(), Settled{0, {0, 0}});
  // The last mark not settled, when behind the count, settles all before it; ahead of it, it
  // leaves those before it behind.
  for (int pass = 0; pass < 2; ++pass) {
    std::size_t i = offsets.size();
    while (i > 0 && isSettled(i - 1)) --i;
    if (i == 0) break;
    settle(t, i - 1);
  }
}

void PlaceLedger::forgetAfter(std::uint64_t offset) {
  offsets.resize(static_cast<std::size_t>(std::upper_bound(offsets.begin(), offsets.end(), offset) -
                                          offsets.begin()));
}

void PlaceLedger::keepOnly(const std::vector<std::uint64_t>& held) {
  if (positions.size() < offsets.size()) positions.resize(offsets.size(), Settled{0, {0, 0}});
  std::size_t kept = 0;
  auto h = held.begin();
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    while (h != held.end() && *h < offsets[i]) ++h;
    if (h == held.end()) break;
    if (*h != offsets[i]) continue;
    // A settled entry moves with its mark, which it names.
    offsets[kept] = offsets[i];
    positions[kept] = positions[i];
    ++kept;
  }
  offsets.resize(kept);
  keptLast = kept;
}

void PlaceLedger::reset() {
  if (offsets.capacity() > keptMarks) {
    std::vector<std::uint64_t>().swap(offsets);
    std::vector<Settled>().swap(positions);
  }
  offsets.clear();
  positions.clear();
  keptLast = 0;
  anchored = false;
}

}  // namespace detail
}  // namespace funcscan
