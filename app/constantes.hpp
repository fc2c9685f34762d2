#pragma once
// The product's compiled-in names. Texts are UTF-8.
namespace talvora {

inline constexpr char APP_TITLE[] = "Talvora";
inline constexpr char APP_TAGLINE[] = "Leitor de XML de NFe/NFCe → PDF";
inline constexpr char APP_VERSION[] = "1.0.0";
inline constexpr char APP_FABRICANTE[] = "Quenfor";

}  // namespace talvora
