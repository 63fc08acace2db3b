// Standard descriptors that a program was started without: opened on /dev/null, so that no file
// the program opens later (an input, a list, a temporary file) takes descriptor 0, 1 or 2 and
// gets what was meant for standard output or standard error.
#pragma once

namespace funcscan {

/// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, in the mode that makes it
/// fail as the closed one would: standard input write-only, so that a read of it fails,
/// standard output and standard error read-only, so that a write fails with EBADF. Gives 0, or
/// the errno of an open that failed (the descriptors before it opened). Call it first, before
/// anything is opened and before any thread starts.
int openClosedStandardDescriptors() noexcept;

}  // namespace funcscan
