#include "formatting.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <optional>
#include <utility>

#include "text_utils.hpp"

namespace talvora {

namespace {

// Appends the code point of `texto` at `pos`, bytes unchanged, and moves `pos` past it.
void _copiar_codepoint(std::string& saida, std::string_view texto, std::size_t& pos) {
    const std::size_t inicio = pos;
    ler_codepoint(texto, pos);
    saida.append(texto.substr(inicio, pos - inicio));
}

// Copies `mascara`, replacing each '#' with the next code point of `texto`.
// Precondition: `texto` has as many code points as `mascara` has '#'.
std::string _pontuar(std::string_view texto, std::string_view mascara) {
    std::string saida;
    saida.reserve(texto.size() + mascara.size());
    std::size_t pos = 0;
    for (char m : mascara) {
        if (m != '#') {
            saida += m;
            continue;
        }
        assert(pos < texto.size());
        _copiar_codepoint(saida, texto, pos);
    }
    return saida;
}

// ---- decimal text ----

// A decimal literal taken apart: its sign and its digits on each side of the point.
struct _Decimal {
    bool negativo = false;
    std::string inteiro;  // without leading zeros; empty for zero
    std::string fracao;
};

std::optional<_Decimal> _ler_decimal(std::string_view texto) {
    const std::string_view t = aparar(texto);
    std::size_t pos = 0;
    _Decimal d;
    if (pos < t.size() && (t[pos] == '-' || t[pos] == '+')) d.negativo = t[pos++] == '-';
    const std::size_t inicio_inteiro = pos;
    while (pos < t.size() && digito_ascii(t[pos])) ++pos;
    d.inteiro.assign(t.substr(inicio_inteiro, pos - inicio_inteiro));
    if (pos < t.size() && t[pos] == '.') {
        const std::size_t inicio_fracao = ++pos;
        while (pos < t.size() && digito_ascii(t[pos])) ++pos;
        d.fracao.assign(t.substr(inicio_fracao, pos - inicio_fracao));
    }
    if (pos != t.size() || (d.inteiro.empty() && d.fracao.empty())) return std::nullopt;
    d.inteiro.erase(0, std::min(d.inteiro.find_first_not_of('0'), d.inteiro.size()));
    return d;
}

bool _zero(const _Decimal& d) { return d.inteiro.empty() && d.fracao.find_first_not_of('0') == std::string::npos; }

[[noreturn]] void _valor_invalido(std::string_view texto) {
    throw XmlInvalido("valor inválido: '" + std::string(aparar(texto)) + "'");
}

// The checked value of `texto`; empty text is zero.
_Decimal _exigir(std::string_view texto) {
    if (aparar(texto).empty()) return {};
    auto d = _ler_decimal(texto);
    if (!d) _valor_invalido(texto);
    return std::move(*d);
}

// Adds one unit at the last digit of `digitos` (a string of '0'..'9'); true when the
// carry runs out of the leftmost digit.
bool _somar_um(std::string& digitos) {
    for (std::size_t i = digitos.size(); i-- > 0;) {
        if (digitos[i] != '9') {
            ++digitos[i];
            return false;
        }
        digitos[i] = '0';
    }
    return true;
}

// Keeps `casas` decimals of `d`, rounding to the nearest and an exact tie to the even digit.
void _arredondar(_Decimal& d, std::size_t casas) {
    if (d.fracao.size() <= casas) return;
    const char primeiro = d.fracao[casas];
    const bool resto = d.fracao.find_first_not_of('0', casas + 1) != std::string::npos;
    char ultimo = '0';  // the digit kept last: it decides a tie
    if (casas > 0)
        ultimo = d.fracao[casas - 1];
    else if (!d.inteiro.empty())
        ultimo = d.inteiro.back();
    const bool para_cima = primeiro > '5' || (primeiro == '5' && (resto || (ultimo - '0') % 2 == 1));
    d.fracao.resize(casas);
    if (para_cima && _somar_um(d.fracao) && _somar_um(d.inteiro)) d.inteiro.insert(d.inteiro.begin(), '1');
}

// The digits of |d| scaled to `casas` decimals (casas >= its own), `largura` digits wide.
std::string _digitos(const _Decimal& d, std::size_t largura, std::size_t casas) {
    std::string s = d.inteiro + d.fracao + std::string(casas - d.fracao.size(), '0');
    return std::string(largura - s.size(), '0') + s;
}

}  // namespace

bool decimal_valido(std::string_view texto) { return _ler_decimal(texto).has_value(); }

std::string exigir_decimal(std::string_view campo, std::string_view texto) {
    const std::string_view t = aparar(texto);
    if (!t.empty() && !decimal_valido(t))
        throw XmlInvalido("valor inválido em " + std::string(campo) + ": '" + std::string(t) + "'");
    return std::string(t);
}

bool decimal_positivo(std::string_view texto) {
    const _Decimal d = _exigir(texto);
    return !d.negativo && !_zero(d);
}

std::string somar_decimais(std::string_view a, std::string_view b) {
    const _Decimal x = _exigir(a), y = _exigir(b);
    const std::size_t casas = std::max(x.fracao.size(), y.fracao.size());
    const std::size_t largura = std::max(x.inteiro.size(), y.inteiro.size()) + casas + 1;  // room for a carry
    std::string mx = _digitos(x, largura, casas), my = _digitos(y, largura, casas);
    bool negativo = x.negativo;
    if (x.negativo != y.negativo && mx < my) {  // same width: text order is numeric order
        std::swap(mx, my);
        negativo = y.negativo;
    }
    const bool subtrair = x.negativo != y.negativo;
    int transporte = 0;
    for (std::size_t i = largura; i-- > 0;) {
        int digito = (mx[i] - '0') + (subtrair ? -(my[i] - '0') : (my[i] - '0')) + transporte;
        transporte = digito < 0 ? -1 : digito / 10;
        digito = (digito + 10) % 10;
        mx[i] = static_cast<char>('0' + digito);
    }
    const std::size_t primeiro = std::min(mx.find_first_not_of('0'), largura - casas - 1);
    const bool zero = mx.find_first_not_of('0') == std::string::npos;
    std::string soma = negativo && !zero ? "-" : "";
    soma += mx.substr(primeiro, largura - casas - primeiro);
    if (casas > 0) soma += "." + mx.substr(largura - casas);
    return soma;
}

std::string fmt_decimal(std::string_view texto, int casas_min, int casas_max, bool aparar_zeros) {
    assert(0 <= casas_min && casas_min <= casas_max);
    casas_min = std::max(casas_min, 0);  // without assertions, a wrong call still gets sizes that make sense
    casas_max = std::max(casas_max, casas_min);
    if (aparar(texto).empty()) return {};
    _Decimal d = _exigir(texto);
    _arredondar(d, static_cast<std::size_t>(casas_max));
    const auto minimo = static_cast<std::size_t>(casas_min);
    if (aparar_zeros)
        while (d.fracao.size() > minimo && d.fracao.back() == '0') d.fracao.pop_back();
    if (d.fracao.size() < minimo) d.fracao.append(minimo - d.fracao.size(), '0');

    std::string saida = d.negativo && !_zero(d) ? "-" : "";
    saida += d.inteiro.empty() ? std::string("0") : agrupar_milhares(d.inteiro, '.');
    if (!d.fracao.empty()) saida += ',' + d.fracao;
    return saida;
}

std::string fmt_money(std::string_view texto) { return fmt_decimal(texto, 2, 2); }
std::string fmt_qtd(std::string_view texto) { return fmt_decimal(texto, 4, 4); }
std::string fmt_unitario(std::string_view texto) { return fmt_decimal(texto, 2, 10, true); }

std::string fmt_inteiro(std::uint64_t n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    return agrupar_milhares(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), '.');
}

