#include "common/confinement.h"

// A filter written out by hand rather than through libseccomp: a score of instructions, no
// library to install or to ship, and every rule visible here. A forbidden call kills the
// process (SIGSYS) rather than failing with an error: code that makes one has gone wrong,
// and an error it might ignore would let it go on.

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PLIX_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLIX_SANITIZED 1
#endif

#if defined(__linux__) && !defined(PLIX_SANITIZED)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

// The filter checks that a call comes from the architecture the process was built for: the
// same number means another call under another architecture's table.
#if defined(__x86_64__)
#define PLIX_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define PLIX_AUDIT_ARCH AUDIT_ARCH_AARCH64
#elif defined(__riscv) && __riscv_xlen == 64 && defined(AUDIT_ARCH_RISCV64)
#define PLIX_AUDIT_ARCH AUDIT_ARCH_RISCV64
#endif
#endif

#if defined(PLIX_AUDIT_ARCH)

namespace plix {
namespace {

enum class Verdict : std::uint8_t { Kill, Allow };

/// Where a jump goes: a number of instructions further on (0 is the next), or a verdict.
struct Target {
  bool is_verdict;
  Verdict verdict;
  std::uint8_t skip;
};

constexpr Target NEXT{false, Verdict::Kill, 0};
constexpr Target KILL{true, Verdict::Kill, 0};
constexpr Target ALLOW{true, Verdict::Allow, 0};
constexpr Target skip(std::uint8_t count) { return {false, Verdict::Kill, count}; }

// The low 32 bits of a call's argument, which is all the kernel reads of a descriptor or a
// protection.
constexpr std::uint32_t low_word_of_argument(std::size_t index) {
  static_assert(std::endian::native == std::endian::little);
  return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + index * sizeof(std::uint64_t));
}

/// A filter program as it is written: straight-line rules whose jumps to the two verdicts,
/// placed at the end, are resolved once the length is known.
class FilterProgram {
 public:
  void load(std::uint32_t offset) { add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset), NEXT, NEXT); }
  void jump_if_equal(std::uint32_t value, Target equal, Target other) {
    add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 0), equal, other);
  }
  void jump_if_any_bit(std::uint32_t mask, Target set, Target clear) {
    add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, mask, 0, 0), set, clear);
  }
  void allow_call(long call) { jump_if_equal(static_cast<std::uint32_t>(call), ALLOW, NEXT); }

  /// The finished program; anything no rule allowed is killed.
  sock_fprog finish() {
    const std::size_t kill_at = size_;
    const std::size_t allow_at = size_ + 1;
    for (std::size_t index = 0; index < size_; ++index) {
      instructions_[index].jt = offset(index, true_targets_[index], kill_at, allow_at);
      instructions_[index].jf = offset(index, false_targets_[index], kill_at, allow_at);
    }
    instructions_[kill_at] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    instructions_[allow_at] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    return {static_cast<unsigned short>(size_ + 2), instructions_.data()};
  }

 private:
  static constexpr std::size_t CAPACITY = 32;

  // The rules are fixed, so running out of room is a mistake here that the tests meet.
  void add(sock_filter instruction, Target when_true, Target when_false) {
    instructions_.at(size_) = instruction;
    true_targets_.at(size_) = when_true;
    false_targets_.at(size_) = when_false;
    ++size_;
  }

  static std::uint8_t offset(std::size_t from, Target target, std::size_t kill_at, std::size_t allow_at) {
    if (!target.is_verdict) return target.skip;
    const std::size_t to = target.verdict == Verdict::Allow ? allow_at : kill_at;
    return static_cast<std::uint8_t>(to - from - 1);
  }

  std::array<sock_filter, CAPACITY + 2> instructions_{};
  std::array<Target, CAPACITY> true_targets_{};
  std::array<Target, CAPACITY> false_targets_{};
  std::size_t size_ = 0;
};

void write_rules(FilterProgram& filter, MemoryUse memory) {
  filter.load(offsetof(seccomp_data, arch));
  filter.jump_if_equal(PLIX_AUDIT_ARCH, NEXT, KILL);
  // On x86-64 the x32 calls share the architecture but set a high bit in the number, so
  // none of them equals a number allowed below.
  filter.load(offsetof(seccomp_data, nr));
  filter.allow_call(SYS_exit_group);
  filter.allow_call(SYS_exit);
  filter.allow_call(SYS_rt_sigreturn);
  filter.allow_call(SYS_munmap);
  // glibc's free gives the top of its heap back by moving the program break down; the
  // call could move it up as well, which adds read-write memory only.
  filter.allow_call(SYS_brk);
  if (memory == MemoryUse::GrowAndRelease) {
    filter.jump_if_equal(SYS_mmap, NEXT, skip(2));
    filter.load(low_word_of_argument(2));
    filter.jump_if_any_bit(PROT_EXEC, KILL, ALLOW);
  }
  filter.jump_if_equal(SYS_read, NEXT, skip(2));
  filter.load(low_word_of_argument(0));
  filter.jump_if_equal(STDIN_FILENO, ALLOW, KILL);
  filter.jump_if_equal(SYS_write, NEXT, KILL);
  filter.load(low_word_of_argument(0));
  filter.jump_if_equal(STDOUT_FILENO, ALLOW, NEXT);
  filter.jump_if_equal(STDERR_FILENO, ALLOW, KILL);
}

}  // namespace

bool confine_to_standard_streams(MemoryUse memory) {
  FilterProgram filter;
  write_rules(filter, memory);
  const sock_fprog program = filter.finish();
  // Without no_new_privs an unprivileged process may not install a filter, and with it no
  // program started later could gain rights the filter would then not bind.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  // Some kernels would also turn on their guard against speculative store bypass for a
  // filtered process, slowing the program's own code; it guards secrets inside the process
  // from code in it, and this process has none to keep from the code it runs. Kernels
  // older than that flag take the filter without it.
  if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_SPEC_ALLOW, &program) == 0) return true;
  return ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

bool confinement_built_in() { return true; }

}  // namespace plix

#else

namespace plix {

bool confine_to_standard_streams(MemoryUse) { return false; }

bool confinement_built_in() { return false; }

}  // namespace plix

#endif
