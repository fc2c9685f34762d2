#pragma once
// An invariant of a fuzz target: when it does not hold, the input is a finding.
#include <cstdio>
#include <cstdlib>

namespace talvora::fuzz {

inline void exigir(bool condicao, const char* o_que) {
    if (condicao) return;
    std::fprintf(stderr, "invariante violada: %s\n", o_que);
    std::abort();
}

}  // namespace talvora::fuzz
