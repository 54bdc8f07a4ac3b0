// The notes file NOTES.<region>: up to 42 texts, the notes that stations refer to by number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "datafile/problem.h"

namespace zorval {

inline constexpr int kMaxNotes = 42;  // notes read from one file

// Notes 1 to 42 (entry 0 unused); entries beyond the file's items stay empty.
using NoteTable = std::array<std::string, kMaxNotes + 1>;

struct NotesReading {
  NoteTable notes{};
  int noteCount = 0;    // items read, 0 to 42
  bool failed = false;  // the file holds no item at all, or cannot be read
  std::optional<FileProblem> problem;  // what failed, when the file could not be read
};

// The DOS name of a region's notes file: "NOTES." and the region number.
std::string notesFileName(std::int16_t regionNumber);

// Reads the text items of a notes file in order, at most 42; stops when only blanks or line
// ends follow an item. A file without any item fails. Never throws.
NotesReading parseNotes(std::string_view content);

// The text of note `noteNumber`, or nothing when the number lies outside 1 to 42 or beyond
// the items read.
const std::string* findNote(const NotesReading& reading, std::int16_t noteNumber);

// Reads the notes file of a region from the current directory. When it cannot be opened or
// holds no item, the reading has failed and names the problem. Shows nothing.
NotesReading readNotes(std::int16_t regionNumber);

}  // namespace zorval
