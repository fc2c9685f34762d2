#pragma once
// The DANFE laid out before anything is drawn: every block measured once (blocos.cpp),
// then placed on pages (paginacao.cpp); only then is the number of sheets known, so
// "FOLHA n/N" is right on every page when desenho.cpp draws them.
#include <string>
#include <vector>

#include "medida.hpp"
#include "nota.hpp"

namespace talvora::danfe {

inline constexpr double MARGEM = 5;  // mm on every side

struct Geometria {
    bool paisagem = false;
    double largura_pagina = 210, altura_pagina = 297;
    double x = MARGEM, largura = 200;  // the content column, the same on every page
    double topo = MARGEM;              // where a later page's header starts
    double base = 297 - MARGEM;        // nothing is drawn below this
    // The receipt stub: across the top of page 1 in portrait, down its left side in landscape.
    double canhoto_comprimento = 200, canhoto_espessura = 0;
    double topo_pagina1 = MARGEM;  // where page 1's header starts (below the stub in portrait)
};

// Receipt stub, measured along its own length (it is drawn turned in landscape).
struct Canhoto {
    Texto recebemos;
    Texto numero;                  // NF-e, Nº and SÉRIE
    double altura_recebemos = 0;   // first row
    double altura_assinatura = 0;  // second row: date, identification and signature
    double largura_numero = 0;     // the NF-e / Nº / SÉRIE box at the end
};

// The part repeated at the top of every page.
struct Cabecalho {
    double largura_emitente = 0, largura_danfe = 0, largura_chave = 0;
    double altura_quadros = 0;  // the issuer, DANFE and key boxes
    Texto emitente_nome, emitente_dados;
    Texto documento_auxiliar;
    Texto numeracao;  // Nº and SÉRIE; FOLHA n/N follows it, written once the pages are known
    Texto chave;
    Texto consulta;                   // field 1 below the key, when it is text
    std::string codigo_contingencia;  // the 36 digits of FS/FS-DA, drawn as field 1
    LinhaCampos natureza, inscricoes;
    double altura = 0;  // everything, rows included
};

struct Coluna {
    double x = 0, largura = 0;
    Texto rotulo;
    Alinhamento alinhamento = Alinhamento::Esquerda;
};

struct LinhaItem {
    std::vector<Texto> colunas;  // one per column, in TAM_ITEM (a one-line number may be smaller)
    int linhas = 1;              // visual lines: the tallest column
};

// Height of an item's strip in the product table.
inline double altura_item(const LinhaItem& item) { return 2 * FOLGA_V + item.linhas * entrelinha(TAM_ITEM); }

struct TabelaProdutos {
    std::vector<Coluna> colunas;
    double altura_cabecalho = 0;
    std::vector<LinhaItem> itens;
};

// What flows from page to page, in this order. The ISSQN and the first additional
// information box sit at the foot of page 1 instead.
enum class Secao { Destinatario, Fatura, Imposto, Transporte, Produtos, InfoContinuacao };
inline constexpr int NUM_SECOES = 6;

// One placed strip: a row of fields, an item (or some of its lines, when one item alone
// is taller than a page) or lines of the additional information.
struct Faixa {
    Secao secao = Secao::Destinatario;
    int indice = 0;  // row of the section or item; -1 for an empty product table
    int linha_ini = 0, linha_fim = 0;
    double y = 0, altura = 0;  // the strip itself, below its section's opening
    bool abre_secao = false;   // the section's title (and column labels) stand above it
};

struct Pagina {
    std::vector<Faixa> faixas;
    double fim_produtos = 0;  // where this page's product table frame ends
};

struct Marca {
    std::string texto;
    Cor cor;
};

struct Diagramacao {
    Geometria geo;
    Canhoto canhoto;
    Cabecalho cabecalho;
    std::vector<LinhaCampos> linhas[NUM_SECOES];  // the field rows of the field sections
    bool fatura_continua = false;                 // duplicatas beyond the block's are in the additional information
    TabelaProdutos produtos;
    std::vector<LinhaCampos> issqn;  // empty when the note has no ISSQN
    // The additional information: its paragraphs; what fits in page 1's box, then the rest
    // wrapped again to the full width.
    std::vector<std::string> info_paragrafos;
    double largura_info_pagina1 = 0;  // INFORMAÇÕES COMPLEMENTARES beside RESERVADO AO FISCO
    Texto info_pagina1;
    double altura_info_pagina1 = 0;  // the box, title and label included
    Texto info_continuacao;
    std::vector<Marca> marcas;  // watermarks, on every page
    std::vector<Pagina> paginas;
};

inline constexpr double ALTURA_TITULO = 3.2;      // a block's title above its box
inline constexpr double ALTURA_BARRAS = 10;       // bars of both Code 128 symbols (min. 8)
inline constexpr double ALTURA_INFO_MINIMA = 30;  // page 1's additional information box

// Height of a section's opening: its title, plus the column labels of the product table
// or the label of the continued additional information.
double altura_abertura(const Diagramacao& d, Secao s);
// Height of the ISSQN block at the foot of page 1, its title included; 0 without ISSQN.
double altura_issqn(const Diagramacao& d);

// Height left on page 1 below the header, above the ISSQN and the smallest additional
// information box, once the field sections measured so far stand there with their
// titles (paginacao.cpp).
double altura_livre_pagina1(const Diagramacao& d);

// Measures every block of `nota` (blocos.cpp).
Diagramacao montar_blocos(const Nota& nota, const Medidor& medidor);
// Places the blocks on pages (paginacao.cpp).
void paginar(Diagramacao& d, const Medidor& medidor);
// Draws the pages (desenho.cpp).
void desenhar(const Diagramacao& d, const Nota& nota, DocumentoPdf& pdf);

}  // namespace talvora::danfe
