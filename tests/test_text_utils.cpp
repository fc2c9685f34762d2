// UTF-8 checks, Unicode trimming, code points and the Windows-1252 text the PDF fonts take.
#include <gtest/gtest.h>

#include <string>

#include "text_utils.hpp"

using namespace talvora;

TEST(TextUtils, Utf8Estrito) {
    struct Caso {
        std::string bytes;
        bool valido;
    };
    const Caso casos[] = {
        {"", true},
        {"abc", true},
        {"Ã§Ã£o", true},
        {"\xE2\x82\xAC", true},       // U+20AC
        {"\xF0\x9F\x98\x80", true},   // U+1F600
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xC0\xAF", false},          // overlong '/'
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate U+D800
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xC3", false},              // truncated
        {"\x80", false},              // lone continuation
        {"\xFF\xFE<\x00", false},     // UTF-16 BOM
        {"\xE9t\xE9", false},         // Latin-1 "été"
    };
    for (const auto& c : casos) EXPECT_EQ(utf8_valido(c.bytes), c.valido) << c.bytes;
}

TEST(TextUtils, AparaEspacosUnicode) {
    EXPECT_EQ(aparar(" \t\n abc \r\n"), "abc");
    EXPECT_EQ(aparar("\u00A0\u2003abc\u3000\u205F"), "abc");
    EXPECT_EQ(aparar("\u0085a b\u2028"), "a b");
    EXPECT_EQ(aparar("\u200Babc"), "\u200Babc");  // zero-width space is not white space
    EXPECT_EQ(aparar("\x1C\x1F"
                     "x"),
              "x");
    EXPECT_EQ(aparar("   "), "");
}

TEST(TextUtils, CodePoints) {
    EXPECT_EQ(contar_codepoints("ação"), 4u);
    EXPECT_EQ(primeiros_codepoints("ãéíõ", 2), "ãé");
}

TEST(TextUtils, Cp1252) {
    EXPECT_EQ(utf8_para_cp1252("Nº Série NÃO ÇÃO"), "N\xBA S\xE9rie N\xC3O \xC7\xC3O");
    EXPECT_EQ(utf8_para_cp1252("€ – “x”"), "\x80 \x96 \x93x\x94");
    EXPECT_EQ(utf8_para_cp1252("a😀b中"), "a?b?");
    EXPECT_EQ(utf8_para_cp1252(std::string("a\0b", 3)), "a?b");
}
