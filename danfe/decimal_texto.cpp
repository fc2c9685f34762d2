#include "decimal_texto.hpp"

#include <cassert>

#include "formatting.hpp"
#include "text_utils.hpp"

namespace talvora::danfe {

namespace {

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

}  // namespace

std::string fmt_decimal_texto(std::string_view texto, int casas_min, int casas_max, bool aparar_zeros) {
    assert(0 <= casas_min && casas_min <= casas_max);
    const std::string_view t = aparar(texto);
    if (t.empty()) return {};

    std::size_t pos = 0;
    bool negativo = false;
    if (t[pos] == '-' || t[pos] == '+') negativo = t[pos++] == '-';
    const std::size_t inicio_inteiro = pos;
    while (pos < t.size() && digito_ascii(t[pos])) ++pos;
    std::string inteiro(t.substr(inicio_inteiro, pos - inicio_inteiro));
    std::string fracao;
    if (pos < t.size() && t[pos] == '.') {
        const std::size_t inicio_fracao = ++pos;
        while (pos < t.size() && digito_ascii(t[pos])) ++pos;
        fracao.assign(t.substr(inicio_fracao, pos - inicio_fracao));
    }
    if (pos != t.size() || (inteiro.empty() && fracao.empty())) return std::string(t);

    const auto maximo = static_cast<std::size_t>(casas_max);
    if (fracao.size() > maximo) {
        const bool arredondar_para_cima = fracao[maximo] >= '5';
        fracao.resize(maximo);
        if (arredondar_para_cima && _somar_um(fracao)) {
            if (inteiro.empty() || _somar_um(inteiro)) inteiro.insert(inteiro.begin(), '1');
        }
    }
    if (aparar_zeros)
        while (fracao.size() > static_cast<std::size_t>(casas_min) && fracao.back() == '0') fracao.pop_back();
    if (fracao.size() < static_cast<std::size_t>(casas_min)) fracao.append(casas_min - fracao.size(), '0');

    const std::size_t nao_zero = inteiro.find_first_not_of('0');
    inteiro = nao_zero == std::string::npos ? "0" : inteiro.substr(nao_zero);
    const bool zero = inteiro == "0" && fracao.find_first_not_of('0') == std::string::npos;

    std::string saida = negativo && !zero ? "-" : "";
    saida += agrupar_milhares(inteiro, '.');
    if (!fracao.empty()) saida += ',' + fracao;
    return saida;
}

}  // namespace talvora::danfe
