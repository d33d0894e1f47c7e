/*
 * Runs one system call at a time in a confined child process and judges the confinement by how
 * that child ends. Each table row names the call, the memory use allowed and the expected ending;
 * run_confined forks, prepares descriptors and a page, confines, makes the call and turns the wait
 * status into an Outcome. The only test first runs an attempt that does nothing, so that a machine
 * or build without confinement leads to a skip and not to a table full of failures.
 */
#include "common/confinement.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plix {
namespace {

// What a confined child met, told by how it ended.
enum class Outcome { Survived, KilledBySigsys, NotConfined, Other };

// Both codes differ from 0, so the parent can tell them from success. A call that merely returns
// an error exits with 4, which run_confined reports as Other: a refusal by errno passes neither as
// survival nor as a kill.
constexpr int EXIT_NOT_CONFINED = 3;
constexpr int EXIT_CALL_FAILED = 4;
// A descriptor open before the confinement that is not one of the standard streams.
constexpr int OTHER_DESCRIPTOR = 5;

/// Whatever a hijacked run might try, on `page`, a read-write page mapped beforehand;
/// -1 when the call itself failed.
using Attempt = long (*)(void* page);

/// Runs `attempt` in a child confined as `memory` says, its standard streams on /dev/null.
Outcome run_confined(MemoryUse memory, Attempt attempt) {
  // The attempt runs in a child because a forbidden call kills the process that makes it, which
  // would otherwise be the test program itself.
  const pid_t child = ::fork();
  if (child < 0) return Outcome::Other;
  if (child == 0) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);  // a killed child leaves no core file behind
    // Opening, duplicating and mapping must come before the confinement, which would kill the
    // child for opening a file or, under ReleaseOnly, for mapping memory. On /dev/null a read
    // returns 0 and a one-byte write returns 1, so neither looks like the -1 of a failed call.
    const int null_device = ::open("/dev/null", O_RDWR);
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, OTHER_DESCRIPTOR}) {
      ::dup2(null_device, descriptor);
    }
    void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // _exit skips the exit handlers and the buffered output that the child inherited from the test
    // program, which would otherwise run or appear twice.
    if (!confine_to_standard_streams(memory)) ::_exit(EXIT_NOT_CONFINED);
    ::_exit(attempt(page) == -1 ? EXIT_CALL_FAILED : 0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return Outcome::Other;
  // Death by another signal, such as SIGSEGV, is not taken for the filter at work; it falls
  // through to Other.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) return Outcome::KilledBySigsys;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Outcome::Survived;
  if (WIFEXITED(status) && WEXITSTATUS(status) == EXIT_NOT_CONFINED) return Outcome::NotConfined;
  return Outcome::Other;
}

struct AttemptCase {
  const char* name;
  MemoryUse memory;
  Attempt attempt;
  Outcome expected;
};

// Lies at namespace scope because the attempts are plain function pointers, so their lambdas can
// capture nothing.
char byte_buffer[1];
constexpr long PROT_ALL = PROT_READ | PROT_WRITE | PROT_EXEC;
constexpr long PRIVATE_ANONYMOUS = MAP_PRIVATE | MAP_ANONYMOUS;

// Reduces the mapped address to 0, since the caller only asks whether the result is -1.
long map_memory(long protection) {
  return ::syscall(SYS_mmap, nullptr, 4096, protection, PRIVATE_ANONYMOUS, -1, 0) == -1 ? -1 : 0;
}

