#pragma once

#include <cstdlib>
#include <cstring>

// How many rounds a long loop (unplugs, reconnects) runs: `full` when SONAVISTA_LONG_TESTS=1, as
// scripts/test.sh sets it under CI, else `everyday`, which finds the same faults sooner when
// they show in every round.
inline int Rounds(int full, int everyday) {
  const char* longTests = std::getenv("SONAVISTA_LONG_TESTS");
  return longTests && std::strcmp(longTests, "1") == 0 ? full : everyday;
}
