#pragma once
// The dispatch of the portable engine's loop in one place. Where the compiler offers label
// addresses, each step holds the address of its handler (one indirect jump per operation,
// each with its own branch history); elsewhere a switch in a loop.
//
// Use: DISPATCH_BEGIN(program, steps) with `steps` a std::vector<Step> (Step extends
// Operation by `handler`); then one CASE(Name) block per Opcode, each ending in NEXT; (go
// on with the following operation), JUMP(index) or CONTINUE; (run the operation that
// `operation` now points at); then DISPATCH_END. The names
// `operation` (a const Step*) and `program_start` are set by DISPATCH_BEGIN.

#if defined(__GNUC__) && !defined(PLIX_PORTABLE_SWITCH)

// Label addresses are a compiler extension; the warning that says so is the whole point.
#pragma GCC diagnostic ignored "-Wpedantic"

#define PLIX_LABEL(name) &&operation_##name,
#define DISPATCH_BEGIN(program, steps)                                        \
  static const void* const dispatch_table[] = {PLIX_OPCODES(PLIX_LABEL)};     \
  for (std::size_t index = 0; index < (program).size(); ++index) {            \
    (steps)[index].handler = dispatch_table[static_cast<unsigned>((program)[index].code)]; \
  }                                                                           \
  const Step* const program_start = (steps).data();                          \
  const Step* operation = program_start;                                      \
  goto* operation->handler;
#define CASE(name) operation_##name:
#define NEXT                  \
  {                           \
    ++operation;              \
    goto* operation->handler; \
  }
#define JUMP(index)                        \
  {                                        \
    operation = program_start + (index);   \
    goto* operation->handler;              \
  }
#define CONTINUE goto* operation->handler
#define DISPATCH_END

#else

#define DISPATCH_BEGIN(program, steps)                \
  const Step* const program_start = (steps).data();  \
  const Step* operation = program_start;              \
  for (;;) {                                          \
    switch (operation->code) {
#define CASE(name) case Opcode::name:
#define NEXT     \
  {              \
    ++operation; \
    continue;    \
  }
#define JUMP(index)                      \
  {                                      \
    operation = program_start + (index); \
    continue;                            \
  }
#define CONTINUE continue
#define DISPATCH_END \
  }                  \
  }

#endif
