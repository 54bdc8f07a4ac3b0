#include "traps/traps.h"

#include <gtest/gtest.h>

#include "traps/errors.h"

namespace zorval {
namespace {

TEST(Traps, ArmedOnlyWhileTheGuardLives) {
  EXPECT_FALSE(armedTrap().has_value());
  {
    TrapGuard guard(Trap::history);
    EXPECT_EQ(armedTrap(), Trap::history);
  }
  EXPECT_FALSE(armedTrap().has_value());
  try {
    TrapGuard guard(Trap::notes);
    throw BasicError(ErrorNumber::fileNotFound);
  } catch (const BasicError&) {
    EXPECT_FALSE(armedTrap().has_value()) << "an error leaving the operation disarms its trap";
  }
}

TEST(ErrorNumbers, StandardTextsAndHostErrors) {
  EXPECT_EQ(errorText(ErrorNumber::inputPastEndOfFile), "Input past end of file");
  EXPECT_EQ(errorText(ErrorNumber::overflow), "Overflow");
  EXPECT_EQ(errorText(ErrorNumber::deviceUnavailable), "Device unavailable");
  EXPECT_EQ(errorText(ErrorNumber::pathFileAccessError), "Path/File access error");
  EXPECT_EQ(errorNumberFromErrno(ENOENT), ErrorNumber::fileNotFound);
  EXPECT_EQ(errorNumberFromErrno(EACCES), ErrorNumber::permissionDenied);
  EXPECT_EQ(errorNumberFromErrno(ENOSPC), ErrorNumber::diskFull);
}

}  // namespace
}  // namespace zorval
