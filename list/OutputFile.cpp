// The output file of -o. Its links are followed by hand, so that a link to a file not yet made
// names where it is to be made; the temporary file is made in the folder of the file it replaces
// (a rename does not cross file systems), with a name that starts with '.' and ends in six
// random characters, so that no walk for sources takes it.
#include "list/OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "output/SignalExit.h"

namespace funcscan {
namespace list {
namespace {

/// The folder part of `path`, with no '/' at its end but for "/" itself; empty for a bare name.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// `path` with every symbolic link of its last part followed; gives 0 or the errno.
int followLinks(std::string path, std::string& followed) {
  constexpr int mostLinks = 40;  // as the kernel allows
  for (int hops = 0; hops <= mostLinks; ++hops) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      followed = path;
      return 0;
    }
    std::string to(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), to.data(), to.size());
    if (length < 0) return errno;
    to.resize(static_cast<std::size_t>(length));
    const std::string folder = folderOf(path);
    if (to[0] == '/' || folder.empty()) {
      path = to;
    } else {
      path = folder;
      if (folder != "/") path += '/';
      path += to;
    }
  }
  return ELOOP;
}

/// The descriptor that `name` stands for where it names one of the program's own ("/dev/stdout",
/// "/dev/fd/N", "/proc/self/fd/N"), else -1.
int namedDescriptor(std::string_view name) {
  if (name == "/dev/stdout") return STDOUT_FILENO;
  if (name == "/dev/stderr") return STDERR_FILENO;
  for (const char* const prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::string_view folder = prefix;
    if (name.substr(0, folder.size()) != folder) continue;
    const std::string_view digits = name.substr(folder.size());
    int fd = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return -1;
    return fd;
  }
  return -1;
}

/// The first line (or bytes) of the file `path`, as far as looksWrittenAs needs; 0 or the errno.
int readStart(const std::string& path, std::string& start) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  start.assign(4096, '\0');
  ssize_t got;
  do {
    got = ::read(fd, start.data(), start.size());
  } while (got < 0 && errno == EINTR);
  const int error = got < 0 ? errno : 0;
  close(fd);
  start.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return error;
}

/// What looksWrittenAs takes a file of `format` to start with, for the message of a refusal.
const char* expectedStart(Format format) {
  switch (format) {
    case Format::text:
      return "its first line does not start as FILE:LINE:COLUMN: does";
    case Format::json:
      return "its first line does not start with {\"file\":";
    case Format::ctags:
      return "its first line does not start with !_TAG_";
    case Format::etags:
      return "it does not start with a form feed and a line end";
  }
  return "";
}

const char* formatName(Format format) {
  switch (format) {
    case Format::text:
      return "text";
    case Format::json:
      return "json";
    case Format::ctags:
      return "ctags";
    case Format::etags:
      return "etags";
  }
  return "";
}

bool digitAt(std::string_view text, std::size_t i) {
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

/// The signals that end the program through SignalExit.
sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&set, sig);
  return set;
}

}  // namespace

bool looksWrittenAs(Format format, std::string_view firstBytes) {
  if (firstBytes.empty()) return true;
  const std::string_view line = firstBytes.substr(0, firstBytes.find('\n'));
  switch (format) {
    case Format::ctags:
      return line.substr(0, 6) == "!_TAG_";
    case Format::etags:
      return firstBytes.substr(0, 2) == "\f\n";
    case Format::json:
      return line.substr(0, 9) == "{\"file\":\"";
    case Format::text: {
      // The name ends at the first ":DIGIT" (a text record escapes every other).
      std::size_t i = line.find(':', 1);
      while (i != std::string_view::npos && !digitAt(line, i + 1)) i = line.find(':', i + 1);
      if (i == std::string_view::npos) return false;
      for (int number = 0; number < 2; ++number) {
        ++i;  // the ':'
        if (!digitAt(line, i)) return false;
        while (digitAt(line, i)) ++i;
        if (i == line.size() || line[i] != ':') return false;
      }
      return line.substr(i, 2) == ": ";
    }
  }
  return false;
}

OutputFile::~OutputFile() {
  abandon();
  if (ownsDescriptor) close(fd);
  if (signalsBlocked) armed();
}

int OutputFile::open(const std::string& name, Format format, std::string& message) {
  if (name == "-") return 0;
  shown = name;
  if (const int given = namedDescriptor(name); given >= 0) {
    if (fcntl(given, F_GETFL) < 0) {
      message = name + ": " + std::strerror(errno);
      return 2;
    }
    how = Kind::direct;
    fd = given;
    return 0;
  }
  if (const int error = followLinks(name, target)) {
    message = name + ": " + std::strerror(error);
    return 2;
  }
  struct stat status;
  if (stat(target.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      message = name + ": " + std::strerror(EISDIR);
      return 2;
    }
    if (!S_ISREG(status.st_mode)) {
      fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) {
        message = name + ": " + std::strerror(errno);
        return 2;
      }
      how = Kind::direct;
      ownsDescriptor = true;
      return 0;
    }
    std::string start;
    if (const int error = readStart(target, start)) {
      message =
          name + ": cannot be read to see that it is an output to replace: " + std::strerror(error);
      return 2;
    }
    if (!looksWrittenAs(format, start)) {
      message = name + ": not a file of --format=" + formatName(format) + " (" +
                expectedStart(format) + "); it is left as it is: remove it first to replace it";
      return 1;
    }
    mode = status.st_mode & 07777;
  } else if (errno == ENOENT) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  } else {
    message = name + ": " + std::strerror(errno);
    return 2;
  }
  const std::string folder = folderOf(name);
  char* const canonical = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  if (canonical == nullptr) {
    message = name + ": cannot make a file in " + (folder.empty() ? "." : folder) + ": " +
              std::strerror(errno);
    return 2;
  }
  namedFolder = canonical;
  std::free(canonical);
  const std::string targetFolder = folderOf(target);
  temporary = (targetFolder.empty()  ? std::string()
               : targetFolder == "/" ? "/"
                                     : targetFolder + "/") +
              "." + baseOf(target) + ".XXXXXX";
  const sigset_t signals = endingSignals();
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  signalsBlocked = true;
  fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    temporary.clear();
    fd = 1;
    armed();
    message = name + ": cannot make a file in " + (targetFolder.empty() ? "." : targetFolder) +
              ": " + std::strerror(error);
    return 2;
  }
  ownsDescriptor = true;
  how = Kind::replaced;
  fchmod(fd, mode);  // best done: a file that keeps mkostemp's 0600 is still a whole output
  return 0;
}

void OutputFile::armed() {
  if (!temporary.empty()) SignalExit::removeOnSignal(temporary.c_str());
  if (signalsBlocked) {
    const sigset_t signals = endingSignals();
    signalsBlocked = false;
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
  }
}

int OutputFile::commit() {
  if (how != Kind::replaced || temporary.empty()) return 0;
  ownsDescriptor = false;
  // A file system may tell of a failed write only at the close.
  int error = close(fd) == 0 ? 0 : errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    abandon();
    return error;
  }
  SignalExit::removeOnSignal(nullptr);
  temporary.clear();
  return 0;
}

void OutputFile::abandon() {
  if (temporary.empty()) return;
  // Removed before it is forgotten, so that a signal in between removes it again, harmlessly.
  unlink(temporary.c_str());
  SignalExit::removeOnSignal(nullptr);
  temporary.clear();
}

}  // namespace list
}  // namespace funcscan
