#pragma once
// Text utilities shared by the whole engine: strict UTF-8, code points, Unicode white
// space, ASCII digits and letter case, Latin-1 to UTF-8 (the loader's second attempt), and
// the one conversion between UTF-8 and Windows-1252 that the PDF layer uses, both ways.
// Nothing here depends on the locale.
#include <cstddef>
#include <string>
#include <string_view>

namespace talvora {

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing
// above U+10FFFF, no truncated sequence.
bool utf8_valido(std::string_view bytes);

// ISO-8859-1 bytes to UTF-8 (every byte is its own code point).
std::string latin1_para_utf8(std::string_view bytes);

// Reads the code point starting at `pos` of valid UTF-8 and advances `pos` past it.
// Precondition: pos < s.size() and s is valid UTF-8 (an invalid byte reads as U+FFFD).
char32_t ler_codepoint(std::string_view s, std::size_t& pos);

// Appends the UTF-8 form of `cp` to `saida`.
void anexar_utf8(std::string& saida, char32_t cp);

// Unicode white space as a standard isspace knows it: U+0009..U+000D, U+001C..U+001F,
// U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000. U+200B (zero-width space) is not white space.
bool espaco_unicode(char32_t cp);

// `texto` without the Unicode white space at both ends.
std::string_view aparar(std::string_view texto);

std::size_t contar_codepoints(std::string_view texto);

// The first `n` code points of `texto` (all of it when it is shorter).
std::string_view primeiros_codepoints(std::string_view texto, std::size_t n);

// '0'..'9' only: no other script's digits, whatever the locale.
constexpr bool digito_ascii(char c) { return c >= '0' && c <= '9'; }

// True when `texto` is not empty and holds nothing but ASCII digits.
constexpr bool so_digitos(std::string_view texto) {
    if (texto.empty()) return false;
    for (char c : texto)
        if (!digito_ascii(c)) return false;
    return true;
}

// 'A'..'Z' to 'a'..'z' and back; every other byte, UTF-8 ones included, unchanged.
constexpr char minuscula_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char maiuscula_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// True when `a` and `b` differ at most in the case of ASCII letters.
constexpr bool igual_sem_caixa_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (minuscula_ascii(a[i]) != minuscula_ascii(b[i])) return false;
    return true;
}

// UTF-8 to Windows-1252, folding what the code page lacks into what it holds: a letter
// and its combining accents become one letter first (as NFC composes them), invisible
// format characters drop (zero-width space and joiners, soft hyphen, direction marks,
// variation selectors), Latin letters the code page lacks become their base letter
// (ş s, ő o, ł l), ligatures and digraphs are spelled out (ﬁ fi, ĳ ij), Unicode spaces
// become one blank and hyphens '-'. What has no Latin form (Greek, CJK, emoji) and
// control characters other than tab and line feed become '?', so no text ever fails a
// document. Converting the result back (cp1252_para_utf8) and again changes nothing.
std::string utf8_para_cp1252(std::string_view utf8);

// Windows-1252 bytes to UTF-8; the five bytes the code page leaves undefined become '?'.
std::string cp1252_para_utf8(std::string_view bytes);

}  // namespace talvora
