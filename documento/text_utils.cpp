#include "text_utils.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace talvora {

namespace {

// Length of the sequence a lead byte announces, 0 for a byte that cannot start one.
int _comprimento_sequencia(unsigned char b) {
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;  // continuation bytes, C0/C1 (always overlong), F5..FF (beyond U+10FFFF)
}

bool _continuacao(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one strict sequence at `pos`; returns false when it is not well-formed.
bool _decodificar(std::string_view s, std::size_t pos, char32_t& cp, int& n) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    n = _comprimento_sequencia(b0);
    if (n == 0 || pos + n > s.size()) return false;
    if (n == 1) {
        cp = b0;
        return true;
    }
    for (int i = 1; i < n; ++i)
        if (!_continuacao(static_cast<unsigned char>(s[pos + i]))) return false;
    const auto b1 = static_cast<unsigned char>(s[pos + 1]);
    // Second-byte ranges that rule out overlong forms, surrogates and code points above U+10FFFF.
    if (b0 == 0xE0 && b1 < 0xA0) return false;
    if (b0 == 0xED && b1 > 0x9F) return false;
    if (b0 == 0xF0 && b1 < 0x90) return false;
    if (b0 == 0xF4 && b1 > 0x8F) return false;
    static constexpr std::array<unsigned char, 5> mascara = {0, 0, 0x1F, 0x0F, 0x07};
    cp = b0 & mascara[n];
    for (int i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
    return true;
}

}  // namespace

bool utf8_valido(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Fast path for ASCII runs, which are nearly all of an NF-e: eight bytes at a time.
        if (pos + 8 <= bytes.size()) {
            std::uint64_t oito;
            std::memcpy(&oito, bytes.data() + pos, 8);
            if ((oito & 0x8080808080808080u) == 0) {
                pos += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        char32_t cp;
        int n;
        if (!_decodificar(bytes, pos, cp, n)) return false;
        pos += n;
    }
    return true;
}

std::string latin1_para_utf8(std::string_view bytes) {
    std::string saida;
    saida.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) anexar_utf8(saida, static_cast<unsigned char>(c));
    return saida;
}

char32_t ler_codepoint(std::string_view s, std::size_t& pos) {
    char32_t cp;
    int n;
    if (_decodificar(s, pos, cp, n)) {
        pos += n;
        return cp;
    }
    ++pos;
    return 0xFFFD;
}

void anexar_utf8(std::string& saida, char32_t cp) {
    if (cp < 0x80) {
        saida += static_cast<char>(cp);
    } else if (cp < 0x800) {
        saida += static_cast<char>(0xC0 | (cp >> 6));
        saida += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        saida += static_cast<char>(0xE0 | (cp >> 12));
        saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        saida += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        saida += static_cast<char>(0xF0 | (cp >> 18));
        saida += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        saida += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool espaco_unicode(char32_t cp) {
    if (cp <= 0x20) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F);
    if (cp < 0x85) return false;
    switch (cp) {
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

std::string_view aparar(std::string_view texto) {
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        std::size_t p = inicio;
        if (!espaco_unicode(ler_codepoint(texto, p))) break;
        inicio = p;
    }
    std::size_t fim = texto.size();
    while (fim > inicio) {
        // Step back to the lead byte of the last code point.
        std::size_t p = fim - 1;
        while (p > inicio && _continuacao(static_cast<unsigned char>(texto[p]))) --p;
        std::size_t q = p;
        if (!espaco_unicode(ler_codepoint(texto, q)) || q != fim) break;
        fim = p;
    }
    return texto.substr(inicio, fim - inicio);
}

std::size_t contar_codepoints(std::string_view texto) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < texto.size(); ++n) ler_codepoint(texto, pos);
    return n;
}

std::string_view primeiros_codepoints(std::string_view texto, std::size_t n) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n && pos < texto.size(); ++i) ler_codepoint(texto, pos);
    return texto.substr(0, pos);
}

}  // namespace talvora
