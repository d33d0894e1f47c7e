#pragma once
// Confining the process to its standard streams once it has everything it needs, so that
// code gone wrong (a fault in generated machine code, a hostile input meeting a bug) cannot
// open files, start programs or reach the network.

namespace plix {

/// What the process may still do with memory once confined.
enum class MemoryUse {
  /// Give memory back (unmap it, move the program break): for a run whose memory is all
  /// in place.
  ReleaseOnly,
  /// Also map new memory, never executable: for work whose size the input decides.
  GrowAndRelease,
};

/// Installs a seccomp filter (no_new_privs first) under which the process can only read
/// standard input, write standard output and standard error, use memory as `memory` says
/// and end; any other system call ends the process at once with SIGSYS. True when the
/// filter took effect; false where the kernel has no seccomp or refuses it, or the build
/// has no filter (see below); the process then goes on as before.
bool confine_to_standard_streams(MemoryUse memory);

/// False for builds without the filter: sanitizer builds, whose runtimes make calls of
/// their own at any time (a pipe to probe memory, threads and ptrace for the leak check),
/// and processors the filter is not written for.
bool confinement_built_in();

}  // namespace plix
