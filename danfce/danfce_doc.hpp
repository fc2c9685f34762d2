#pragma once
// The receipt document behind renderizar_danfce: page geometry, the three drawing
// primitives and the ten sections. Private to the renderer and its tests.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "pdf_doc.hpp"
#include "xml_utils.hpp"

namespace talvora {

inline constexpr double PAGE_WIDTH_MM = 80;
inline constexpr double PAGE_HEIGHT_MM = 297;
inline constexpr double MARGIN_MM = 3;  // left, top and right
inline constexpr double CONTENT_WIDTH = PAGE_WIDTH_MM - 2 * MARGIN_MM;
inline constexpr double MARGEM_INFERIOR_MM = 6;
// A line of text or a row that would reach below this goes to a new page.
inline constexpr double LIMITE_QUEBRA_MM = PAGE_HEIGHT_MM - MARGEM_INFERIOR_MM;
inline constexpr double ALTURA_ROW_MM = 3.6;
inline constexpr double FRACAO_ESQUERDA_ROW = 0.62;
inline constexpr double TRACO_MM = 1;  // dashed separators: 1 mm on, 1 mm off
inline constexpr double LADO_QR_MM = 45;
inline constexpr double X_QR_MM = (PAGE_WIDTH_MM - LADO_QR_MM) / 2;
inline constexpr std::string_view TITULO_DANFCE = "DANFCE";
// Printed when the document carries no urlChave: the national NFC-e consultation portal.
inline constexpr std::string_view URL_CONSULTA_PADRAO = "nfce.encat.org";

struct FormaPagamento {
    std::string_view codigo;
    std::string_view rotulo;
};
inline constexpr std::array<FormaPagamento, 17> FORMAS_PAGAMENTO = {{
    {"01", "Dinheiro"},
    {"02", "Cheque"},
    {"03", "Cartão de Crédito"},
    {"04", "Cartão de Débito"},
    {"05", "Crédito Loja"},
    {"10", "Vale Alimentação"},
    {"11", "Vale Refeição"},
    {"12", "Vale Presente"},
    {"13", "Vale Combustível"},
    {"14", "Duplicata Mercantil"},
    {"15", "Boleto Bancário"},
    {"16", "Depósito Bancário"},
    {"17", "Pagamento Instantâneo (PIX)"},
    {"18", "Transferência bancária, Carteira Digital"},
    {"19", "Programa de fidelidade, Cashback, Crédito Virtual"},
    {"90", "Sem pagamento"},
    {"99", "Outros"},
}};

// The label of a tPag code exactly as given; "Outros" for any code not in the table.
std::string_view rotulo_pagamento(std::string_view codigo);

// The trimmed text of the first direct child `tag` of `node`; `padrao` when the node is
// absent, or the child is missing or has no text. A child of white space only gives "".
std::string _t(const Elemento& node, std::string_view tag, std::string_view padrao = {});

// The parts of the tree the sections read, gathered once. Any element may be absent.
struct DadosDanfce {
    Elemento ide, emit, dest, total, pag;
    std::vector<Elemento> det_list;
    Elemento icms_tot, inf_nfe_supl, prot_nfe;
    std::string chave;
    std::string tp_amb;  // "1" production (also when missing), "2" homologation
};

// One receipt: the constructor draws it whole, in memory. Owns its PDF; one thread.
class Danfce {
public:
    explicit Danfce(const Elemento& xml_root);

    std::string para_bytes() { return _pdf.para_bytes(); }

    // The cursor's y, in millimetres from the page's top edge.
    double get_y() const { return _y; }
    void set_y(double y_mm) { _y = y_mm; }
    // Line feed: the cursor `h` lower, back at the left margin.
    void ln(double h_mm);
    int numero_paginas() const { return _pdf.numero_paginas(); }

    // Drawing primitives: each starts at the left margin, spans the content width and leaves
    // the cursor at the left margin below what it drew.
    // Wrapped text block, every line `h` mm tall; `font` is Helvetica or Courier.
    void _mc(std::string_view text, double size, Alinhamento align = Alinhamento::Esquerda, bool bold = false,
             double h = 3.4, Fonte font = Fonte::Helvetica);
    // One 3.6 mm line: `esquerda` left in 62 % of the width, `direita` right in 38 %; no wrapping.
    void _row(std::string_view esquerda, std::string_view direita, double size = 7, bool bold = false);
    // Dashed separator 1 mm below the cursor; the cursor ends 3 mm lower.
    void _line_dashed();

private:
    void _add_page();
    // Starts a new page when something `altura_mm` tall at the cursor would cross the limit.
    void _garantir_espaco(double altura_mm);

    void _draw_all();
    void _draw_ambiente_homologacao();
    void _draw_emitente();
    void _draw_titulo();
    void _draw_itens();
    void _draw_totais();
    void _draw_pagamentos();
    void _draw_consumidor();
    void _draw_tributos();
    void _draw_identificacao();
    void _draw_chave_qrcode();

    DocumentoPdf _pdf;
    double _y = MARGIN_MM;  // x is always the left margin when a primitive starts
    DadosDanfce _dados;
};

}  // namespace talvora
