#include "medida_texto.hpp"

#include "metricas_fontes.hpp"
#include "text_utils.hpp"

namespace talvora {

namespace {

// Width in 1/1000 em of UTF-8 text that reads the same in Windows-1252 once each code point
// is written as one byte: printable ASCII and the Latin-1 characters U+00A0..U+00FF (two
// bytes each; the accented letters of Portuguese) but the soft hyphen, which is dropped, and
// nothing that combines with them. False for other text, which has to be transcoded.
bool _largura_latin1(std::string_view utf8, Fonte f, long& total) {
    total = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b >= 0x20 && b < 0x7F) {
            total += largura_glifo(f, b);
            continue;
        }
        if ((b != 0xC2 && b != 0xC3) || i + 1 == utf8.size()) return false;
        const auto c = static_cast<unsigned char>(utf8[i + 1]);
        if ((c & 0xC0) != 0x80) return false;
        const unsigned cp = ((b & 0x1Fu) << 6) | (c & 0x3Fu);
        if (cp < 0xA0 || cp == 0xAD) return false;
        total += largura_glifo(f, static_cast<unsigned char>(cp));
        ++i;
    }
    return true;
}

// The lines of one paragraph of Windows-1252 text, handed to `linha` as [begin, end) byte
// ranges: each breaks at its last blank that fits, blanks at a break fall away, and a word
// wider than the line is cut. At least one character a line; one empty line for no text.
template <typename Linha>
void _quebrar_paragrafo(std::string_view cp, double largura_pt, Fonte f, double tamanho_pt, Linha&& linha) {
    // In 1/1000 em; the slack lets text exactly as wide as the line fit despite rounding.
    const double limite = largura_pt * 1000.0 / tamanho_pt + 1e-6;
    const std::size_t n = cp.size();
    if (n == 0) linha(0, 0);
    for (std::size_t i = 0; i < n;) {
        double w = 0;
        std::size_t j = i;
        std::size_t espaco = n;  // the last blank after the line's first character
        for (; j < n; ++j) {
            if (cp[j] == ' ' && j > i) espaco = j;
            const int cw = largura_glifo(f, static_cast<unsigned char>(cp[j]));
            if (j > i && w + cw > limite) break;
            w += cw;
        }
        if (j == n) {
            linha(i, n);
            break;
        }
        if (espaco == n) {
            linha(i, j);  // a word wider than the line
            i = j;
            continue;
        }
        std::size_t fim = espaco;
        while (fim > i + 1 && cp[fim - 1] == ' ') --fim;
        linha(i, fim);
        for (i = espaco + 1; i < n && cp[i] == ' ';) ++i;
    }
}

}  // namespace

double largura_texto(std::string_view texto, Fonte fonte, double tamanho_pt) {
    long milesimos = 0;
    if (_largura_latin1(texto, fonte, milesimos))
        return static_cast<double>(milesimos) * tamanho_pt / 1000.0 / PT_POR_MM;
    return largura_cp1252_pt(utf8_para_cp1252(texto), fonte, tamanho_pt) / PT_POR_MM;
}

std::vector<std::string> quebrar_linhas(std::string_view texto, double largura_mm, Fonte fonte, double tamanho_pt) {
    std::vector<std::string> linhas;
    for (std::size_t ini = 0;;) {
        const std::size_t nl = texto.find('\n', ini);
        const std::string_view paragrafo = texto.substr(ini, nl == std::string_view::npos ? nl : nl - ini);
        // Other text is broken as the Windows-1252 bytes it is drawn with, and its lines
        // come back from those bytes: folded, as they will be drawn.
        const bool ascii = ascii_imprimivel(paragrafo);
        const std::string convertido = ascii ? std::string() : utf8_para_cp1252(paragrafo);
        const std::string_view cp = ascii ? paragrafo : std::string_view(convertido);
        _quebrar_paragrafo(cp, largura_mm * PT_POR_MM, fonte, tamanho_pt, [&](std::size_t de, std::size_t ate) {
            const std::string_view linha = cp.substr(de, ate - de);
            linhas.push_back(ascii ? std::string(linha) : cp1252_para_utf8(linha));
        });
        if (nl == std::string_view::npos) break;
        ini = nl + 1;
    }
    return linhas;
}

}  // namespace talvora
