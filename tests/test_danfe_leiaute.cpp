// The DANFE's layout rules read back as a reader meets them: numbers never split inside
// their digits, codes broken only after a separator, every block on the first sheet, and
// nothing of the XML left out. Positions come from pdftotext -bbox, barcodes from zbarimg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "danfe.hpp"
#include "medida.hpp"
#include "support/fixtures.hpp"
#include "support/leitura_pdf.hpp"
#include "support/pasta_temporaria.hpp"

namespace talvora {
namespace {

namespace fs = std::filesystem;
using teste::NotaFixture;
using teste::Palavra;

struct Pdf {
    teste::PastaTemporaria pasta;
    fs::path caminho;
};

std::unique_ptr<Pdf> gerar(const std::string& xml) {
    auto p = std::make_unique<Pdf>();
    p->caminho = p->pasta / "danfe.pdf";
    Danfe(xml).salvar(p->caminho.string());
    return p;
}

NotaFixture nfe_producao(int itens, bool paisagem = false) {
    NotaFixture n = teste::nfe_com_itens(itens);
    n.tp_amb = "1";
    if (paisagem) n.tp_imp = "2";
    return n;
}

std::string digitos(std::string_view s) {
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// ---- numbers and codes in a cell, over a table of widths -----------------------------------

// Whatever the width, a formatted number comes back as one line that fits (at the minimum
// size or above whenever anything allows it), with the same value.
TEST(MedidaDanfe, NumeroNuncaSeParteEmNenhumaLargura) {
    DocumentoPdf pdf;
    const danfe::Medidor m(pdf);
    const char* valores[] = {
        "0,00",           "16,9100000000",    "6.522,9200000000",     "23.942,1312",
        "1.950,00",       "1.950,0000000000", "1.234.567,1234567891", "99.999.999.999,9999",
        "123.456.789,12", "-0,0000000001",
    };
    const double larguras[] = {4, 6, 8, 10, 12.4, 13.8, 15.4, 17, 20, 25, 40};
    for (const char* valor : valores)
        for (double largura : larguras) {
            SCOPED_TRACE(std::string(valor) + " em " + std::to_string(largura) + " mm");
            const danfe::Texto t = m.numero(valor, largura, Fonte::TimesRoman, 7, 6);
            ASSERT_EQ(t.linhas.size(), 1u);
            const std::string& linha = t.linhas.front();
            EXPECT_LE(m.largura(linha, t.fonte, t.tamanho), largura + 1e-6);
            EXPECT_LE(t.tamanho, 7);
            // Only zeros beyond the fourth decimal may go, and only when the number would
            // otherwise be set below the minimum size.
            const std::string antes = digitos(valor), depois = digitos(linha);
            EXPECT_EQ(antes.substr(0, depois.size()), depois);
            EXPECT_EQ(antes.find_first_not_of('0', depois.size()), std::string::npos);
            if (depois != antes) {
                EXPECT_GT(m.largura(valor, t.fonte, 6), largura);
                EXPECT_EQ(linha.size() - linha.find(','), 5u);
            }
            if (m.largura(valor, t.fonte, 6) <= largura) {
                EXPECT_EQ(linha, valor);
            }
            if (m.largura(linha, t.fonte, 6) <= largura) {
                EXPECT_GE(t.tamanho, 6);
            }
        }
}

// A code stays whole at a smaller size when it can; otherwise it breaks only right after
// a separator, and every piece fits.
TEST(MedidaDanfe, CodigoSoSeQuebraDepoisDeUmSeparador) {
    DocumentoPdf pdf;
    const danfe::Medidor m(pdf);
    struct Caso {
        const char* codigo;
        double largura;
        std::vector<std::string> linhas;
    };
    const Caso casos[] = {
        {"CUR-90-060", 12.4, {"CUR-90-060"}},
        {"FURN_9001", 12.4, {"FURN_9001"}},
        {"CUR-90-060-ABCD-77", 12.4, {"CUR-90-060-", "ABCD-77"}},
        {"AB/CD.EF GH", 6, {"AB/", "CD.EF", "GH"}},
        {"NOME / RAZÃO SOCIAL", 16, {"NOME / RAZÃO", "SOCIAL"}},
        {"NOME / RAZÃO SOCIAL", 12, {"NOME /", "RAZÃO", "SOCIAL"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        const danfe::Texto t = m.codigo(c.codigo, c.largura, Fonte::TimesRoman, 7, 6);
        EXPECT_EQ(t.linhas, c.linhas);
        EXPECT_GE(t.tamanho, 6);
        for (const std::string& l : t.linhas) EXPECT_LE(m.largura(l, t.fonte, t.tamanho), c.largura + 1e-6) << l;
    }
    // The product table's column label, bold from 5.5 pt down to 5 pt, in its 7.5 mm column.
    EXPECT_EQ(m.codigo("CSOSN", 5.9, Fonte::TimesBold, 5.5, 5).linhas, std::vector<std::string>{"CSOSN"});
    // With no separator at all and no room even at the smallest size, the cut is the
    // last resort, and nothing is lost.
    const danfe::Texto t = m.codigo("MD19ES1INV109", 10, Fonte::TimesRoman, 7, 6);
    std::string junto;
    for (const std::string& l : t.linhas) junto += l;
    EXPECT_EQ(junto, "MD19ES1INV109");
}

// ---- numbers and codes in the product table, read back from the PDF ------------------------

// The words of the product table's column under the label `rotulo`, down to the next
// block: numbers are right-aligned in their column, codes left-aligned, and the label is
// centred, so a word belongs to the column when its aligned edge lies within half a wide
// column of the label's centre (a code column may have widened).
std::vector<Palavra> coluna(const std::vector<Palavra>& ps, const std::string& rotulo, bool numeros = true) {
    const auto tabela = teste::achar_frase(ps, "DADOS DOS PRODUTOS / SERVIÇOS");
    if (!tabela) return {};
    const auto cabecalho = teste::achar_frase(ps, rotulo, [&](const Palavra& p) { return p.y0 > tabela->y1; });
    const auto adicionais = teste::achar_frase(ps, "DADOS ADICIONAIS");
    if (!cabecalho || !adicionais) return {};
    std::vector<Palavra> r;
    for (const Palavra& p : ps) {
        if (p.y0 <= cabecalho->y1 || p.y1 >= adicionais->y0) continue;
        const double centro = (cabecalho->x0 + cabecalho->x1) / 2;
        const bool alinhada = numeros ? p.x1 >= centro && p.x1 <= centro + 30 : p.x0 >= centro - 40 && p.x0 <= centro;
        if (alinhada) r.push_back(p);
    }
    return r;
}

bool tem_palavra(const std::vector<Palavra>& ps, const std::string& texto) {
    return std::any_of(ps.begin(), ps.end(), [&](const Palavra& p) { return p.texto == texto; });
}

long contar_palavra(const std::vector<Palavra>& ps, const std::string& texto) {
    return std::count_if(ps.begin(), ps.end(), [&](const Palavra& p) { return p.texto == texto; });
}

// A unit price as the XML carries it, with ten decimals, at several magnitudes: each one a
// whole word in VALOR UNIT., with its trailing zeros beyond the fourth decimal dropped only
// when it would not fit otherwise.
TEST(DanfeLeiaute, PrecosDeDezCasasInteirosNaColuna) {
    struct Caso {
        const char* xml;
        const char* impresso;
    };
    const Caso precos[] = {
        {"0.1000000001", "0,1000000001"},
        {"16.9100000000", "16,9100000000"},
        {"6522.9200000000", "6.522,9200"},
        {"23942.1312000000", "23.942,1312"},
        {"1950.0000000000", "1.950,0000"},
        {"1234567.1234567891", "1.234.567,1234567891"},
        {"98765432109.1234000000", "98.765.432.109,1234"},
    };
    for (const bool paisagem : {false, true})
        for (const Caso& c : precos) {
            SCOPED_TRACE(std::string(c.xml) + (paisagem ? " paisagem" : " retrato"));
            NotaFixture n = nfe_producao(2, paisagem);
            n.itens[0].valor_unitario = c.xml;
            n.itens[1].quantidade = "1234567.8901";
            n.itens[1].valor_total = "98765432109.12";
            const auto pdf = gerar(teste::gerar_xml(n));
            const auto ps = teste::palavras_pdf(pdf->caminho);
            const auto unitarios = coluna(ps, "VALOR UNIT.");
            EXPECT_EQ(contar_palavra(unitarios, c.impresso), 1);
            EXPECT_EQ(contar_palavra(coluna(ps, "QUANT."), "1.234.567,8901"), 1);
            const auto totais = coluna(ps, "VALOR TOTAL");
            EXPECT_EQ(contar_palavra(totais, "98.765.432.109,12"), 1);
            // No fragment of a number in those columns: every word holds its decimal comma.
            for (const auto& col : {unitarios, totais})
                for (const Palavra& p : col) EXPECT_NE(p.texto.find(','), std::string::npos) << p.texto;
        }
}

TEST(DanfeLeiaute, CodigosNaoSePartemNoMeio) {
    NotaFixture n = nfe_producao(4);
    n.crt = "1";  // CSOSN heads the tax situation column
    const char* codigos[] = {"CUR-90-060", "FURN_9001", "MD19ES1INV109", "ABC-123456-XYZ-7890"};
    for (std::size_t i = 0; i < std::size(codigos); ++i) {
        n.itens[i].codigo = codigos[i];
        n.itens[i].unidade = "UNIDAD";
        n.itens[i].ncm = "61091000";
    }
    const auto pdf = gerar(teste::gerar_xml(n));
    const auto ps = teste::palavras_pdf(pdf->caminho);
    const auto codigos_lidos = coluna(ps, "CÓDIGO", false);
    for (const char* c : codigos) EXPECT_TRUE(tem_palavra(codigos_lidos, c)) << c;
    EXPECT_TRUE(tem_palavra(ps, "CSOSN"));
    EXPECT_EQ(contar_palavra(ps, "UNIDAD"), 4);
    EXPECT_EQ(contar_palavra(ps, "61091000"), 4);
}

}  // namespace
}  // namespace talvora
