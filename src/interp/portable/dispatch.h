#pragma once
// The dispatch of the portable engine's loop in one place. Where the compiler offers label
// addresses, each step holds the address of its handler (one indirect jump per step, each
// with its own branch history); elsewhere a switch in a loop.
//
// Use: DISPATCH_BEGIN(steps) with `steps` a std::vector<PortableStep>; then one
// CASE(prefix, ending) block per entry of PLIX_STEP_KINDS, each ending in NEXT (go on with
// the following step) or JUMP(pointer to a step); then DISPATCH_END. The names `step` (a
// const PortableStep*) and `program_start` are set by DISPATCH_BEGIN. A block whose last
// statement is a switch over those ends with AFTER_CASE(statement): the statement is kept
// in the switch form only, where the compiler would otherwise see a fall-through into the
// next case; where blocks are labels, adding it changes how GCC allocates registers.

// Left as written: the macros' jumps are the point, and a formatter spaces them as products.
// clang-format off
#if defined(__GNUC__) && !defined(PLIX_PORTABLE_SWITCH)

// Label addresses are a compiler extension; the warning that says so is the whole point.
#pragma GCC diagnostic ignored "-Wpedantic"

#define PLIX_LABEL(prefix, ending) &&step_##prefix##_##ending,
#define DISPATCH_BEGIN(steps)                                                           \
  static const void* const dispatch_table[] = {PLIX_STEP_KINDS(PLIX_LABEL)};            \
  for (PortableStep& unset : (steps)) unset.handler = dispatch_table[static_cast<unsigned>(unset.kind)]; \
  const PortableStep* const program_start = (steps).data();                            \
  const PortableStep* step = program_start;                                             \
  goto* step->handler;
#define CASE(prefix, ending) step_##prefix##_##ending:
#define NEXT             \
  {                      \
    ++step;              \
    goto* step->handler; \
  }
#define JUMP(to)         \
  {                      \
    step = (to);         \
    goto* step->handler; \
  }
#define AFTER_CASE(statement)
#define DISPATCH_END

#else

#define DISPATCH_BEGIN(steps)                                \
  const PortableStep* const program_start = (steps).data(); \
  const PortableStep* step = program_start;                  \
  for (;;) {                                                 \
    switch (step->kind) {
#define CASE(prefix, ending) case StepKind::prefix##_##ending:
#define NEXT  \
  {           \
    ++step;   \
    continue; \
  }
#define JUMP(to)  \
  {               \
    step = (to);  \
    continue;     \
  }
#define AFTER_CASE(statement) statement
#define DISPATCH_END \
  }                  \
  }

#endif
// clang-format on
