// The tokens the PDF writer puts into content streams and metadata, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "sintaxe_pdf.hpp"

namespace talvora {
namespace {

TEST(SintaxePdf, Reais) {
    const struct {
        double valor;
        std::string escrito;
    } casos[] = {
        {0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {-0.1, "-0.1"},
        {80 * 72 / 25.4, "226.77165"},  // the receipt's width in points
        {297 * 72 / 25.4, "841.88977"},
        {180.0 / 255, "0.70588"},
        {12.345678, "12.34568"},  // five decimals at most, rounded
        {2.9999999, "3"},         // rounding carries into the integer part
        {0.00001, "0.00001"},
        {0.000004, "0"},
        {40000, "32767"},  // the portable range of reals
        {-40000, "-32767"},
        {std::numeric_limits<double>::infinity(), "32767"},
        {std::nan(""), "0"},
    };
    for (const auto& c : casos) {
        std::string s = "x";
        anexar_real(s, c.valor);
        EXPECT_EQ(s, "x" + c.escrito) << c.valor;
    }
}

TEST(SintaxePdf, Operacoes) {
    std::string s;
    anexar_operacao(s, {8.5039370078740157, 825.88348, 0}, "Td");
    anexar_operacao(s, {}, "S");
    anexar_inteiro(s, -42);
    EXPECT_EQ(s, "8.50394 825.88348 0 Td\nS\n-42");
}

TEST(SintaxePdf, Literais) {
    const struct {
        std::string bytes, escrito;
    } casos[] = {
        {"", "()"},
        {"abc", "(abc)"},
        {"a(b)c\\d", "(a\\(b\\)c\\\\d)"},
        {"\n\r\t", "(\\012\\015\\011)"},         // no line end of its own inside the string
        {"\xC7\xC3O \x80", "(\xC7\xC3O \x80)"},  // Windows-1252 bytes as they are
        {std::string("a\0b", 3), "(a\\000b)"},
    };
    for (const auto& c : casos) {
        std::string s;
        anexar_literal(s, c.bytes);
        EXPECT_EQ(s, c.escrito) << c.bytes;
    }
}

TEST(SintaxePdf, TextosDeMetadado) {
    const struct {
        std::string utf8, escrito;
    } casos[] = {
        {"DANFCE", "(DANFCE)"},
        {"DANFE - NF-e 12 série 1", "(DANFE - NF-e 12 s\xE9rie 1)"},  // Latin-1 as PDFDocEncoding
        {"(1)", "(\\(1\\))"},
        {"€ 5", "<FEFF20AC00200035>"},  // PDFDocEncoding puts the euro elsewhere: UTF-16
        {"a\u00A0b", "<FEFF006100A00062>"},
        {"😀", "<FEFFD83DDE00>"},
        {"a\tb", "<FEFF006100090062>"},
    };
    for (const auto& c : casos) {
        std::string s;
        anexar_texto_metadado(s, c.utf8);
        EXPECT_EQ(s, c.escrito) << c.utf8;
    }
}

}  // namespace
}  // namespace talvora
