/*
 * Reads a region's numbered notes into a fixed table. readNotes loads the file and hands its text
 * to parseNotes, and turns numbered errors into a problem stored in the reading; findNote then
 * looks a note up in that reading.
 */
#include "catalogue/notes.h"

#include "datafile/hostfile.h"
#include "datafile/items.h"
#include "datafile/errors.h"

namespace zorval {

std::string notesFileName(std::int16_t regionNumber) { return "NOTES." + std::to_string(regionNumber); }

NotesReading parseNotes(std::string_view content) {
  NotesReading reading;
  ItemReader reader{std::string(content)};
  if (reader.onlyBlanksLeft()) {
    reading.failed = true;
    return reading;
  }
  try {
    for (int k = 1; k <= kMaxNotes; ++k) {
      reading.notes[k] = reader.readText();
      // Counted only after the read succeeded, so an error on a later item leaves the count at the
      // last whole note.
      reading.noteCount = k;
      if (reader.onlyBlanksLeft()) break;
    }
  } catch (const NumberedError&) {
    // Only blanks can be left when a text item cannot be read; what was read stands.
  }
  return reading;
}

const std::string* findNote(const NotesReading& reading, std::int16_t noteNumber) {
  if (noteNumber < 1 || noteNumber > kMaxNotes || noteNumber > reading.noteCount) return nullptr;
  // The pointer leads into the reading and is valid only while that lives unchanged.
  return &reading.notes[noteNumber];
}

NotesReading readNotes(std::int16_t regionNumber) {
  const std::string name = notesFileName(regionNumber);
  NotesReading reading;
  try {
    reading = parseNotes(readWholeFile(name));
    // parseNotes knows no file name, so the problem for a file without items is filled in here.
    if (reading.failed) reading.problem = FileProblem{name, ErrorNumber::inputPastEndOfFile, 0, {}};
  } catch (const NumberedError& error) {
    reading.failed = true;
    reading.problem = fileProblem(name, error);
  }
  return reading;
}

}  // namespace zorval
