#pragma once

#include <string>
#include <vector>

#include "engine/common/data_array.h"

namespace orv::engine {

// What a read of the raw data file found beside the values.
struct RawTally {
    std::vector<long long> blank_fields;  // per variable, to the last that has one: fields of blanks only (read as 0)
    long long records_after = 0;          // records after the declared subjects' (RDREST)
    std::size_t records_per_subject = 0;  // under the format
};

// Reads the raw data file on LUDAT: for each of the NSUBJ subjects one
// formatted read with the job's run-time format DATFMT (the >FORMAT: text,
// a complete format with its parentheses) of the subject's identifier and
// its NVAR values.  Every subject starts a new record; "/" and format
// reversion let a subject run over several records; blanks in a field are
// ignored and a blank or missing field reads as zero.  SUBJID gets NSUBJ
// identifiers, X the NSUBJ x NVAR data (column-major, row = subject).
// The arrays grow with the subjects read, never beyond NSUBJ.  A bad format
// or a field that cannot be converted ends the run through the run-time,
// whose message names the line of the file and the subject; the end of the
// file before the last subject stops it with a message naming the file,
// the records read, the whole subjects among them and NSUBJ, and, where a
// subject takes several records and the file about one record per declared
// subject, on the line after its likely cause; a
// value or an identifier that is not a finite number (NaN, an infinity)
// stops it with a message naming the file, its record and the value.  When
// several subjects fail, the error is the first failing subject's.
// Returns the blank fields of each variable; the unit stands after the
// subjects' records.
// THREADS: the threads that convert the subjects (0: one per core, or one
// for a small file; 1: subject by subject); the results, the records read,
// the tally and the errors are the same for every count.
RawTally RDRAW(const std::string& DATFMT, int NSUBJ, int NVAR, DataArray& SUBJID, DataArray& X,
               int threads = 0);

// The records of the raw data file after those RDRAW read, up to the last
// one that is not blank: what the file holds beyond the declared subjects.
// A regular file is read on to its end (a failing read ends the count);
// any other file counts 0.
long long RDREST();

}  // namespace orv::engine
