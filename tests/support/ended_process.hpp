// A process id that names no running process: the id of a child that has already been reaped.
#pragma once

namespace nalvo::testing {

long ended_process_id();

}  // namespace nalvo::testing
