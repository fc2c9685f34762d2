#include "lista_entradas.hpp"

#include <fstream>
#include <iterator>

#include "busca_xml.hpp"
#include "caminhos.hpp"
#include "erro.hpp"

namespace talvora {

std::vector<std::string> ler_lista(std::istream& entrada, bool separador_nul) {
    const char fim = separador_nul ? '\0' : '\n';
    std::vector<std::string> caminhos;
    std::string linha;
    while (std::getline(entrada, linha, fim)) {
        if (!separador_nul && !linha.empty() && linha.back() == '\r') linha.pop_back();
        if (!linha.empty()) caminhos.push_back(std::move(linha));
    }
    return caminhos;
}

std::vector<std::string> ler_lista_de(const std::string& origem, bool separador_nul, std::istream& entrada_padrao) {
    if (origem == "-") {
        auto caminhos = ler_lista(entrada_padrao, separador_nul);
        if (entrada_padrao.bad()) throw Erro("não foi possível ler a lista da entrada padrão");
        return caminhos;
    }
    std::ifstream arquivo(caminho_de_utf8(origem), std::ios::binary);
    if (!arquivo || existe_pasta(origem)) throw Erro("não foi possível ler a lista '" + origem + "'");
    auto caminhos = ler_lista(arquivo, separador_nul);
    if (arquivo.bad()) throw Erro("não foi possível ler a lista '" + origem + "'");
    return caminhos;
}

void acrescentar_entradas(Entradas& entradas, const std::vector<std::string>& caminhos) {
    for (const std::string& caminho : caminhos) {
        std::vector<std::string> achados{caminho};
        if (existe_pasta(caminho)) {
            achados = buscar_xmls(caminho);
            if (achados.empty()) entradas.pastas_sem_xml.push_back(caminho);
        }
        std::vector<Entrada> novas = expandir_zips(achados, &entradas.zips_sem_xml);
        entradas.arquivos.insert(entradas.arquivos.end(), std::make_move_iterator(novas.begin()),
                                 std::make_move_iterator(novas.end()));
    }
}

}  // namespace talvora
