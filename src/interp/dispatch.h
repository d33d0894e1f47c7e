#pragma once
// The dispatch of the portable engine's loop in one place: threaded through a table of
// label addresses where the compiler offers it (one indirect jump per operation, each with
// its own branch history), a switch in a loop elsewhere.
//
// Use: DISPATCH_BEGIN(first); then one CASE(Name) block per Opcode, each ending in
// NEXT; (go on with the following operation) or JUMP(index); DISPATCH_END. The
// names `operation` and `program_start` must be in scope.

#if defined(__GNUC__) && !defined(PLIX_PORTABLE_SWITCH)

// Label addresses are a compiler extension; the warning that says so is the whole point.
#pragma GCC diagnostic ignored "-Wpedantic"

#define PLIX_LABEL(name) &&operation_##name,
#define DISPATCH_BEGIN(first)                                               \
  static const void* const dispatch_table[] = {PLIX_OPCODES(PLIX_LABEL)};   \
  operation = (first);                                                      \
  goto* dispatch_table[static_cast<unsigned>(operation->code)];
#define CASE(name) operation_##name:
#define NEXT                                                    \
  {                                                             \
    ++operation;                                                \
    goto* dispatch_table[static_cast<unsigned>(operation->code)]; \
  }
#define JUMP(index)                                             \
  {                                                             \
    operation = program_start + (index);                        \
    goto* dispatch_table[static_cast<unsigned>(operation->code)]; \
  }
#define DISPATCH_END

#else

#define DISPATCH_BEGIN(first) \
  operation = (first);        \
  for (;;) {                  \
    switch (operation->code) {
#define CASE(name) case Opcode::name:
#define NEXT   \
  {            \
    ++operation; \
    continue;  \
  }
#define JUMP(index)                      \
  {                                      \
    operation = program_start + (index); \
    continue;                            \
  }
#define DISPATCH_END \
  }                  \
  }

#endif
