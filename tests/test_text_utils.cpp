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

TEST(TextUtils, DobraOQueWindows1252NaoTem) {
    struct Caso {
        std::string entrada;
        std::string dobrado;  // the Windows-1252 result, read back as UTF-8
    } casos[] = {
        {"Cafe\u0301 CAFE\u0301", "Café CAFÉ"},  // decomposed accents compose
        {"C\u0327A\u0303O n\u0303", "ÇÃO ñ"},
        {"e\u0301\u0301 e\u0327\u0301", "é é"},                              // marks that compose no further fall away
        {"s\u0327 \u0301x", "s x"},                                          // ş without a form; a mark on nothing
        {"Λάμδα Café 🍕", "????? Café ?"},                                    // no Latin form: one '?' each
        {"☕\uFE0F 👍🏽", "? ?"},                                       // variation selector and skin tone
        {"ş ő ł Ł đ ı ơ ǣ ệ Nguyễn", "s o l L d i o æ e Nguyen"},            // base letters
        {"Œ š Ÿ ž ß Ø", "Œ š Ÿ ž ß Ø"},                                      // what the code page holds stays
        {"ﬁ ﬂ ﬃ ĳ Ǆ ẞ", "fi fl ffi ij DŽ SS"},                               // ligatures and digraphs spelled out
        {"a\u200Bb\u200Cc\u200Dd\u00ADe\uFEFFf\u2060g\u200Fh", "abcdefgh"},  // invisible format characters
        {"Ａｂｃ１！", "Abc1!"},                                             // fullwidth forms
        {"1\u2009000 a\u3000b \u2010\u2212", "1 000 a b --"},                // Unicode spaces and hyphens
        {"a\tb\nc\rd\u0085e", "a\tb\nc?d?e"},                                // control characters other than tab and LF
        {"中文 ∑", "?? ?"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        const std::string bytes = utf8_para_cp1252(c.entrada);
        const std::string dobrado = cp1252_para_utf8(bytes);
        EXPECT_EQ(dobrado, c.dobrado);
        EXPECT_EQ(utf8_para_cp1252(dobrado), bytes);  // nothing left to fold
        EXPECT_EQ(bytes.size(), contar_codepoints(dobrado));
    }
    EXPECT_EQ(utf8_para_cp1252("Cafe\u0301 ǣ ﬁ"), "Caf\xE9 \xE6 fi");
}

TEST(TextUtils, DeWindows1252ParaUtf8) {
    EXPECT_EQ(cp1252_para_utf8(utf8_para_cp1252("Nº Série € – “x” ÿ")), "Nº Série € – “x” ÿ");
    EXPECT_EQ(cp1252_para_utf8("a\x81\x8D\x8F\x90\x9D"
                               "b"),
              "a?????b");  // undefined in the code page
}
