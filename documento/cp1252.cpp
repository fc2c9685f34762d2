// UTF-8 to Windows-1252, the only text the standard core fonts can show, and the folding
// of what Windows-1252 lacks into what it holds.
#include <algorithm>
#include <array>
#include <string_view>

#include "text_utils.hpp"

namespace talvora {

namespace {

// Windows-1252 bytes 0x80..0x9F and the code points they stand for (0 where undefined).
constexpr std::array<char16_t, 32> _CP1252_80_9F = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte of `cp`, 0 when it has none (NUL itself is never asked for).
unsigned char _byte_cp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    for (std::size_t i = 0; i < _CP1252_80_9F.size(); ++i)
        if (_CP1252_80_9F[i] != 0 && _CP1252_80_9F[i] == cp) return static_cast<unsigned char>(0x80 + i);
    return 0;
}

// A base letter and a combining mark that together are one letter of Windows-1252: the
// canonical composition (NFC) of the pairs whose result the code page can show.
struct _Composicao {
    char base;
    char16_t marca;
    char16_t letra;
};
constexpr _Composicao _COMPOSICOES[] = {
    {'A', 0x300, u'À'}, {'E', 0x300, u'È'}, {'I', 0x300, u'Ì'}, {'O', 0x300, u'Ò'}, {'U', 0x300, u'Ù'},
    {'a', 0x300, u'à'}, {'e', 0x300, u'è'}, {'i', 0x300, u'ì'}, {'o', 0x300, u'ò'}, {'u', 0x300, u'ù'},
    {'A', 0x301, u'Á'}, {'E', 0x301, u'É'}, {'I', 0x301, u'Í'}, {'O', 0x301, u'Ó'}, {'U', 0x301, u'Ú'},
    {'Y', 0x301, u'Ý'}, {'a', 0x301, u'á'}, {'e', 0x301, u'é'}, {'i', 0x301, u'í'}, {'o', 0x301, u'ó'},
    {'u', 0x301, u'ú'}, {'y', 0x301, u'ý'}, {'A', 0x302, u'Â'}, {'E', 0x302, u'Ê'}, {'I', 0x302, u'Î'},
    {'O', 0x302, u'Ô'}, {'U', 0x302, u'Û'}, {'a', 0x302, u'â'}, {'e', 0x302, u'ê'}, {'i', 0x302, u'î'},
    {'o', 0x302, u'ô'}, {'u', 0x302, u'û'}, {'A', 0x303, u'Ã'}, {'N', 0x303, u'Ñ'}, {'O', 0x303, u'Õ'},
    {'a', 0x303, u'ã'}, {'n', 0x303, u'ñ'}, {'o', 0x303, u'õ'}, {'A', 0x308, u'Ä'}, {'E', 0x308, u'Ë'},
    {'I', 0x308, u'Ï'}, {'O', 0x308, u'Ö'}, {'U', 0x308, u'Ü'}, {'Y', 0x308, u'Ÿ'}, {'a', 0x308, u'ä'},
    {'e', 0x308, u'ë'}, {'i', 0x308, u'ï'}, {'o', 0x308, u'ö'}, {'u', 0x308, u'ü'}, {'y', 0x308, u'ÿ'},
    {'A', 0x30A, u'Å'}, {'a', 0x30A, u'å'}, {'S', 0x30C, u'Š'}, {'Z', 0x30C, u'Ž'}, {'s', 0x30C, u'š'},
    {'z', 0x30C, u'ž'}, {'C', 0x327, u'Ç'}, {'c', 0x327, u'ç'},
};

char32_t _compor(char32_t base, char32_t marca) {
    for (const auto& c : _COMPOSICOES)
        if (static_cast<char32_t>(c.base) == base && c.marca == marca) return c.letra;
    return 0;
}

bool _marca_combinante(char32_t cp) {
    return (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
           (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F);
}

// Characters that show nothing themselves: the soft hyphen, zero-width spaces and joiners,
// direction marks and embeddings, the byte order mark, and what only changes how the
// character before it looks (variation selectors, emoji skin tones, tag characters).
bool _invisivel(char32_t cp) {
    return cp == 0xAD || cp == 0x61C || cp == 0x180E || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x206F) ||
           cp == 0xFEFF || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
           (cp >= 0xE0000 && cp <= 0xE007F) || (cp >= 0xE0100 && cp <= 0xE01EF);
}

// The base letter of every code point of Latin Extended-A and -B (U+0100..U+024F) and of
// Latin Extended Additional (U+1E00..U+1EFF), one per code point: the letter without its
// marks, strokes and hooks (ş s, ő o, ł l, ơ o, ǣ æ, ệ e); '?' for the letters of these
// blocks that are based on none (esh, ezh, clicks, tone letters). Letters that
// Windows-1252 holds stand for themselves; _LETRAS_MULTIPLAS comes first.
constexpr std::u32string_view _LATINA_ESTENDIDA_A_B =
    U"AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"  // U+0100
    U"GgGgHhHhIiIiIiIiIi??JjKkkLlLlLlL"  // U+0120
    U"lLlNnNnNn?NnOoOoOoŒœRrRrRrSsSsSs"  // U+0140
    U"ŠšTtTtTtUuUuUuUuUuUuWwYyŸZzZzŽžs"  // U+0160
    U"bBBb??OCcDDDd?EEEFƒG??IIKkl?MNnO"  // U+0180
    U"Oo??Pp?????tTtTUuUVYyZz?????????"  // U+01A0
    U"?????????????AaIiOoUuUuUuUuUueAa"  // U+01C0
    U"AaÆæGgGgKkOoOo??j???Gg??NnAaÆæØø"  // U+01E0
    U"AaAaEeEeIiIiOoOoRrRrUuUuSsTt??Hh"  // U+0200
    U"Nd??ZzAaEeOoOoOoOoYylntj??ACcLTs"  // U+0220
    U"z??BUVEeJjQqRrYy";                 // U+0240
constexpr std::u32string_view _LATINA_ADICIONAL =
    U"AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFf"   // U+1E00
    U"GgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMm"   // U+1E20
    U"MmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRr"   // U+1E40
    U"SsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVv"   // U+1E60
    U"WwWwWwWwWwXxXxYyZzZzZzhtwyasss??"   // U+1E80
    U"AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"   // U+1EA0
    U"EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOo"   // U+1EC0
    U"OoOoUuUuUuUuUuUuUuYyYyYyYy????Yy";  // U+1EE0
static_assert(_LATINA_ESTENDIDA_A_B.size() == 0x250 - 0x100 && _LATINA_ADICIONAL.size() == 0x100);

// Letters written as two (ligatures, digraphs, the capital sharp s) and the typographic
// ligatures of the Alphabetic Presentation Forms.
struct _Expansao {
    char32_t cp;
    std::u32string_view texto;
};
constexpr _Expansao _LETRAS_MULTIPLAS[] = {
    {0x132, U"IJ"},  {0x133, U"ij"},   {0x149, U"'n"},   {0x1C4, U"DŽ"},  {0x1C5, U"Dž"},
    {0x1C6, U"dž"},  {0x1C7, U"LJ"},   {0x1C8, U"Lj"},   {0x1C9, U"lj"},  {0x1CA, U"NJ"},
    {0x1CB, U"Nj"},  {0x1CC, U"nj"},   {0x1F1, U"DZ"},   {0x1F2, U"Dz"},  {0x1F3, U"dz"},
    {0x1E9E, U"SS"}, {0x1EFA, U"LL"},  {0x1EFB, U"ll"},  {0xFB00, U"ff"}, {0xFB01, U"fi"},
    {0xFB02, U"fl"}, {0xFB03, U"ffi"}, {0xFB04, U"ffl"}, {0xFB05, U"st"}, {0xFB06, U"st"},
};

// Appends what Windows-1252 shows for `cp`, which is not a combining mark: the character
// itself, a Latin replacement, nothing, or '?' for what has no Latin form (Greek, CJK,
// emoji).
void _dobrar(char32_t cp, std::string& saida) {
    const auto emitir = [&](char32_t c) { saida += static_cast<char>(_byte_cp1252(c)); };
    if (cp == '\t' || cp == '\n') return emitir(cp);
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return emitir(U'?');  // control characters
    if (cp != 0xAD && _byte_cp1252(cp) != 0) return emitir(cp);                     // the soft hyphen is invisible
    if (_invisivel(cp)) return;
    for (const auto& e : _LETRAS_MULTIPLAS)
        if (e.cp == cp) {
            for (char32_t c : e.texto) emitir(c);
            return;
        }
    if (cp >= 0x100 && cp < 0x250) return emitir(_LATINA_ESTENDIDA_A_B[cp - 0x100]);
    if (cp >= 0x1E00 && cp < 0x1F00) return emitir(_LATINA_ADICIONAL[cp - 0x1E00]);
    if (cp >= 0xFF01 && cp <= 0xFF5E) return emitir(cp - 0xFF01 + U'!');      // fullwidth ASCII
    if (espaco_unicode(cp)) return emitir(U' ');                              // line and paragraph separators too
    if ((cp >= 0x2010 && cp <= 0x2012) || cp == 0x2212) return emitir(U'-');  // hyphens and the minus sign
    emitir(U'?');
}

}  // namespace

