// The one error type of the scanner: a message and nothing else. Raised where a fault is found
// and caught only by the driver, which reports the message and goes on with the next file.
#pragma once

#include "NeedsCxx17.h"

#include <exception>
#include <string>
#include <utility>

namespace funcscan {

class Error : public std::exception {
 public:
  explicit Error(std::string message) : message(std::move(message)) {}
  const char* what() const noexcept override { return message.c_str(); }

 private:
  std::string message;
};

}  // namespace funcscan
