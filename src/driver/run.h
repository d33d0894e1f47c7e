#pragma once

namespace plix {

/// The whole program behind main: chooses the mode from the argument count, loads, walks,
/// and prints or runs. Always returns 0, the exit status of every way the program ends.
int run_plix(int argument_count, const char* const* arguments);

/// Prints the message for a run that ran out of memory.
void report_out_of_memory();

}  // namespace plix
