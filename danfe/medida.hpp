#pragma once
// The measured pieces the DANFE is built from: text already wrapped into lines, field
// cells (label over value) and rows of cells. Each piece is wrapped and sized once, when
// the layout makes it, with the fonts' metrics DocumentoPdf draws with (medida_texto.hpp),
// so what is placed is exactly what is drawn; no document is needed to measure.
#include <string>
#include <string_view>
#include <vector>

#include "medida_texto.hpp"
#include "pdf_doc.hpp"

namespace talvora::danfe {

// Type sizes in points. The NF-e standard's minimums are in the comments.
inline constexpr double TAM_TITULO_BLOCO = 6;          // block titles, bold capitals (min. 5)
inline constexpr double TAM_ROTULO = 6;                // field labels, capitals (min. 6)
inline constexpr double TAM_ROTULO_TABELA = 5.5;       // product column labels (min. 5)
inline constexpr double TAM_ROTULO_TABELA_MINIMO = 5;  // a column label too wide at TAM_ROTULO_TABELA
inline constexpr double TAM_VALOR = 10;                // contents of the other fields (min. 10)
inline constexpr double TAM_CHAVE_MINIMO = 7;          // an access key too wide for its field at TAM_VALOR
inline constexpr double TAM_ITEM = 7;                  // contents of the product table (min. 6)
inline constexpr double TAM_ITEM_MINIMO = 6;           // a product table number or code too wide at TAM_ITEM
inline constexpr double TAM_INFO = 7;                  // additional information (min. 6)
inline constexpr double TAM_EMIT_NOME = 12;            // issuer's name, bold (min. 12)
inline constexpr double TAM_EMIT_DADOS = 8;            // issuer's address, bold (min. 8)
inline constexpr double TAM_DANFE = 14;                // "DANFE", bold (min. 12)
inline constexpr double TAM_DOC_AUXILIAR = 8;          // "DOCUMENTO AUXILIAR...", ENTRADA/SAÍDA (min. 8)
inline constexpr double TAM_NUMERACAO = 10;            // number, series, sheet, tpNF, bold (min. 10)
inline constexpr double TAM_CANHOTO = 7;               // the receipt stub's texts (labels, min. 6)

inline constexpr double FOLGA_H = 0.8;  // mm between a cell's border and its text
inline constexpr double FOLGA_V = 0.5;

// A field never grows past this many lines, so that no value, however absurd, can push the
// parts repeated on every page off the sheet; a cut value ends in "...". Values within the
// schema's lengths stay far below it, even as one long word.
inline constexpr int MAX_LINHAS_CAMPO = 10;

// Line height and first baseline for a type size, in mm.
inline double entrelinha(double tamanho_pt) { return tamanho_pt * 1.15 / PT_POR_MM; }
inline double ascendente(double tamanho_pt) { return tamanho_pt * 0.9 / PT_POR_MM; }

struct Texto {
    std::vector<std::string> linhas;
    Fonte fonte = Fonte::TimesRoman;
    double tamanho = TAM_VALOR;
    Alinhamento alinhamento = Alinhamento::Esquerda;

    double altura() const { return static_cast<double>(linhas.size()) * entrelinha(tamanho); }
};

struct Celula {
    double x = 0, largura = 0;  // from the left edge of the content area
    Texto rotulo, valor;
};

struct LinhaCampos {
    std::vector<Celula> celulas;
    double altura = 0;
    double altura_rotulos = 0;  // the tallest label: every value of the row starts below it
};

// What a field is made of before measuring.
struct Campo {
    std::string_view rotulo;
    std::string valor;
    double peso = 1;  // share of the row's width
    Alinhamento alinhamento = Alinhamento::Esquerda;
    Fonte fonte = Fonte::TimesRoman;
};

class Medidor {
public:
    // `texto` wrapped into `largura` mm; with `max_linhas` > 0 the lines beyond it are
    // dropped and the last kept one ends in "...".
    Texto quebrar(std::string_view texto, double largura, Fonte fonte, double tamanho,
                  Alinhamento alinhamento = Alinhamento::Esquerda, int max_linhas = 0) const;
    double largura(std::string_view texto, Fonte fonte, double tamanho) const {
        return largura_texto(texto, fonte, tamanho);
    }

    // A formatted number ("1.234,5600") on one line of `largura` mm, never broken: at the
    // largest size from `tamanho` down to `tamanho_minimo` at which it fits; failing that,
    // with the trailing zeros beyond the fourth decimal dropped, again from `tamanho` down;
    // failing that too, at whatever smaller size it takes.
    Texto numero(std::string_view texto, double largura, Fonte fonte, double tamanho, double tamanho_minimo,
                 Alinhamento alinhamento = Alinhamento::Direita) const;
    // A code or a label (a product code, an NCM, a unit, "CSOSN") that must not be broken
    // inside a token: on one line at the largest size from `tamanho` down to
    // `tamanho_minimo`; failing that, at `tamanho_minimo` broken between words, and a word
    // wider than the line only right after one of - _ / . , ; : in it; a piece wider than
    // the line even then is cut, as the last resort.
    Texto codigo(std::string_view texto, double largura, Fonte fonte, double tamanho, double tamanho_minimo,
                 Alinhamento alinhamento = Alinhamento::Esquerda) const;

    // Width of the widest word of `texto` (what `codigo` keeps whole when it fits), at `tamanho`.
    double largura_maior_palavra(std::string_view texto, Fonte fonte, double tamanho) const;
    // Width of the shortest form `numero` may give `texto` (trailing zeros beyond the
    // fourth decimal dropped), at `tamanho`.
    double largura_numero(std::string_view texto, Fonte fonte, double tamanho) const;

    // Width a field's value needs so that it is never broken: a formatted number's own width
    // at `tamanho` plus the cell's margins; 0 for text, which may wrap.
    double largura_minima(const Campo& campo, double tamanho = TAM_VALOR) const;

    // A row of fields sharing `largura` mm in proportion to their weights, starting at `x`;
    // a cell whose number would not fit its share takes width from the others.
    LinhaCampos linha(const std::vector<Campo>& campos, double x, double largura,
                      double tamanho_valor = TAM_VALOR) const;
    // The same row with the cells' widths already chosen (one per field).
    LinhaCampos linha(const std::vector<Campo>& campos, double x, const std::vector<double>& larguras,
                      double tamanho_valor = TAM_VALOR) const;
};

// True when `texto` is a formatted number: digits with the separators . , and a minus.
bool numero_formatado(std::string_view texto);

// Widths for parts of `total` mm in proportion to `pesos`, none below its entry of
// `minimos` while the minimums fit together; when they do not, the plain proportional
// shares, and what does not fit its share is set smaller by its own cell.
std::vector<double> repartir(const std::vector<double>& pesos, const std::vector<double>& minimos, double total);

}  // namespace talvora::danfe
