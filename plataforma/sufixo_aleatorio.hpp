#pragma once
// The random part of a new file's name, shared by both systems' implementations.
#include <string>

namespace talvora::plataforma {

// 16 lower-case hexadecimal digits (64 bits) from the system's random source. Throws what
// std::random_device throws when the system has none.
std::string sufixo_aleatorio();

}  // namespace talvora::plataforma
