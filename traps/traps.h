// Traps: at most one guarded operation is armed at a time.
//
// A guarded operation arms its trap on entry (a TrapGuard on the stack) and disarms it on
// every way out, so an error later in the flow never reaches a trap of an earlier operation.
// Errors are BasicError exceptions; the guarded code catches them where the trap's handler runs.
#pragma once

#include <optional>

namespace zorval {

enum class Trap {
  history,         // opening and reading HISTORY.DAT at start-up
  predictionFile,  // opening and reading a stored prediction file
  substationList,  // opening SUBSTA\SUBREG.<suffix>
  notes,           // opening and reading NOTES.<region>
  referenceFile,   // opening REFSTA\<name>.xhc and reading its header
  constituents,    // each constituent line of a constants file, and each build step
  printer,         // opening the printer and sending the report header
  graphicsMode,    // setting the 640 x 480 graphics mode
};

// The trap armed now, if any.
std::optional<Trap> armedTrap();

// Arms a trap for the lifetime of the guard. Arming while another trap is armed is a
// programmer error (asserted).
class TrapGuard {
 public:
  explicit TrapGuard(Trap trap);
  ~TrapGuard();
  TrapGuard(const TrapGuard&) = delete;
  TrapGuard& operator=(const TrapGuard&) = delete;
};

}  // namespace zorval
