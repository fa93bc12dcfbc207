// What the report says the input stage did beside the job's own words:
// smoothing asked for and not done, a matrix file that is not written,
// blank fields read as 0, subjects in the data file beyond those declared.
#pragma once

#include <string>
#include <vector>

#include "engine/control/jobset.h"
#include "engine/control/rundata.h"

namespace orv::engine {

// The report lines that close the MODEL block, one string a line; none for
// a job the input stage read as asked.  Called once the labels are read.
std::vector<std::string> input_notes(const JOBSET& job, const RUNDATA& run);

}  // namespace orv::engine
