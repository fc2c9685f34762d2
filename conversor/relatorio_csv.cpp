#include "relatorio_csv.hpp"

#include <initializer_list>
#include <string_view>

namespace talvora {

namespace {

constexpr std::string_view BOM_UTF8 = "\xEF\xBB\xBF";
constexpr char SEPARADOR = ';';
constexpr std::string_view FIM_DE_LINHA = "\r\n";

bool _precisa_de_aspas(std::string_view campo) {
    if (campo.empty()) return false;
    const auto branco = [](char c) { return c == ' ' || c == '\t'; };
    return campo.find_first_of(";\"\r\n") != std::string_view::npos || branco(campo.front()) || branco(campo.back());
}

void _linha(std::string& saida, std::initializer_list<std::string_view> campos) {
    bool primeiro = true;
    for (std::string_view campo : campos) {
        if (!primeiro) saida += SEPARADOR;
        primeiro = false;
        if (!_precisa_de_aspas(campo)) {
            saida += campo;
            continue;
        }
        saida += '"';
        for (char c : campo) {
            if (c == '"') saida += '"';
            saida += c;
        }
        saida += '"';
    }
    saida += FIM_DE_LINHA;
}

}  // namespace

std::string montar_csv_resultados(const std::vector<ResultadoItem>& resultados) {
    std::string saida(BOM_UTF8);
    _linha(saida, {"Arquivo", "Status", "PDF", "Mensagem"});
    for (const ResultadoItem& r : resultados)
        _linha(saida, {r.caminho, r.ok ? "OK" : "ERRO", r.pdf_path ? std::string_view(*r.pdf_path) : std::string_view(),
                       r.mensagem});
    return saida;
}

}  // namespace talvora
