#pragma once
// The receipt document behind renderizar_danfce: page geometry, the three drawing
// primitives and the sections, laid out from the record ler_danfce read. Private to the
// renderer and its tests.
//
// The receipt is one strip of paper: the sections are laid out first, on a strip as long
// as they need, and drawn afterwards on a page exactly that tall. Only a strip taller
// than a PDF page can be is split, and then between two items.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "danfce.hpp"
#include "pdf_doc.hpp"

namespace talvora {

inline constexpr double PAGE_WIDTH_MM = 80;
// The tallest page PDF readers accept: 14,400 units of 1/72 inch.
inline constexpr double ALTURA_MAXIMA_PAGINA_MM = 5080;
inline constexpr double MARGIN_MM = 3;  // top and bottom
// A thermal head prints 72 mm centred on the 80 mm roll (576 dots at 203 dpi): every mark
// stays within 4 to 76 mm, so nothing at either edge is lost on paper.
inline constexpr double MARGEM_LATERAL_MM = 4;
inline constexpr double CONTENT_WIDTH = PAGE_WIDTH_MM - 2 * MARGEM_LATERAL_MM;
inline constexpr double ALTURA_ROW_MM = 3.6;
inline constexpr double FRACAO_ESQUERDA_ROW = 0.62;
inline constexpr double TRACO_MM = 1;  // dashed separators: 1 mm on, 1 mm off
inline constexpr double LADO_QR_MM = 45;
inline constexpr double X_QR_MM = (PAGE_WIDTH_MM - LADO_QR_MM) / 2;
// The key is printed in bold sans-serif on one line, at the largest size that fits the
// content width up to this one: Courier's one-dot strokes fade on a thermal head. A key of
// 44 digits in groups of four fits at 7.4 pt.
inline constexpr double TAMANHO_MAXIMO_CHAVE_PT = 7.5;
// The floor for a key of 44 characters of the widest letters; a longer text (no key is)
// wraps at this size instead of shrinking further.
inline constexpr double TAMANHO_MINIMO_CHAVE_PT = 4.5;
inline constexpr std::string_view SEM_QR_CODE = "QR Code ausente no XML";
inline constexpr std::string_view TITULO_DANFCE = "DANFCE";

// What the layout places on the strip, drawn once the pages are known. `y` is the top of
// each, in millimetres on the strip.
struct LinhaTexto {
    double y, altura;
    double x, largura;
    std::string texto;
    Alinhamento alinhamento;
    Fonte fonte;
    double tamanho_pt;
    Cor cor;
};
struct Tracejado {
    double y;  // the line itself, 1 mm below the cursor that asked for it
};
struct ImagemQr {
    double y, x, lado;
    Imagem1Bit imagem;
};
using Desenho = std::variant<LinhaTexto, Tracejado, ImagemQr>;

// One receipt: the constructor lays it out and draws it whole, in memory. Owns its PDF;
// one thread. Only the finished document is public: the cursor and the primitives are the
// sections' own.
class Danfce {
public:
    explicit Danfce(const DadosDanfce& dados);

    std::string para_bytes() { return _pdf.para_bytes(); }

private:
    // Line feed: the cursor `h` lower, back at the left margin.
    void ln(double h_mm) { _y += h_mm; }

    // Drawing primitives: each starts at the left margin, spans the content width and leaves
    // the cursor at the left margin below what it drew.
    // Wrapped text block, every line `h` mm tall; `font` is Helvetica or Courier.
    void _mc(std::string_view text, double size, Alinhamento align = Alinhamento::Esquerda, bool bold = false,
             double h = 3.4, Fonte font = Fonte::Helvetica);
    // Rows of 3.6 mm: `esquerda` left in 62 % of the width, wrapped there when it is wider;
    // `direita` right-aligned in the other 38 % of the first row, never wrapped (drawn
    // smaller only if it is wider than the whole content width).
    void _row(std::string_view esquerda, std::string_view direita, double size = 7, bool bold = false);
    // Dashed separator 1 mm below the cursor; the cursor ends 3 mm lower.
    void _line_dashed();

    // A warning in red, bold and centred, on one line when up to 15 % smaller makes it fit.
    void _aviso(std::string_view texto, double tamanho, double altura);
    // One line of text at the cursor, in the current colour, drawn once the pages are known.
    void _linha(std::string texto, double x, double largura, Alinhamento alinhamento, Fonte fonte, double tamanho,
                double altura);
    // Where each page begins on the strip; the last page ends at the cursor.
    std::vector<double> _inicios_paginas() const;
    void _desenhar();

    void _draw_all();
    void _draw_situacao();  // cancelled or denied
    void _draw_ambiente_homologacao();
    void _draw_emitente();
    void _draw_titulo();
    void _draw_contingencia();  // the offline issue's text, below the header and in the identification
    void _draw_itens();
    void _draw_totais();
    void _draw_pagamentos();
    void _draw_consumidor();
    void _draw_tributos();
    void _draw_identificacao();
    void _draw_chave_qrcode();
    void _draw_mensagens();

    const DadosDanfce& _dados;  // read only while the constructor draws
    DocumentoPdf _pdf;
    double _y = MARGIN_MM;  // the cursor's y on the strip; x is always the left margin when a primitive starts
    Cor _cor;               // of the text laid out from now on
    std::vector<Desenho> _desenhos;
    std::vector<double> _inicios_itens;  // the top of every item after the first: where a page may end
};

}  // namespace talvora
