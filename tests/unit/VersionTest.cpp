// The library's version call gives the version the build was configured with.
#include <gtest/gtest.h>

#include <string>

#include "funcscan.h"

namespace funcscan {
namespace {

TEST(Version, LibraryVersionIsTheProjectVersion) {
  EXPECT_EQ(std::string(libraryVersion()), FUNCSCAN_PROJECT_VERSION);
}

}  // namespace
}  // namespace funcscan
