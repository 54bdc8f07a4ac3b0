#include "traps/traps.h"

#include <cassert>

namespace zorval {
namespace {
std::optional<Trap> armed;  // the program has one thread
}  // namespace

std::optional<Trap> armedTrap() { return armed; }

TrapGuard::TrapGuard(Trap trap) {
  assert(!armed && "a trap is already armed");
  armed = trap;
}

TrapGuard::~TrapGuard() { armed.reset(); }

}  // namespace zorval