std::string agrupar_milhares(std::string_view digitos, char separador) {
    std::string saida;
    saida.reserve(digitos.size() + digitos.size() / 3);
    for (std::size_t i = 0; i < digitos.size(); ++i) {
        if (i > 0 && (digitos.size() - i) % 3 == 0) saida += separador;
        saida += digitos[i];
    }
    return saida;
}

// ---- dates ----

namespace {

// True when `s` at `pos` is `n` ASCII digits.
bool _digitos_em(std::string_view s, std::size_t pos, std::size_t n) {
    return pos + n <= s.size() && so_digitos(s.substr(pos, n));
}

// A date taken apart; `hora` is hh:mm or hh:mm:ss, empty for a date alone.
struct _Data {
    std::string_view ano, mes, dia, hora;
};

std::optional<_Data> _ler_data(std::string_view texto) {
    const std::string_view s = aparar(texto);
    if (!(s.size() >= 10 && _digitos_em(s, 0, 4) && s[4] == '-' && _digitos_em(s, 5, 2) && s[7] == '-' &&
          _digitos_em(s, 8, 2)))
        return std::nullopt;
    _Data d{s.substr(0, 4), s.substr(5, 2), s.substr(8, 2), {}};
    if (s.size() == 10) return d;
    std::string_view h = s.substr(10);
    if (h.front() != 'T' || !(_digitos_em(h, 1, 2) && h.size() >= 6 && h[3] == ':' && _digitos_em(h, 4, 2)))
        return std::nullopt;
    std::size_t pos = 6;
    if (h.size() >= 9 && h[6] == ':' && _digitos_em(h, 7, 2)) pos = 9;
    d.hora = h.substr(1, pos - 1);
    if (pos < h.size() && h[pos] == '.' && _digitos_em(h, pos + 1, 1)) {
        ++pos;
        while (pos < h.size() && digito_ascii(h[pos])) ++pos;
    }
    const std::string_view zona = h.substr(pos);
    const bool zona_valida = zona.empty() || zona == "Z" ||
                             (zona.size() == 6 && (zona[0] == '+' || zona[0] == '-') && _digitos_em(zona, 1, 2) &&
                              zona[3] == ':' && _digitos_em(zona, 4, 2));
    if (!zona_valida) return std::nullopt;
    return d;
}

// The checked date of `texto`, which is not empty.
_Data _exigir_data(std::string_view texto) {
    const auto d = _ler_data(texto);
    if (!d) throw XmlInvalido("data/hora inválida: '" + std::string(aparar(texto)) + "'");
    return *d;
}

}  // namespace

