#pragma once
// The core fonts text is set in, and the measuring of text in them. Widths come from the
// fonts' published metrics alone, so layout and tests measure without a DocumentoPdf; what
// is measured here is exactly what DocumentoPdf draws. Text is UTF-8; nothing here throws
// but std::bad_alloc.
#include <string>
#include <string_view>
#include <vector>

namespace talvora {

inline constexpr double PT_POR_MM = 72.0 / 25.4;

enum class Fonte { Helvetica, HelveticaBold, TimesRoman, TimesBold, Courier, CourierBold };

// Width of the text in this font and size, in millimetres, as drawn: in Windows-1252
// (utf8_para_cp1252).
double largura_texto(std::string_view texto, Fonte fonte, double tamanho_pt);

// Splits the text into lines no wider than `largura_mm`: a line break starts a new line,
// lines wrap at word boundaries, and a word longer than a line is cut. Text outside
// printable ASCII comes back folded as utf8_para_cp1252 draws it.
std::vector<std::string> quebrar_linhas(std::string_view texto, double largura_mm, Fonte fonte, double tamanho_pt);

}  // namespace talvora