namespace {

// Printable ASCII and the Latin-1 characters U+00A0..U+00FF but the soft hyphen, with no
// combining mark anywhere (nearly every text of an NF-e), are one Windows-1252 byte each:
// written to `saida`, or false for text that needs the general path.
bool _latin1_direto(std::string_view utf8, std::string& saida) {
    saida.resize(utf8.size());
    char* p = saida.data();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b >= 0x20 && b < 0x7F) {
            *p++ = static_cast<char>(b);
            continue;
        }
        if ((b != 0xC2 && b != 0xC3) || i + 1 == utf8.size()) return false;
        const auto c = static_cast<unsigned char>(utf8[i + 1]);
        const unsigned cp = ((b & 0x1Fu) << 6) | (c & 0x3Fu);
        if ((c & 0xC0) != 0x80 || cp < 0xA0 || cp == 0xAD) return false;
        *p++ = static_cast<char>(cp);
        ++i;
    }
    saida.resize(static_cast<std::size_t>(p - saida.data()));
    return true;
}

}  // namespace

std::string utf8_para_cp1252(std::string_view utf8) {
    std::string saida;
    if (_latin1_direto(utf8, saida)) return saida;
    saida.clear();
    saida.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[pos]);
        // Printable ASCII not followed by a combining mark.
        if (b >= 0x20 && b < 0x7F && (pos + 1 == utf8.size() || static_cast<unsigned char>(utf8[pos + 1]) < 0x80)) {
            saida += static_cast<char>(b);
            ++pos;
            continue;
        }
        // A letter takes the first of the combining marks after it that composes with it
        // into a letter of the code page (e + U+0301 is é); the other marks fall away.
        char32_t cp = ler_codepoint(utf8, pos);
        if (_marca_combinante(cp)) continue;  // with nothing to sit on
        for (std::size_t prox = pos; prox < utf8.size(); pos = prox) {
            const char32_t marca = ler_codepoint(utf8, prox);
            if (!_marca_combinante(marca)) break;
            if (const char32_t composta = _compor(cp, marca)) cp = composta;
        }
        _dobrar(cp, saida);
    }
    return saida;
}

std::string cp1252_para_utf8(std::string_view bytes) {
    std::string saida;
    saida.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            saida += c;
            continue;
        }
        const char32_t cp = b < 0xA0 ? _CP1252_80_9F[b - 0x80] : b;
        anexar_utf8(saida, cp != 0 ? cp : U'?');
    }
    return saida;
}

}  // namespace talvora
