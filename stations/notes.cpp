#include "stations/notes.h"

#include "datafile/hostfile.h"
#include "datafile/items.h"
#include "datafile/errors.h"

namespace zorval {
namespace {

// True when nothing but blanks and line ends stands before the end of the file, which is
// its last character or a DOS end-of-file mark, whatever follows that mark.
bool onlyTrailingFrom(std::string_view content, std::size_t offset) {
  for (std::size_t i = offset; i < content.size(); ++i) {
    const char c = content[i];
    if (c == '\x1a') return true;
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

}  // namespace

std::string notesFileName(std::int16_t regionNumber) { return "NOTES." + std::to_string(regionNumber); }

NotesReading parseNotes(std::string_view content) {
  NotesReading reading;
  if (onlyTrailingFrom(content, 0)) {
    reading.failed = true;
    return reading;
  }
  ItemReader reader{std::string(content)};
  try {
    for (int k = 1; k <= kMaxNotes; ++k) {
      reading.notes[k] = reader.readText();
      reading.noteCount = k;
      if (onlyTrailingFrom(content, reader.position())) break;
    }
  } catch (const BasicError&) {
    // Only blanks can be left when a text item cannot be read; what was read stands.
  }
  return reading;
}

const std::string* findNote(const NotesReading& reading, std::int16_t noteNumber) {
  if (noteNumber < 1 || noteNumber > kMaxNotes || noteNumber > reading.noteCount) return nullptr;
  return &reading.notes[noteNumber];
}

NotesReading readNotes(std::int16_t regionNumber) {
  const std::string name = notesFileName(regionNumber);
  NotesReading reading;
  try {
    reading = parseNotes(readWholeFile(name));
    if (reading.failed) reading.problem = FileProblem{name, ErrorNumber::inputPastEndOfFile, 0, {}};
  } catch (const BasicError& error) {
    reading.failed = true;
    reading.problem = fileProblem(name, error);
  }
  return reading;
}

}  // namespace zorval
