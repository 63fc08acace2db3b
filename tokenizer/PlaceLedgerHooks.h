// What the tokenizer tells its ledger of places (tokenizer/PlaceLedger.h): that it opens a new
// source, that a refill is about to drop the text the marks lie in, and that its count of lines
// moves on. Declared here, below both, so that the tokenizer reaches the ledger, which counts by
// the tokenizer's own lines, without including it. Not installed.
#pragma once

namespace funcscan {

class Tokenizer;

namespace detail {

class PlaceLedger;

/// Forgets every mark, and the room that a large file made the ledger take.
void resetPlaces(PlaceLedger& ledger);
/// Before a refill drops the text: settles every mark, while the token handed out last still
/// has its place in the buffer.
void settlePlacesBeforeRefill(PlaceLedger& ledger, Tokenizer& t);
/// After the refill: the text the ledger's anchor lay in has gone, with every mark settled.
void placesRefilled(PlaceLedger& ledger);
/// Before the count of lines moves on from where it stands.
void beforeCountMoves(PlaceLedger& ledger, const Tokenizer& t);

}  // namespace detail
}  // namespace funcscan
