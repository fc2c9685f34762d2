#include "sintaxe_pdf.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstring>

#include "text_utils.hpp"

namespace talvora {

namespace {

constexpr float _LIMITE_REAL = 32767.0f;
constexpr std::size_t _MAXIMO_REAL = 12;  // "-32767.00000"

// "00" to "99", for writing two digits at a time.
constexpr auto _PARES = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        t[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// 0 to 99999 in decimal at `p`; returns the end.
char* _inteiro_curto(char* p, unsigned v) {
    if (v < 10) {
        *p = static_cast<char>('0' + v);
        return p + 1;
    }
    if (v < 100) {
        std::memcpy(p, &_PARES[2 * v], 2);
        return p + 2;
    }
    if (v >= 10000) *p++ = static_cast<char>('0' + v / 10000);
    const unsigned resto = v % 10000;
    if (v < 1000) {
        *p = static_cast<char>('0' + resto / 100);
        std::memcpy(p + 1, &_PARES[2 * (resto % 100)], 2);
        return p + 3;
    }
    std::memcpy(p, &_PARES[2 * (resto / 100)], 2);
    std::memcpy(p + 2, &_PARES[2 * (resto % 100)], 2);
    return p + 4;
}

// Writes the real at `p` and returns the end. Rounding happens at single precision: the
// integer part is taken after adding half of the last decimal place, and the five decimals
// from what remains, in the order that keeps every written number as it always was.
char* _formatar_real(char* p, double valor) {
    float v = static_cast<float>(valor);
    if (v != v) v = 0;  // NaN
    v = std::clamp(v, -_LIMITE_REAL, _LIMITE_REAL);
    const bool negativo = v < 0;
    if (negativo) v = -v;
    auto inteiro = static_cast<std::int32_t>(static_cast<double>(v) + 0.000005);
    const float resto = v - static_cast<float>(inteiro);
    auto decimais = static_cast<std::int32_t>(static_cast<float>(static_cast<double>(resto) + 0.000005) * 100000.0f);
    if (decimais >= 100000) {  // the remainder rounded up to a whole unit
        ++inteiro;
        decimais -= 100000;
    }
    if (negativo && (inteiro != 0 || decimais != 0)) *p++ = '-';
    p = _inteiro_curto(p, static_cast<unsigned>(inteiro));
    if (decimais > 0) {
        // Five digits written at once, then the trailing zeros dropped.
        const auto u = static_cast<unsigned>(decimais);
        *p = '.';
        p[1] = static_cast<char>('0' + u / 10000);
        std::memcpy(p + 2, &_PARES[2 * (u / 100 % 100)], 2);
        std::memcpy(p + 4, &_PARES[2 * (u % 100)], 2);
        p += 6;
        while (p[-1] == '0') --p;
    }
    return p;
}

constexpr char _DIGITOS_HEX[] = "0123456789ABCDEF";

void _anexar_hex16(std::string& saida, unsigned unidade) {
    const char h[4] = {_DIGITOS_HEX[(unidade >> 12) & 0xF], _DIGITOS_HEX[(unidade >> 8) & 0xF],
                       _DIGITOS_HEX[(unidade >> 4) & 0xF], _DIGITOS_HEX[unidade & 0xF]};
    saida.append(h, 4);
}

// Printable, and written the same in Latin-1 and in PDFDocEncoding (which puts the euro sign
// at 0xA0 and leaves 0xAD out).
bool _latin1_de_documento(char32_t cp) { return (cp >= 0x20 && cp < 0x7F) || (cp > 0xA0 && cp <= 0xFF && cp != 0xAD); }

}  // namespace

void anexar_real(std::string& saida, double valor) {
    char buf[_MAXIMO_REAL + 1];
    // (pointer, length): the iterator-pair append would build a temporary string
    saida.append(buf, static_cast<std::size_t>(_formatar_real(buf, valor) - buf));
}

void anexar_inteiro(std::string& saida, std::int64_t valor) {
    char buf[24];
    saida.append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, valor).ptr - buf));
}

void anexar_operacao(std::string& saida, std::initializer_list<double> operandos, std::string_view operador) {
    constexpr std::size_t MAXIMO_OPERANDOS = 6;
    assert(operandos.size() <= MAXIMO_OPERANDOS && operador.size() <= 3);
    char buf[MAXIMO_OPERANDOS * (_MAXIMO_REAL + 1) + 4];
    char* p = buf;
    for (double v : operandos) {
        p = _formatar_real(p, v);
        *p++ = ' ';
    }
    std::memcpy(p, operador.data(), operador.size());
    p += operador.size();
    *p++ = '\n';
    saida.append(buf, static_cast<std::size_t>(p - buf));
}

void anexar_literal(std::string& saida, std::string_view bytes) {
    saida.push_back('(');
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c != '(' && c != ')' && c != '\\') continue;
        saida.append(bytes.data() + inicio, i - inicio);
        if (c >= 0x20) {
            const char escape[2] = {'\\', static_cast<char>(c)};
            saida.append(escape, 2);
        } else {
            const char octal[4] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                                   static_cast<char>('0' + (c & 7))};
            saida.append(octal, 4);
        }
        inicio = i + 1;
    }
    saida.append(bytes.data() + inicio, bytes.size() - inicio);
    saida.push_back(')');
}

void anexar_texto_metadado(std::string& saida, std::string_view utf8) {
    std::u32string cps;
    for (std::size_t pos = 0; pos < utf8.size();) cps.push_back(ler_codepoint(utf8, pos));
    if (std::all_of(cps.begin(), cps.end(), _latin1_de_documento)) {
        std::string latin1(cps.begin(), cps.end());  // every code point is below 0x100
        anexar_literal(saida, latin1);
        return;
    }
    saida += "<FEFF";
    for (char32_t cp : cps) {
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            _anexar_hex16(saida, 0xD800 + (v >> 10));
            _anexar_hex16(saida, 0xDC00 + (v & 0x3FF));
        } else {
            _anexar_hex16(saida, cp);
        }
    }
    saida.push_back('>');
}

}  // namespace talvora
