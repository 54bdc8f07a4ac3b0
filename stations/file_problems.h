// What a problem with a file the station selection reads or writes leads to. The readers
// report it and show nothing; the program's flow decides. It may end the program (by
// throwing) or return, and the selection then goes on as far as it can: without its list it
// is left as with X, without the notes the note stays empty, without HISTORY.DAT replaced
// the choice stands.
#pragma once

#include <cstdint>
#include <string_view>

#include "datafile/problem.h"
#include "catalogue/notes.h"
#include "catalogue/substation_list.h"

namespace zorval {

class SelectionFileProblems {
 public:
  virtual ~SelectionFileProblems() = default;
  // The subregion's list file could not be opened (reading.problem is none, or the answer
  // names no file) or not read to its end (reading.problem says why).
  virtual void listUnreadable(std::int16_t regionNumber, std::string_view subregionAnswer,
                              const ListReading& reading) = 0;
  // The region's notes file could not be opened or holds no item.
  virtual void notesUnreadable(std::int16_t regionNumber, const NotesReading& reading) = 0;
  // HISTORY.DAT could not be replaced with a new choice; the old file stays as it was.
  virtual void historyNotWritten(const FileProblem& problem) = 0;
};

}  // namespace zorval