bool data_valida(std::string_view texto) { return _ler_data(texto).has_value(); }

std::string exigir_data(std::string_view campo, std::string_view texto) {
    const std::string_view t = aparar(texto);
    if (!t.empty() && !data_valida(t))
        throw XmlInvalido("data/hora inválida em " + std::string(campo) + ": '" + std::string(t) + "'");
    return std::string(t);
}

std::string fmt_data_only(std::string_view dh_iso) {
    if (aparar(dh_iso).empty()) return {};
    const _Data d = _exigir_data(dh_iso);
    std::string saida;
    saida.reserve(10);
    saida.append(d.dia).append("/").append(d.mes).append("/").append(d.ano);
    return saida;
}

std::string fmt_hora(std::string_view dh_iso) {
    if (aparar(dh_iso).empty()) return {};
    return std::string(_exigir_data(dh_iso).hora);
}

std::string fmt_data(std::string_view dh_iso) {
    std::string saida = fmt_data_only(dh_iso);
    const std::string hora = fmt_hora(dh_iso);
    if (!hora.empty()) saida.append(" ").append(hora);
    return saida;
}

// ---- identifiers ----

std::string fmt_cpf_cnpj(std::string_view valor) {
    const std::string_view t = aparar(valor);
    switch (contar_codepoints(t)) {
        case 11:
            return _pontuar(t, "###.###.###-##");
        case 14:
            return _pontuar(t, "##.###.###/####-##");
        default:
            return std::string(t);
    }
}

std::string fmt_cep(std::string_view valor) {
    const std::string_view t = aparar(valor);
    return contar_codepoints(t) == 8 ? _pontuar(t, "#####-###") : std::string(t);
}

std::string fmt_chave(std::string_view chave) {
    const std::string_view t = aparar(chave);
    std::string saida;
    saida.reserve(t.size() + t.size() / 4);
    std::size_t pos = 0;
    for (std::size_t n = 0; pos < t.size(); ++n) {
        if (n > 0 && n % 4 == 0) saida += ' ';
        _copiar_codepoint(saida, t, pos);
    }
    return saida;
}

}  // namespace talvora
