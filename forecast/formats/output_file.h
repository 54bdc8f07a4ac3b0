// Where an answer goes: standard output, or a file written whole or not at all.
#pragma once

#include <string>

namespace zorval::tides {

// Writes content to standard output ("" or "-"), or to the file. A regular file (or a new one)
// is written through a temporary file beside it and a rename, so it holds the whole output or
// stays as it was; a file the user may not write is refused as it is ("Permission denied").
// A symbolic link is followed, a dangling one too: the file it names is written and the link
// stays. A device or a FIFO is written to as it is, never replaced. On SIGINT, SIGTERM or
// SIGHUP during the write the temporary file is removed before the program ends by the signal.
// Throws Failure.
void writeOutput(const std::string& content, const std::string& file);

}  // namespace zorval::tides
