#include "formatting.hpp"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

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

// The literal checked against the grammar, in the form std::from_chars takes: no '+'
// (from_chars refuses it) and no underscores. `expoente_decimal` receives the power of
// ten just above the first significant digit (0.5 -> 0, 12 -> 2, 3e-7 -> -6), enough to
// tell an overflow from an underflow when from_chars reports the value out of range.
struct _Literal {
    std::string texto;
    long long expoente_decimal = 0;
};

// Saturated so that an absurd exponent cannot overflow; far beyond any double.
constexpr long long _EXPOENTE_MAXIMO = 1'000'000'000;

std::optional<_Literal> _validar_literal(std::string_view t) {
    _Literal lit;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') lit.texto += '-';
        ++i;
    }
    const std::string_view resto = t.substr(i);
    if (igual_sem_caixa_ascii(resto, "inf") || igual_sem_caixa_ascii(resto, "infinity") ||
        igual_sem_caixa_ascii(resto, "nan")) {
        lit.texto += resto;
        return lit;
    }

    // An underscore is ignored only with a digit on each side: this alone rules out a
    // leading, trailing or doubled one and one next to the point, the sign or the 'e'.
    auto sublinhado_valido = [&](std::size_t k) {
        return k > 0 && k + 1 < t.size() && digito_ascii(t[k - 1]) && digito_ascii(t[k + 1]);
    };

    bool viu_ponto = false;
    bool viu_digito = false;
    bool viu_significativo = false;
    long long digitos_inteiros = 0;  // of the integer part, from the first significant one
    long long zeros_fracao = 0;      // fraction zeros before the first significant digit
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (digito_ascii(c)) {
            viu_digito = true;
            if (c != '0') viu_significativo = true;
            if (!viu_ponto && viu_significativo) ++digitos_inteiros;
            if (viu_ponto && !viu_significativo) ++zeros_fracao;
            lit.texto += c;
        } else if (c == '_') {
            if (!sublinhado_valido(i)) return std::nullopt;
        } else if (c == '.' && !viu_ponto) {
            viu_ponto = true;
            lit.texto += c;
        } else {
            break;
        }
    }
    if (!viu_digito) return std::nullopt;
    lit.expoente_decimal = digitos_inteiros > 0 ? digitos_inteiros : -zeros_fracao;

    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        lit.texto += 'e';
        ++i;
        bool negativo = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            negativo = t[i] == '-';
            if (negativo) lit.texto += '-';
            ++i;
        }
        long long expoente = 0;
        bool viu_digito_expoente = false;
        for (; i < t.size(); ++i) {
            const char c = t[i];
            if (digito_ascii(c)) {
                viu_digito_expoente = true;
                expoente = std::min(expoente * 10 + (c - '0'), _EXPOENTE_MAXIMO);
                lit.texto += c;
            } else if (c != '_' || !sublinhado_valido(i)) {
                break;
            }
        }
        if (!viu_digito_expoente) return std::nullopt;
        lit.expoente_decimal += negativo ? -expoente : expoente;
    }
    if (i != t.size()) return std::nullopt;
    return lit;
}

}  // namespace

std::string agrupar_milhares(std::string_view digitos, char separador) {
    std::string saida;
    saida.reserve(digitos.size() + digitos.size() / 3);
    for (std::size_t i = 0; i < digitos.size(); ++i) {
        if (i > 0 && (digitos.size() - i) % 3 == 0) saida += separador;
        saida += digitos[i];
    }
    return saida;
}

std::optional<double> ler_numero(std::string_view texto) {
    const auto lit = _validar_literal(aparar(texto));
    if (!lit) return std::nullopt;
    const char* inicio = lit->texto.data();
    const char* fim = inicio + lit->texto.size();
    double valor = 0.0;
    const auto [ptr, ec] = std::from_chars(inicio, fim, valor, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves `valor` alone here; the correctly rounded result is an
        // infinity or a zero, of the literal's sign.
        const bool negativo = lit->texto.front() == '-';
        const double modulo = lit->expoente_decimal > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return negativo ? -modulo : modulo;
    }
    if (ec != std::errc{} || ptr != fim) return std::nullopt;
    return valor;
}

