#pragma once
// A check that holds in fuzz builds whatever NDEBUG says: a failure prints what broke and
// aborts, which the fuzzer records as a finding together with the input.

#include <cstdio>
#include <cstdlib>

#define PLIX_FUZZ_CHECK(condition)                                                       \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)
