#pragma once
// What any PDF the renderers return must hold, checked without a PDF library: the header,
// a cross-reference table whose every entry points at the start of its object, a trailer
// that counts them, and streams exactly as long as their /Length says.
#include <string>
#include <string_view>

namespace talvora::fuzz {

// Empty when the file holds together; otherwise what is wrong, for the finding's message.
std::string falha_de_estrutura(std::string_view pdf);

}  // namespace talvora::fuzz
