#pragma once
// The advance widths of the standard core fonts, in 1/1000 em, for every Windows-1252 byte as
// WinAnsiEncoding maps it to a glyph; 0 for the bytes that map to none (the control codes and
// 0x81, 0x8D, 0x8F, 0x90, 0x9D). The table is generated (scripts/gerar-metricas-fontes) from
// Adobe's published AFM files; the fonts are never embedded, so these are the metrics every
// viewer lays the text out with.
#include <array>
#include <cstdint>

#include "pdf_doc.hpp"

namespace talvora {

inline constexpr std::size_t NUMERO_FONTES = 6;  // the values of Fonte
using LargurasFontes = std::array<std::array<std::uint16_t, 256>, NUMERO_FONTES>;
extern const LargurasFontes LARGURAS_FONTES;

// The PostScript name of each font, as /BaseFont names it.
inline constexpr std::array<const char*, NUMERO_FONTES> NOMES_FONTES = {"Helvetica",  "Helvetica-Bold", "Times-Roman",
                                                                        "Times-Bold", "Courier",        "Courier-Bold"};

inline int largura_glifo(Fonte f, unsigned char byte) { return LARGURAS_FONTES[static_cast<std::size_t>(f)][byte]; }

}  // namespace talvora
