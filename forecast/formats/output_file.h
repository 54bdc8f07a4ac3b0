// Where an answer goes: standard output, or a file written whole or not at all.
#pragma once

#include <string>
#include <string_view>

namespace zorval::tides {

// Text as a terminal may show it: the control characters (C0 but tab, line feed and the CR of
// a CR LF; DEL; C1, U+0080 to U+009F, in UTF-8) written as \x1b or \u009b, so that outside text
// (a station's name, a file's field, an argument) cannot move the cursor, set the window's
// title or change the terminal's state. Everything else stays as it is.
std::string escapeControls(std::string_view text);

// The text for the file descriptor: escaped (escapeControls) when it is a terminal, as it is
// otherwise.
std::string forTerminal(int fd, std::string_view text);

// Writes content to standard output ("" or "-"), or to the file. On a terminal the content is
// shown with its control characters escaped (escapeControls); redirected, it is written as it is. A regular file (or a new one)
// is written through a temporary file beside it and a rename, so it holds the whole output or
// stays as it was; a file the user may not write is refused as it is ("Permission denied").
// A symbolic link is followed, a dangling one too: the file it names is written and the link
// stays. A device or a FIFO is written to as it is, never replaced. On SIGINT, SIGTERM or
// SIGHUP during the write the temporary file is removed before the program ends by the signal.
// Throws Failure.
void writeOutput(const std::string& content, const std::string& file);

}  // namespace zorval::tides
