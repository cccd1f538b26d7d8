#pragma once

// What a fuzz target does when a property does not hold: says which, then
// aborts so that libFuzzer keeps the input as a crash.

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FuzzFail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

inline void FuzzExpect(bool holds, const char* what) {
    if (!holds)
        FuzzFail(what);
}
