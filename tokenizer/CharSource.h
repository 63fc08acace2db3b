// Where a Tokenizer's characters come from: a file read in text mode, or a text held in memory.
// Both hand over whole blocks, so the scan pays one virtual call per block, never per character.
#pragma once

#include "NeedsCxx17.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace funcscan {

class CharSource {
 public:
  virtual ~CharSource() = default;

  /// Copies up to `capacity` (at least 2) delivered characters to `dst` and gives how many;
  /// 0 means the input has ended. Raises Error when the source cannot be read.
  virtual std::size_t read(char* dst, std::size_t capacity) = 0;
};

/// A named file in text mode: CR LF arrives as LF, a lone CR as it is, and a byte 0x1A ends the
/// input. Reads straight into the caller's buffer and translates there. A regular file is read
/// as far as its size when it was opened (what it grows by later is not read); anything else,
/// and a file whose size is 0, until a read finds its end.
class FileSource : public CharSource {
 public:
  /// A source of nothing until open() is called.
  FileSource() = default;
  explicit FileSource(const std::string& name) { open(name); }
  ~FileSource() override { close(); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  /// Lets go of the file held and opens the one named `name`, to be read from its start. Gives 0,
  /// or the errno of the failed open or fstat: EISDIR for a directory, which is never read. The
  /// memory of the source stays from file to file.
  int open(const std::string& name);
  /// Lets go of the file held: the source gives nothing more.
  void close();
  /// Whether a file is open for reading.
  bool good() const { return fd >= 0; }
  std::size_t read(char* dst, std::size_t capacity) override;
  /// The errno of the read that raised Error, or 0.
  int readError() const { return failedRead; }

 private:
  /// Drops the CR of every CR LF pair in dst[0, n) and gives the new length. A CR in the last
  /// place is held back while more input may bring its LF.
  std::size_t joinLineEnds(char* dst, std::size_t n);

  std::string name;
  int fd = -1;
  bool heldCarriageReturn = false;  // a CR ended the last block; the next byte decides its fate
  bool ended = false;               // the file's end or a 0x1A byte has been met
  std::uint64_t unread = 0;         // of a regular file's size at the open; 0 where it has none
  int failedRead = 0;
};

/// A text held in memory, delivered unchanged up to its first NUL byte.
class StringSource : public CharSource {
 public:
  StringSource() = default;
  explicit StringSource(const std::string& text) { open(text); }
  /// Takes `text` in place of the text held, to be read from its start.
  void open(const std::string& text);
  std::size_t read(char* dst, std::size_t capacity) override;

 private:
  std::string text;
  std::size_t pos = 0;
};

}  // namespace funcscan