std::string formatar_decimal(double valor, int casas) {
    assert(casas >= 0);
    casas = std::max(casas, 0);  // without assertions, a wrong call still gets a sized buffer
    if (std::isnan(valor)) return "nan";
    if (std::isinf(valor)) return valor < 0 ? "-inf" : "inf";

    // Sign, every integer digit of the largest double, the point and the decimals.
    std::string bruto(1 + (DBL_MAX_10_EXP + 1) + 1 + static_cast<std::size_t>(casas), '\0');
    const auto [ptr, ec] =
        std::to_chars(bruto.data(), bruto.data() + bruto.size(), valor, std::chars_format::fixed, casas);
    assert(ec == std::errc{});
    bruto.resize(static_cast<std::size_t>(ptr - bruto.data()));

    std::string_view resto = bruto;
    std::string saida;
    if (resto.front() == '-') {
        saida += '-';
        resto.remove_prefix(1);
    }
    const std::size_t ponto = resto.find('.');
    saida += agrupar_milhares(resto.substr(0, ponto), '.');
    if (ponto != std::string_view::npos) {
        saida += ',';
        saida += resto.substr(ponto + 1);
    }
    return saida;
}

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

std::string fmt_money(std::string_view valor) { return formatar_decimal(ler_numero(valor).value_or(0.0), 2); }
std::string fmt_money(double valor) { return formatar_decimal(valor, 2); }
std::string fmt_money(std::nullopt_t) { return formatar_decimal(0.0, 2); }

std::string fmt_qtd(std::string_view valor) { return formatar_decimal(ler_numero(valor).value_or(0.0), 4); }
std::string fmt_qtd(double valor) { return formatar_decimal(valor, 4); }
std::string fmt_qtd(std::nullopt_t) { return formatar_decimal(0.0, 4); }

std::string fmt_unitario(std::string_view valor) {
    constexpr int MINIMO = 2, MAXIMO = 10;
    const double v = ler_numero(valor).value_or(0.0);
    if (!std::isfinite(v)) return formatar_decimal(v, MINIMO);
    // The shortest fixed form that round-trips: every digit of the largest double, or the
    // 324 decimals of the smallest, and the sign and point.
    char curto[2 + DBL_MAX_10_EXP + 1 + 330];
    const auto [ptr, ec] = std::to_chars(curto, curto + sizeof curto, v, std::chars_format::fixed);
    assert(ec == std::errc{});
    const std::string_view texto(curto, static_cast<std::size_t>(ptr - curto));
    const std::size_t ponto = texto.find('.');
    const auto casas = ponto == std::string_view::npos ? 0 : static_cast<int>(texto.size() - ponto - 1);
    return formatar_decimal(v, std::clamp(casas, MINIMO, MAXIMO));
}

std::string fmt_data(std::string_view dh_iso) {
    const std::string_view t = aparar(dh_iso);
    const std::size_t t_pos = t.find('T');
    if (t_pos == std::string_view::npos) return std::string(t);

    const std::string_view data = t.substr(0, t_pos);
    const std::string_view hora = t.substr(t_pos + 1);
    if (std::count(data.begin(), data.end(), '-') != 2) throw Erro("data/hora inválida: '" + std::string(t) + "'");
    const std::size_t h1 = data.find('-');
    const std::size_t h2 = data.find('-', h1 + 1);

    const std::string_view ano = data.substr(0, h1);
    const std::string_view mes = data.substr(h1 + 1, h2 - h1 - 1);
    const std::string_view dia = data.substr(h2 + 1);
    std::string saida;
    saida.reserve(t.size() + 2);
    saida.append(dia).append("/").append(mes).append("/").append(ano).append(" ");
    saida.append(primeiros_codepoints(hora, 8));
    return saida;
}

std::string fmt_data_only(std::string_view dh_iso) {
    std::string s = fmt_data(dh_iso);
    const std::size_t espaco = s.find(' ');
    if (espaco != std::string::npos) s.resize(espaco);
    return s;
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
