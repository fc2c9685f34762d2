#pragma once
// The product's compiled-in names and version. Texts are UTF-8.
#include "versao.hpp"  // APP_VERSION, from the build

namespace talvora {

inline constexpr char APP_TITLE[] = "Talvora";
inline constexpr char APP_TAGLINE[] = "Leitor de XML de NFe/NFCe → PDF";
inline constexpr char APP_FABRICANTE[] = "Quenfor";

}  // namespace talvora
