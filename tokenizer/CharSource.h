// Where a Tokenizer's characters come from: a file or bytes in memory read in text mode, or a
// text held in memory.
// All hand over whole blocks, so the scan pays one virtual call per block, never per character.
#pragma once

#include "NeedsCxx17.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace funcscan {

class CharSource {
 public:
  virtual ~CharSource() = default;

  /// Copies up to `capacity` (at least 2) delivered characters to `dst` and gives how many;
  /// 0 means the input has ended. Raises Error when the source cannot be read.
  virtual std::size_t read(char* dst, std::size_t capacity) = 0;
};

/// Sees the bytes of a text-mode source as they are read, before CR LF is joined: what a reader
/// of the source's lines as written needs (the search patterns of a tags file).
class ByteWatch {
 public:
  virtual ~ByteWatch() = default;
  virtual void take(const char* bytes, std::size_t count) = 0;
};

/// Bytes read in text mode, as a file of them is: CR LF arrives as LF, a lone CR as it is, and a
/// byte 0x1A ends the input; NUL bytes are text like any other. The bytes are read straight
/// into the caller's buffer and translated there.
class TextModeSource : public CharSource {
 public:
  std::size_t read(char* dst, std::size_t capacity) final;
  /// Has `watch` see every block of bytes as read from now on, past a 0x1A up to the end of its
  /// line too; null for none.
  void watchBytes(ByteWatch* watch) { this->watch = watch; }
  /// The errno of the read that raised Error, or 0.
  int readError() const { return failedRead; }

 protected:
  TextModeSource() = default;
  /// Makes the source one to be read from its start.
  void restart() {
    heldCarriageReturn = false;
    ended = false;
    failedRead = 0;
  }
  /// Reads up to `room` (at least 1) bytes into `dst` and gives how many, 0 at the end; sets
  /// `ended` where it knows that no more come. Raises Error, with failedRead set, on a failure.
  virtual std::size_t readBytes(char* dst, std::size_t room) = 0;

  bool ended = false;  // the end or a 0x1A byte has been met
  int failedRead = 0;

 private:
  /// Drops the CR of every CR LF pair in dst[0, n) and gives the new length. A CR in the last
  /// place is held back while more input may bring its LF.
  std::size_t joinLineEnds(char* dst, std::size_t n);
  /// Shows the watch the bytes after a 0x1A in `rest` and after it up to a line end.
  void watchPastEnd(const char* rest, std::size_t count);

  ByteWatch* watch = nullptr;
  bool heldCarriageReturn = false;  // a CR ended the last block; the next byte decides its fate
};

/// A file in text mode. A regular file opened by name is read as far as its size when it was
/// opened (what it grows by later is not read); anything else, and a file whose size is 0, until
/// a read finds its end.
class FileSource : public TextModeSource {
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
  /// Lets go of the file held and reads the open descriptor `fd` (standard input) from where it
  /// stands until a read finds its end, leaving it open. Gives 0, or EISDIR for a directory.
  int adopt(int fd, const std::string& name);
  /// Lets go of the file held: the source gives nothing more.
  void close();
  /// Whether a file is open for reading.
  bool good() const { return fd >= 0; }

 private:
  std::size_t readBytes(char* dst, std::size_t room) override;

  std::string name;
  int fd = -1;
  bool owned = false;        // fd is closed with the source
  std::uint64_t unread = 0;  // of a regular file's size at the open; 0 where it has none
};

/// Bytes held in memory, read as a file of them is (see TextModeSource), NUL bytes and all. The
/// bytes are the caller's, and must stay while they are read.
class BytesSource : public TextModeSource {
 public:
  BytesSource() = default;
  explicit BytesSource(std::string_view bytes) { open(bytes); }
  /// Reads `bytes` from their start in place of those held.
  void open(std::string_view bytes) {
    restart();
    this->bytes = bytes;
    at = 0;
  }

 private:
  std::size_t readBytes(char* dst, std::size_t room) override;

  std::string_view bytes;
  std::size_t at = 0;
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
