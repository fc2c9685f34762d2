#pragma once
// A fuzzer's bytes as document fields. The input is cut at SEPARADOR_CAMPOS and every
// piece is made into text that XML may hold, so that fuzzed values reach the renderers
// inside a well-formed document instead of stopping at the parser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvora::fuzz {

// The ASCII unit separator: XML cannot hold it, so no field loses a character to it.
inline constexpr char SEPARADOR_CAMPOS = '\x1F';

std::vector<std::string> dividir_campos(std::string_view dados);

// Valid UTF-8 of the characters XML 1.0 allows: a byte that is not UTF-8 becomes U+FFFD,
// a character XML forbids is dropped, and "]]>" loses its ">" so the text also fits in a
// CDATA section. Not escaped.
std::string texto_xml(std::string_view bytes);

// <tag>texto</tag>, escaped.
std::string elemento_xml(std::string_view tag, std::string_view texto);

// The bytes of one fuzzer call as text.
inline std::string_view como_texto(const std::uint8_t* dados, std::size_t tamanho) {
    return {reinterpret_cast<const char*>(dados), tamanho};
}

}  // namespace talvora::fuzz
