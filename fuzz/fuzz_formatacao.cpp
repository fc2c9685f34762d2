// The field formatters and the number reader on arbitrary text. Besides not crashing:
// text formatters keep UTF-8 valid, every number read formats and reads back within
// half a unit of its last decimal, and white space around a number changes nothing.
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "campos_fuzz.hpp"
#include "exigir.hpp"
#include "formatting.hpp"
#include "text_utils.hpp"

namespace {

using talvora::fuzz::exigir;

bool _digitos(std::string_view s, std::size_t n) { return s.size() == n && talvora::so_digitos(s); }

// The shape -?d{1,3}(.ddd)*(,d{casas})?, with the decimals present exactly when casas > 0.
bool _forma_brasileira(std::string_view s, int casas) {
    if (s.starts_with('-')) s.remove_prefix(1);
    const std::size_t virgula = s.find(',');
    std::string_view inteiro = s.substr(0, virgula);
    if (casas > 0 &&
        (virgula == std::string_view::npos || !_digitos(s.substr(virgula + 1), static_cast<std::size_t>(casas))))
        return false;
    if (casas == 0 && virgula != std::string_view::npos) return false;
    const std::size_t primeiro = inteiro.size() % 4 == 0 ? 0 : inteiro.size() % 4;
    if (primeiro == 0 || primeiro > 3 || !_digitos(inteiro.substr(0, primeiro), primeiro)) return false;
    for (std::size_t i = primeiro; i < inteiro.size(); i += 4)
        if (inteiro[i] != '.' || !_digitos(inteiro.substr(i + 1, 3), 3)) return false;
    return true;
}

void _conferir_decimal(double valor, int casas) {
    const std::string s = talvora::formatar_decimal(valor, casas);
    if (std::isnan(valor)) return exigir(s == "nan", "nan escrito nan");
    if (std::isinf(valor)) return exigir(s == (valor < 0 ? "-inf" : "inf"), "infinito escrito inf");
    exigir(_forma_brasileira(s, casas), "separadores brasileiros");
    exigir(std::signbit(valor) == s.starts_with('-'), "sinal mantido");

    std::string lido;
    for (char c : s)
        if (c != '.') lido += c == ',' ? '.' : c;
    const auto de_volta = talvora::ler_numero(lido);
    exigir(de_volta.has_value(), "o texto formatado se lê de volta");
    const double tolerancia = 0.5 * std::pow(10.0, -casas) + std::fabs(valor) * 1e-15;
    exigir(std::fabs(*de_volta - valor) <= tolerancia, "arredondado dentro de meia unidade");
}

bool _mesmo_numero(std::optional<double> a, std::optional<double> b) {
    if (!a || !b) return !a && !b;
    if (std::isnan(*a) || std::isnan(*b)) return std::isnan(*a) && std::isnan(*b);
    return std::memcmp(&*a, &*b, sizeof(double)) == 0;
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
    try {
        conferir_texto(talvora::fmt_data(texto), "fmt_data mantém UTF-8");
        conferir_texto(talvora::fmt_data_only(texto), "fmt_data_only mantém UTF-8");
    } catch (const talvora::Erro&) {
        // a date part without exactly two hyphens
    }

    const auto numero = talvora::ler_numero(texto);
    exigir(talvora::fmt_money(texto) == talvora::formatar_decimal(numero.value_or(0.0), 2),
           "fmt_money lê como ler_numero");
    exigir(talvora::fmt_qtd(texto) == talvora::formatar_decimal(numero.value_or(0.0), 4), "fmt_qtd lê como ler_numero");
    if (numero) {
        _conferir_decimal(*numero, 2);
        _conferir_decimal(*numero, 4);
    }
    exigir(_mesmo_numero(talvora::ler_numero(" " + std::string(texto) + "\u00A0"), numero),
           "espaço em volta não muda o número");

    // Any double at all, NaN payloads and subnormals included, with 0 to 15 decimals.
    if (tamanho >= 1 + sizeof(double)) {
        double valor;
        std::memcpy(&valor, dados + 1, sizeof valor);
        _conferir_decimal(valor, dados[0] % 16);
    }
    return 0;
}
