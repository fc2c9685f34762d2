#include "campos.hpp"

#include "text_utils.hpp"

namespace talvora::danfe {

std::string fmt_fone(std::string_view fone) {
    const std::string_view f = aparar(fone);
    if (!so_digitos(f)) return std::string(f);
    // The subscriber's number: 3333-4444 or 93333-4444.
    const auto assinante = [](std::string_view n) {
        return std::string(n.substr(0, n.size() - 4)) + "-" + std::string(n.substr(n.size() - 4));
    };
    const std::size_t n = f.size();
    if (n == 11 && (f.starts_with("0800") || f.starts_with("0300") || f.starts_with("0500") || f.starts_with("0900")))
        return std::string(f.substr(0, 4)) + " " + std::string(f.substr(4, 3)) + " " + std::string(f.substr(7));
    if (f.front() == '0') return std::string(f);  // a trunk prefix or an operator code: as written
    if (n == 8 || n == 9) return assinante(f);
    if (n == 10 || n == 11) return "(" + std::string(f.substr(0, 2)) + ") " + assinante(f.substr(2));
    if ((n == 12 || n == 13) && f.starts_with("55"))
        return "+55 (" + std::string(f.substr(2, 2)) + ") " + assinante(f.substr(4));
    return std::string(f);
}

std::string fmt_mes_ano(std::string_view aamm) {
    const std::string_view s = aparar(aamm);
    if (s.size() != 4 || !so_digitos(s)) return std::string(s);
    return std::string(s.substr(2, 2)) + "/" + std::string(s.substr(0, 2));
}

namespace {

constexpr std::pair<std::string_view, std::string_view> UFS[] = {
    {"RO", "11"}, {"AC", "12"}, {"AM", "13"}, {"RR", "14"}, {"PA", "15"}, {"AP", "16"}, {"TO", "17"},
    {"MA", "21"}, {"PI", "22"}, {"CE", "23"}, {"RN", "24"}, {"PB", "25"}, {"PE", "26"}, {"AL", "27"},
    {"SE", "28"}, {"BA", "29"}, {"MG", "31"}, {"ES", "32"}, {"RJ", "33"}, {"SP", "35"}, {"PR", "41"},
    {"SC", "42"}, {"RS", "43"}, {"MS", "50"}, {"MT", "51"}, {"GO", "52"}, {"DF", "53"}, {"EX", "99"},
};

}  // namespace

std::string_view codigo_uf(std::string_view sigla) {
    for (const auto& [s, codigo] : UFS)
        if (s == sigla) return codigo;
    return "00";
}

std::string sigla_uf(std::string_view codigo) {
    const std::string_view c = aparar(codigo);
    for (const auto& [sigla, cod] : UFS)
        if (cod == c) return std::string(sigla);
    return std::string(c);
}

std::string fmt_numero_nf(std::string_view numero) {
    const std::string_view n = aparar(numero);
    if (!so_digitos(n) || n.size() > 9) return std::string(n);
    const std::string nove = std::string(9 - n.size(), '0') + std::string(n);
    return nove.substr(0, 3) + "." + nove.substr(3, 3) + "." + nove.substr(6, 3);
}

std::string fmt_serie(std::string_view serie) {
    const std::string_view s = aparar(serie);
    if (!so_digitos(s) || s.size() > 3) return std::string(s);
    return std::string(3 - s.size(), '0') + std::string(s);
}

std::string fmt_documento(std::string_view documento, bool estrangeiro) {
    return estrangeiro ? std::string(aparar(documento)) : fmt_cpf_cnpj(documento);
}

std::string fmt_mod_frete(std::string_view mod_frete) {
    const std::string_view m = aparar(mod_frete);
    static constexpr std::pair<std::string_view, std::string_view> SIGNIFICADOS[] = {
        {"0", "0 - REMETENTE (CIF)"},   {"1", "1 - DESTINATÁRIO (FOB)"},   {"2", "2 - TERCEIROS"},
        {"3", "3 - PRÓPRIO REMETENTE"}, {"4", "4 - PRÓPRIO DESTINATÁRIO"}, {"9", "9 - SEM OCORRÊNCIA DE TRANSPORTE"},
    };
    for (const auto& [codigo, texto] : SIGNIFICADOS)
        if (codigo == m) return std::string(texto);
    return std::string(m);
}

}  // namespace talvora::danfe
