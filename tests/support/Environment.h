#pragma once

// Setting and removing an environment variable in a test, on POSIX and on
// Windows (where the C library has _putenv_s instead of setenv, and an empty
// value removes the variable).

#include <cstdlib>

inline void SetTestEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    ::_putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

inline void UnsetTestEnvironment(const char* name) {
#ifdef _WIN32
    ::_putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}
