#pragma once

#include <cstdio>
#include <cstdlib>

// A property of the code under test that an input broke: says which and aborts, so that
// libFuzzer keeps the input as a crash.
#define SV_FUZZ_CHECK(condition)                                                            \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)
