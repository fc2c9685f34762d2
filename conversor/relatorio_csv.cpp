#include "relatorio_csv.hpp"

#include <initializer_list>
#include <string_view>

#include "caminhos.hpp"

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

// Digits a spreadsheet must not read as a number (44 digits lose all but 15; a CNPJ loses
// its leading zeros): a formula whose value is the text.
// A text that a spreadsheet would run as a formula is kept as text.
std::string _sem_formula(std::string texto) {
    if (!texto.empty() && std::string_view("=+-@").find(texto.front()) != std::string_view::npos)
        texto.insert(0, 1, '\'');
    return texto;
}

std::string _como_texto(const std::string& digitos) {
    const bool so_digitos = !digitos.empty() && digitos.find_first_not_of("0123456789") == std::string::npos;
    return so_digitos ? "=\"" + digitos + "\"" : _sem_formula(digitos);
}

std::string _virgula_decimal(std::string valor) {
    if (const auto ponto = valor.find('.'); ponto != std::string::npos) valor[ponto] = ',';
    return valor;
}

}  // namespace

std::string montar_csv_resultados(const std::vector<ResultadoItem>& resultados) {
    std::string saida(BOM_UTF8);
    _linha(saida, {"Arquivo", "Status", "PDF", "Mensagem"});
    for (const ResultadoItem& r : resultados)
        _linha(saida, {fmt_entrada(r), r.ok ? "OK" : "ERRO",
                       r.pdf_path ? std::string_view(*r.pdf_path) : std::string_view(), r.mensagem});
    return saida;
}

std::string montar_relacao_notas(const std::vector<ResultadoItem>& resultados) {
    std::string saida(BOM_UTF8);
    _linha(saida,
           {"Chave de acesso", "Modelo", "Série", "Número", "Emissão", "CNPJ/CPF do emitente", "Emitente",
            "CNPJ/CPF do destinatário", "Destinatário", "Valor total", "Situação", "Arquivo", "PDF", "Mensagem"});
    const DadosNota vazia;
    for (const ResultadoItem& r : resultados) {
        const DadosNota& n = r.nota ? *r.nota : vazia;
        _linha(saida,
               {_como_texto(n.chave), n.modelo, n.serie, n.numero, n.emissao, _como_texto(n.emitente_documento),
                _sem_formula(n.emitente_nome), _como_texto(n.destinatario_documento), _sem_formula(n.destinatario_nome),
                _virgula_decimal(n.valor_total), n.situacao, _sem_formula(fmt_entrada(r)),
                r.pdf_path ? _sem_formula(nome_de(*r.pdf_path)) : std::string(), r.ok ? std::string() : r.mensagem});
    }
    return saida;
}

}  // namespace talvora
