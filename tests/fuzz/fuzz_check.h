#pragma once
#include <cstdio>
#include <cstdlib>

// A property every input must keep: when it breaks, the input is a finding
// even though nothing crashed, so the fuzzer stops on it like on a crash.
inline void fuzzRequire(bool holds, const char* property)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz property broken: %s\n", property);
    std::abort();
}
