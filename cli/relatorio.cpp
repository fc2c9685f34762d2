#include "relatorio.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

namespace talvora {

namespace {

using Json = nlohmann::ordered_json;

std::string _texto_json(const Json& valor) { return valor.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json _ou_nulo(const std::optional<std::string>& texto) { return texto ? Json(*texto) : Json(nullptr); }

std::string _uma_linha(const std::string& texto) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string saida;
    saida.reserve(texto.size());
    for (const char c : texto) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            saida += c;
        } else if (c == '\n') {
            saida += "\\n";
        } else if (c == '\r') {
            saida += "\\r";
        } else if (c == '\t') {
            saida += "\\t";
        } else {
            saida += "\\x";
            saida += HEX[byte >> 4];
            saida += HEX[byte & 0xF];
        }
    }
    return saida;
}

}  // namespace

std::string linha_json(const ResultadoItem& r) {
    return _texto_json(
        Json{{"caminho", r.caminho},
             {"membro", _ou_nulo(r.membro)},
             {"ok", r.ok},
             {"falha", r.falha == TipoFalha::nenhuma ? Json(nullptr) : Json(std::string(nome_falha(r.falha)))},
             {"mensagem", r.mensagem},
             {"pdf", _ou_nulo(r.pdf_path)}});
}

std::string resumo_json(const Resumo& r) {
    Json falhas = Json::object();
    for (const TipoFalha tipo : TIPOS_DE_FALHA) {
        const auto contadas = r.falhas.find(tipo);
        falhas[std::string(nome_falha(tipo))] = contadas == r.falhas.end() ? std::size_t{0} : contadas->second;
    }
    return _texto_json(Json{{"resumo",
                             {{"arquivos", r.arquivos},
                              {"processados", r.processados},
                              {"gerados", r.gerados},
                              {"erros", r.processados - r.gerados},
                              {"falhas", std::move(falhas)},
                              {"interrompido", r.interrompido},
                              {"pasta_saida", r.pasta_saida},
                              {"pdf_unido", _ou_nulo(r.pdf_unido)},
                              {"erro_unir", _ou_nulo(r.erro_unir)},
                              {"relacao", _ou_nulo(r.relacao)},
                              {"erro_relacao", _ou_nulo(r.erro_relacao)},
                              {"segundos", std::round(r.segundos * 1000) / 1000}}}});
}

std::string linha_erro(const ResultadoItem& r) {
    return "ERRO  " + _uma_linha(fmt_entrada(r)) + ": " + _uma_linha(r.mensagem);
}

std::string resumo_texto(const Resumo& r) {
    std::string texto =
        std::to_string(r.gerados) + " de " + std::to_string(r.processados) + " arquivo(s) gerado(s) com sucesso.\n";
    if (r.interrompido)
        texto += "Interrompido: " + std::to_string(r.arquivos - r.processados) + " de " + std::to_string(r.arquivos) +
                 " arquivo(s) não foram convertidos.\n";
    if (r.gerados > 0) texto += "Pasta de saída: " + _uma_linha(r.pasta_saida) + "\n";
    if (r.pdf_unido)
        texto +=
            "PDF único gerado com " + std::to_string(r.gerados) + " documento(s): " + _uma_linha(*r.pdf_unido) + "\n";
    if (r.erro_unir) texto += "Não foi possível unir os PDFs: " + _uma_linha(*r.erro_unir) + "\n";
    if (r.relacao) texto += "Relação de notas: " + _uma_linha(*r.relacao) + "\n";
    if (r.erro_relacao) texto += "Não foi possível escrever a relação de notas: " + _uma_linha(*r.erro_relacao) + "\n";
    return texto;
}

}  // namespace talvora
