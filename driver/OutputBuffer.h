// A large output buffer on a file descriptor that remembers the first write failure, so that the
// program can tell a full disk or a closed standard output from success.
#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>

namespace funcscan {

class OutputBuffer : public std::streambuf {
 public:
  OutputBuffer(int fd, std::size_t size);
  ~OutputBuffer() override;
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  /// The errno of the first failed write, or 0. After a failure, output is dropped.
  int failure() const { return error; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool writeAll(const char* data, std::size_t size);
  bool drain();

  int fd;
  std::unique_ptr<char[]> storage;
  std::size_t size;
  int error = 0;
};

}  // namespace funcscan
