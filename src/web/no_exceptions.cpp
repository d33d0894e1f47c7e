// The WebAssembly module's C++ runtime has no exceptions. Nothing here throws but on running
// out of memory (and on internal errors that are bugs); there the module stops with a trap,
// which the page sees as a failed call.

#include <cstddef>

extern "C" {

// These are the runtime's own entry points, so they carry its reserved names.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
[[noreturn]] void* __cxa_allocate_exception(std::size_t) noexcept { __builtin_trap(); }

// NOLINTNEXTLINE(bugprone-reserved-identifier)
[[noreturn]] void __cxa_throw(void*, void*, void (*)(void*)) { __builtin_trap(); }

}  // extern "C"
