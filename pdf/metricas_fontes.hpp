#pragma once
// The advance widths of the standard core fonts, in 1/1000 em, for every Windows-1252 byte as
// WinAnsiEncoding maps it to a glyph; 0 for the bytes that map to none (the control codes and
// 0x81, 0x8D, 0x8F, 0x90, 0x9D). The table is generated (scripts/gerar-metricas-fontes) from
// Adobe's published AFM files; the fonts are never embedded, so these are the metrics every
// viewer lays the text out with. Private to this layer: callers measure through
// medida_texto.hpp.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "medida_texto.hpp"

namespace talvora {

inline constexpr std::size_t NUMERO_FONTES = 6;  // the values of Fonte
using LargurasFontes = std::array<std::array<std::uint16_t, 256>, NUMERO_FONTES>;
extern const LargurasFontes LARGURAS_FONTES;

// The PostScript name of each font, as /BaseFont names it.
inline constexpr std::array<const char*, NUMERO_FONTES> NOMES_FONTES = {"Helvetica",  "Helvetica-Bold", "Times-Roman",
                                                                        "Times-Bold", "Courier",        "Courier-Bold"};

inline int largura_glifo(Fonte f, unsigned char byte) { return LARGURAS_FONTES[static_cast<std::size_t>(f)][byte]; }

// Width in points of Windows-1252 text.
inline double largura_cp1252_pt(std::string_view cp1252, Fonte f, double tamanho_pt) {
    long total = 0;
    for (char c : cp1252) total += largura_glifo(f, static_cast<unsigned char>(c));
    return static_cast<double>(total) * tamanho_pt / 1000.0;
}

// Printable ASCII reads the same in UTF-8 and in Windows-1252, byte for byte: such text
// (nearly every field of an NF-e) is measured, broken and drawn without transcoding it.
inline bool ascii_imprimivel(std::string_view texto) {
    return std::all_of(texto.begin(), texto.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace talvora
