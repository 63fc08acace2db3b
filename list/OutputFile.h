// Where funcscan-list's output goes: standard output, or the FILE of -o, made whole in a
// temporary file beside it and renamed into place at the end, so that an editor that reads FILE
// meanwhile sees the old one or the new one, never a part; a FIFO, a device or a descriptor of
// /dev/fd is written as it is, streaming.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "list/Records.h"

namespace funcscan {
namespace list {

/// Whether `firstBytes`, the start of an existing file, can be one that funcscan-list writes in
/// `format`: empty; ctags: "!_TAG_" first; etags: "\f\n" first; json: a first line that starts as
/// a record does, '{"file":'; text: a first line that starts FILE:LINE:COLUMN: (a name, ':',
/// digits, ':', digits, ": "). A file that is not, -o refuses to replace.
bool looksWrittenAs(Format format, std::string_view firstBytes);

class OutputFile {
 public:
  enum class Kind {
    standardOutput,
    direct,    // a file that is not a regular one, or a descriptor: written as it is
    replaced,  // a regular file (or none yet) replaced whole at commit()
  };

  OutputFile() = default;
  /// Removes the temporary file unless committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Opens `name` for output in `format` ("-": standard output). A replaced file's temporary
  /// file is made with SIGINT, SIGTERM and SIGHUP blocked, and they stay blocked until armed()
  /// (or until this fails), so that no signal comes before it is known to remove. Gives 0, or
  /// the exit status of the failure (1: an existing file that is no output of `format`, left as
  /// it is; 2: no file can be made) with the message to follow "funcscan-list: " in `message`.
  int open(const std::string& name, Format format, std::string& message);
  /// Once the output buffer's signals are installed: a signal from now on removes the temporary
  /// file (see SignalExit::removeOnSignal), and the signals are unblocked.
  void armed();

  Kind kind() const { return how; }
  int descriptor() const { return fd; }
  /// The name of the output in messages: "standard output", or FILE as given.
  const std::string& shownName() const { return shown; }
  /// For a replaced file: its folder as named (links not followed, made canonical), the folder
  /// that the names in a tags file are relative to.
  const std::string& folder() const { return namedFolder; }

  /// Puts the output, written whole, in place of FILE: gives 0 or the errno of the failure (the
  /// temporary file is then removed and FILE left as it was).
  int commit();
  /// Removes the temporary file: FILE stays as it was.
  void abandon();

 private:
  Kind how = Kind::standardOutput;
  int fd = 1;
  std::string shown = "standard output";
  std::string target;     // the file replaced: FILE with its links followed
  std::string temporary;  // beside it, removed on a signal
  std::string namedFolder;
  mode_t mode = 0;
  bool ownsDescriptor = false;
  bool signalsBlocked = false;
};

}  // namespace list
}  // namespace funcscan
