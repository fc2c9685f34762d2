#pragma once
// The random part of a new file's name, shared by both systems' implementations.
#include <string>

namespace talvora::plataforma {

// 16 lower-case hexadecimal digits (64 bits), different in every call: from a generator
// seeded once per thread from the system's random source (uniqueness comes from the
// exclusive creation; the digits only make a clash unlikely, and a batch names thousands of
// files). Throws what std::random_device throws when the system has none.
std::string sufixo_aleatorio();

}  // namespace talvora::plataforma
