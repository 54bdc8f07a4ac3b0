// Dialogs: see err.h.
#include "traps/err.h"