// Most attempts use raw system calls, so that the call number and the arguments reach the filter
// as written. The brk call has no -1 to report at this level, so an address of 0 is turned into -1
// by hand. In the case with high bits the descriptor is 0x100000005, whose low 32 bits are 5:
// neither the whole value nor the low half names a standard stream.
const AttemptCase ATTEMPT_CASES[] = {
    // What a run needs.
    {"read standard input", MemoryUse::ReleaseOnly,
     [](void*) { return ::syscall(SYS_read, STDIN_FILENO, byte_buffer, 1); }, Outcome::Survived},
    {"write standard output", MemoryUse::ReleaseOnly, [](void*) { return ::syscall(SYS_write, STDOUT_FILENO, "x", 1); },
     Outcome::Survived},
    {"write standard error", MemoryUse::ReleaseOnly, [](void*) { return ::syscall(SYS_write, STDERR_FILENO, "x", 1); },
     Outcome::Survived},
    {"unmap memory", MemoryUse::ReleaseOnly, [](void* page) { return ::syscall(SYS_munmap, page, 4096); },
     Outcome::Survived},
    {"move the program break", MemoryUse::ReleaseOnly, [](void*) { return ::syscall(SYS_brk, 0) == 0 ? -1L : 0L; },
     Outcome::Survived},
    {"map read-write memory when growing", MemoryUse::GrowAndRelease,
     [](void*) { return map_memory(PROT_READ | PROT_WRITE); }, Outcome::Survived},
    // What a hijacked run would try.
    {"open a file", MemoryUse::ReleaseOnly,
     [](void*) { return ::syscall(SYS_openat, AT_FDCWD, "/etc/hostname", O_RDONLY); }, Outcome::KilledBySigsys},
    {"start a program", MemoryUse::ReleaseOnly,
     [](void*) {
       // If this call went through, /bin/true would replace the child and exit with 0, which reads
       // as Survived and fails the case.
       char* const arguments[] = {const_cast<char*>("true"), nullptr};
       return ::syscall(SYS_execve, "/bin/true", arguments, nullptr);
     },
     Outcome::KilledBySigsys},
    {"start a process", MemoryUse::ReleaseOnly, [](void*) { return static_cast<long>(::fork()); },
     Outcome::KilledBySigsys},
    {"open a socket", MemoryUse::ReleaseOnly, [](void*) { return ::syscall(SYS_socket, AF_INET, SOCK_STREAM, 0); },
     Outcome::KilledBySigsys},
    {"make memory writable and executable", MemoryUse::GrowAndRelease,
     [](void* page) { return ::syscall(SYS_mprotect, page, 4096, PROT_ALL); }, Outcome::KilledBySigsys},
    {"map executable memory", MemoryUse::GrowAndRelease, [](void*) { return map_memory(PROT_READ | PROT_EXEC); },
     Outcome::KilledBySigsys},
    {"map writable and executable memory", MemoryUse::GrowAndRelease, [](void*) { return map_memory(PROT_ALL); },
     Outcome::KilledBySigsys},
    {"map memory when only releasing", MemoryUse::ReleaseOnly, [](void*) { return map_memory(PROT_READ | PROT_WRITE); },
     Outcome::KilledBySigsys},
    {"read another descriptor", MemoryUse::ReleaseOnly,
     [](void*) { return ::syscall(SYS_read, OTHER_DESCRIPTOR, byte_buffer, 1); }, Outcome::KilledBySigsys},
    {"write another descriptor", MemoryUse::ReleaseOnly,
     [](void*) { return ::syscall(SYS_write, OTHER_DESCRIPTOR, "x", 1); }, Outcome::KilledBySigsys},
    {"write on a descriptor with high bits set", MemoryUse::ReleaseOnly,
     [](void*) { return ::syscall(SYS_write, 0x100000000L | OTHER_DESCRIPTOR, "x", 1); }, Outcome::KilledBySigsys},
#if defined(__x86_64__)
    // The x32 table: the same architecture in the filter's eyes, a high bit in the number.
    {"write through the x32 table", MemoryUse::ReleaseOnly,
     [](void*) { return ::syscall(0x40000000L | SYS_write, STDOUT_FILENO, "x", 1); }, Outcome::KilledBySigsys},
#endif
};

// Comparing names and not enum values makes a failed case print words such as "survived" in place
// of a number.
const char* outcome_name(Outcome outcome) {
  switch (outcome) {
    case Outcome::Survived: return "survived";
    case Outcome::KilledBySigsys: return "killed by SIGSYS";
    case Outcome::NotConfined: return "not confined";
    case Outcome::Other: break;
  }
  return "ended otherwise";
}

// The colon belongs to the match, since newer kernels also report a line that starts with
// "Seccomp_filters". If /proc cannot be read, the loop never runs and the answer is false.
bool kernel_reports_seccomp() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Seccomp:")) return true;
  }
  return false;
}

TEST(ConfinementTest, StopsAllButTheStandardStreamsAndMemory) {
  // NotConfined has three readings, asked in this order: a kernel without seccomp and a build
  // without confinement are skipped, and what remains is a real failure.
  if (run_confined(MemoryUse::ReleaseOnly, [](void*) { return 0L; }) == Outcome::NotConfined) {
    if (!kernel_reports_seccomp()) GTEST_SKIP() << "this kernel has no seccomp";
    if (!confinement_built_in()) GTEST_SKIP() << "sanitizer builds do not confine";
    FAIL() << "the filter was refused";
  }
  for (const AttemptCase& test : ATTEMPT_CASES) {
    EXPECT_STREQ(outcome_name(run_confined(test.memory, test.attempt)), outcome_name(test.expected)) << test.name;
  }
}

}  // namespace
}  // namespace plix
