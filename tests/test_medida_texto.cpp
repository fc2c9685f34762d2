// Measuring and wrapping text with the core fonts' metrics, with no document.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "medida_texto.hpp"

namespace talvora {
namespace {

TEST(MedidaTexto, LarguraDoTextoVemDasMetricasDaFonte) {
    // Core font metrics in 1/1000 em: Helvetica a = 556, Helvetica-Bold W = 944, Courier = 600.
    struct Caso {
        std::string texto;
        Fonte fonte;
        double unidades;
    } casos[] = {
        {"aaaa", Fonte::Helvetica, 4 * 556}, {"W", Fonte::HelveticaBold, 944}, {"1234 5678", Fonte::Courier, 9 * 600},
        {"ç", Fonte::Helvetica, 500},  // one Windows-1252 byte, not two UTF-8 bytes
        {"😀", Fonte::Helvetica, 556},  // printed as '?'
        {"", Fonte::TimesRoman, 0},
    };
    for (const auto& c : casos)
        EXPECT_NEAR(largura_texto(c.texto, c.fonte, 10), c.unidades * 10 / 1000 / PT_POR_MM, 1e-9) << c.texto;
}

TEST(MedidaTexto, QuebraDeLinhas) {
    const auto largura = [](std::string_view t) { return largura_texto(t, Fonte::Helvetica, 10); };
    const double quatro = largura("aaaa") + 0.01;
    struct Caso {
        std::string texto;
        double largura_mm;
        std::vector<std::string> linhas;
    } casos[] = {
        {"", 50, {""}},
        {"aaaa aaaa", largura("aaaa aaaa"), {"aaaa aaaa"}},  // exactly as wide as the line
        {"aaaa aaaa", quatro, {"aaaa", "aaaa"}},
        {"aaaa   aaaa", quatro, {"aaaa", "aaaa"}},  // blanks at the break fall away
        {"aa aa aaaa", largura("aa aa") + 0.01, {"aa aa", "aaaa"}},
        {"aaaaaaaaaa", quatro, {"aaaa", "aaaa", "aa"}},  // a word wider than the line is cut
        {"a aaaaaaaaaa", quatro, {"a", "aaaa", "aaaa", "aa"}},
        {"a\nb", 50, {"a", "b"}},
        {"a\n\nb\n", 50, {"a", "", "b", ""}},
        {"ÇÃO ÇÃO", largura("ÇÃO") + 0.01, {"ÇÃO", "ÇÃO"}},  // lines stay UTF-8
        {"😀😀 x", largura("??") + 0.01, {"??", "x"}},         // lines come back folded, as drawn
        {"Cafe\u0301 Cafe\u0301", largura("Café") + 0.01, {"Café", "Café"}},
        {"W", 0.1, {"W"}},  // at least one character a line
    };
    for (const auto& c : casos)
        EXPECT_EQ(quebrar_linhas(c.texto, c.largura_mm, Fonte::Helvetica, 10), c.linhas) << c.texto;
}

}  // namespace
}  // namespace talvora
