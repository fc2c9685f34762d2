// The field formatters on arbitrary text. Besides not crashing: text formatters keep UTF-8
// valid; a number formats exactly when it is a decimal literal, in the Brazilian shape, within
// half a unit of its last decimal printed and a tie on the even digit; white space around it
// changes nothing; a date formats exactly when it is one.
#include <string>
#include <string_view>

#include "campos_fuzz.hpp"
#include "exigir.hpp"
#include "formatting.hpp"
#include "text_utils.hpp"

namespace {

using talvora::fuzz::exigir;

bool _digitos(std::string_view s, std::size_t n) { return s.size() == n && talvora::so_digitos(s); }

// The shape -?d{1,3}(.ddd)*(,d{casas_min..casas_max})?.
bool _forma_brasileira(std::string_view s, int casas_min, int casas_max) {
    if (s.starts_with('-')) s.remove_prefix(1);
    const std::size_t virgula = s.find(',');
    const std::string_view inteiro = s.substr(0, virgula);
    const std::string_view fracao = virgula == std::string_view::npos ? std::string_view() : s.substr(virgula + 1);
    if (virgula != std::string_view::npos && fracao.empty()) return false;
    if (fracao.size() < static_cast<std::size_t>(casas_min) || fracao.size() > static_cast<std::size_t>(casas_max) ||
        (!fracao.empty() && !_digitos(fracao, fracao.size())))
        return false;
    const std::size_t primeiro = inteiro.size() % 4 == 0 ? 0 : inteiro.size() % 4;
    if (primeiro == 0 || primeiro > 3 || !_digitos(inteiro.substr(0, primeiro), primeiro)) return false;
    for (std::size_t i = primeiro; i < inteiro.size(); i += 4)
        if (inteiro[i] != '.' || !_digitos(inteiro.substr(i + 1, 3), 3)) return false;
    return true;
}

// The decimal literal of a number printed in the Brazilian shape.
std::string _literal(std::string_view impresso) {
    std::string lido;
    for (char c : impresso)
        if (c != '.') lido += c == ',' ? '.' : c;
    return lido;
}

// -x for a decimal literal x.
std::string _oposto(std::string_view x) {
    x = talvora::aparar(x);
    if (x.starts_with('-')) return std::string(x.substr(1));
    if (x.starts_with('+')) x.remove_prefix(1);
    return "-" + std::string(x);
}

void _conferir_numero(std::string_view texto, int casas_min, int casas_max, bool aparar_zeros) {
    const bool valido = talvora::decimal_valido(texto);
    const bool vazio = talvora::aparar(texto).empty();
    std::string s;
    try {
        s = talvora::fmt_decimal(texto, casas_min, casas_max, aparar_zeros);
        exigir(valido || vazio, "só um literal decimal se formata");
    } catch (const talvora::XmlInvalido&) {
        exigir(!valido && !vazio, "todo literal decimal se formata");
        return;
    }
    if (vazio) return exigir(s.empty(), "texto vazio fica vazio");
    exigir(_forma_brasileira(s, casas_min, casas_max), "separadores brasileiros");
    exigir(talvora::fmt_decimal(" " + std::string(texto) + "\u00A0", casas_min, casas_max, aparar_zeros) == s,
           "espaço em volta não muda o número");

    // The rounding error, exact: printed minus written, at most half a unit of the last
    // decimal the formatter may print, and an exact half only towards an even digit.
    const std::string impresso = _literal(s);
    const std::string diferenca = talvora::somar_decimais(impresso, _oposto(texto));
    const std::size_t ponto = diferenca.find('.');
    exigir(diferenca.substr(0, ponto).find_first_not_of("-0") == std::string::npos, "sem erro na parte inteira");
    const std::string fracao = ponto == std::string::npos ? "" : diferenca.substr(ponto + 1);
    const auto casas = static_cast<std::size_t>(casas_max);
    exigir(fracao.substr(0, std::min(casas, fracao.size())).find_first_not_of('0') == std::string::npos,
           "arredondado na última casa");
    if (fracao.size() > casas) {
        const std::string resto = fracao.substr(casas + 1);
        const char meia = fracao[casas];
        const bool acima = meia > '5' || (meia == '5' && resto.find_first_not_of('0') != std::string::npos);
        exigir(!acima, "dentro de meia unidade");
        if (meia == '5' && !acima) {
            // The last decimal kept, before any trailing zero was dropped.
            const std::size_t ponto_impresso = impresso.find('.');
            const std::size_t decimais = ponto_impresso == std::string::npos ? 0 : impresso.size() - ponto_impresso - 1;
            const char ultimo = decimais < casas ? '0' : impresso.back();
            exigir((ultimo - '0') % 2 == 0, "empate para o dígito par");
        }
    }
    const bool zero = s.find_first_not_of("0.,-") == std::string::npos;
    exigir(!zero || !s.starts_with('-'), "zero sem sinal");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto = talvora::fuzz::como_texto(dados, tamanho);
    const bool utf8 = talvora::utf8_valido(texto);
    const auto conferir_texto = [utf8](const std::string& saida, const char* o_que) {
        exigir(!utf8 || talvora::utf8_valido(saida), o_que);
    };

    conferir_texto(talvora::fmt_cpf_cnpj(texto), "fmt_cpf_cnpj mantém UTF-8");
    conferir_texto(talvora::fmt_cep(texto), "fmt_cep mantém UTF-8");
    conferir_texto(talvora::fmt_chave(texto), "fmt_chave mantém UTF-8");

    const bool data = talvora::data_valida(texto) || talvora::aparar(texto).empty();
    try {
        const std::string dh = talvora::fmt_data(texto);
        const std::string so_data = talvora::fmt_data_only(texto);
        exigir(data, "só uma data se formata");
        conferir_texto(dh, "fmt_data mantém UTF-8");
        exigir(dh.starts_with(so_data), "fmt_data_only é o começo de fmt_data");
    } catch (const talvora::XmlInvalido&) {
        exigir(!data, "toda data se formata");
    }

    _conferir_numero(texto, 2, 2, false);
    _conferir_numero(texto, 4, 4, false);
    _conferir_numero(texto, 2, 10, true);
    // Any decimals: the first byte chooses them, the rest is the number.
    if (tamanho >= 1) {
        const int casas_min = dados[0] % 8;
        _conferir_numero(texto.substr(1), casas_min, casas_min + (dados[0] >> 3) % 8, (dados[0] & 0x40) != 0);
    }
    return 0;
}
