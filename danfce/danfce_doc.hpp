#pragma once
// The receipt document behind renderizar_danfce: page geometry, the three drawing
// primitives and the sections. Private to the renderer and its tests.
//
// The receipt is one strip of paper: the sections are laid out first, on a strip as long
// as they need, and drawn afterwards on a page exactly that tall. Only a strip taller
// than a PDF page can be is split, and then between two items.
#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pdf_doc.hpp"
#include "xml_utils.hpp"

namespace talvora {

inline constexpr double PAGE_WIDTH_MM = 80;
// The tallest page PDF readers accept: 14,400 units of 1/72 inch.
inline constexpr double ALTURA_MAXIMA_PAGINA_MM = 5080;
inline constexpr double MARGIN_MM = 3;  // left, top, right and bottom
inline constexpr double CONTENT_WIDTH = PAGE_WIDTH_MM - 2 * MARGIN_MM;
inline constexpr double ALTURA_ROW_MM = 3.6;
inline constexpr double FRACAO_ESQUERDA_ROW = 0.62;
inline constexpr double TRACO_MM = 1;  // dashed separators: 1 mm on, 1 mm off
inline constexpr double LADO_QR_MM = 45;
inline constexpr double X_QR_MM = (PAGE_WIDTH_MM - LADO_QR_MM) / 2;
// The 44-digit key in groups of four is 54 Courier characters of 0.6 em: at 6.4 pt they
// take 73.2 mm of the 74.
inline constexpr double TAMANHO_CHAVE_PT = 6.4;
inline constexpr std::string_view TITULO_DANFCE = "DANFCE";
// Printed when the document carries no urlChave: the national NFC-e consultation portal.
inline constexpr std::string_view URL_CONSULTA_PADRAO = "nfce.encat.org";

struct FormaPagamento {
    std::string_view codigo;
    std::string_view rotulo;
};
// The payment means (tPag) of the NF-e standard's current table.
inline constexpr std::array<FormaPagamento, 23> FORMAS_PAGAMENTO = {{
    {"01", "Dinheiro"},
    {"02", "Cheque"},
    {"03", "Cartão de Crédito"},
    {"04", "Cartão de Débito"},
    {"05", "Cartão da Loja (Private Label), Crediário Digital, Outros Crediários"},
    {"10", "Vale Alimentação"},
    {"11", "Vale Refeição"},
    {"12", "Vale Presente"},
    {"13", "Vale Combustível"},
    {"14", "Duplicata Mercantil"},
    {"15", "Boleto Bancário"},
    {"16", "Depósito Bancário"},
    {"17", "Pagamento Instantâneo (PIX) – Dinâmico"},
    {"18", "Transferência bancária, Carteira Digital"},
    {"19", "Programa de fidelidade, Cashback, Crédito Virtual"},
    {"20", "Pagamento Instantâneo (PIX) – Estático"},
    {"21", "Crédito em Loja"},
    {"22", "Pagamento Eletrônico não Informado - falha de hardware do sistema emissor"},
    {"23", "Pagamento Instantâneo (PIX) – Automático"},
    {"24", "TEF \"Book Transfer\""},
    {"90", "Sem pagamento"},
    {"91", "Pagamento Posterior"},
    {"99", "Outros"},
}};

// The label of a tPag code exactly as given; "Outros" for any code not in the table.
std::string_view rotulo_pagamento(std::string_view codigo);

// The trimmed text of the first direct child `tag` of `node`; `padrao` when the node is
// absent, or the child is missing or has no text. A child of white space only gives "".
std::string _t(const Elemento& node, std::string_view tag, std::string_view padrao = {});

// The parts of the tree the sections read, gathered once. Any element may be absent.
struct DadosDanfce {
    Elemento ide, emit, dest, total, pag, inf_adic;
    std::vector<Elemento> det_list;
    std::vector<Elemento> pag_list;  // one in layout 4.00; layout 3.10 repeats pag, one per payment
    Elemento icms_tot, inf_nfe_supl, prot_nfe;
    std::string chave;
    std::string tp_amb;                                // "1" production (also when missing), "2" homologation
    std::string tp_emis;                               // "9": offline contingency
    SituacaoUso situacao = SituacaoUso::Desconhecida;  // of the whole document, events included
};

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
// one thread.
class Danfce {
public:
    explicit Danfce(const Elemento& xml_root);

    std::string para_bytes() { return _pdf.para_bytes(); }

    // The cursor's y, in millimetres from the top of the strip.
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
    // Rows of 3.6 mm: `esquerda` left in 62 % of the width, wrapped there when it is wider;
    // `direita` right-aligned in the other 38 % of the first row, never wrapped.
    void _row(std::string_view esquerda, std::string_view direita, double size = 7, bool bold = false);
    // Dashed separator 1 mm below the cursor; the cursor ends 3 mm lower.
    void _line_dashed();

private:
    // A warning in red, bold and centred.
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
    void _draw_itens();
    void _draw_totais();
    void _draw_pagamentos();
    void _draw_consumidor();
    void _draw_tributos();
    void _draw_identificacao();
    void _draw_chave_qrcode();
    void _draw_mensagens();

    DocumentoPdf _pdf;
    double _y = MARGIN_MM;  // x is always the left margin when a primitive starts
    Cor _cor;               // of the text laid out from now on
    std::vector<Desenho> _desenhos;
    std::vector<double> _inicios_itens;  // the top of every item after the first: where a page may end
    DadosDanfce _dados;
};

}  // namespace talvora
