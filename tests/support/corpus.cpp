#include "support/corpus.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace talvora::teste {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view RETICENCIAS = "…";

// A function, not a constant: parameterised tests read the index while statics are built.
fs::path _pasta_corpus() { return TALVORA_CORPUS_DIR; }

std::string _ou_traco(const std::string& valor) { return valor.empty() ? "-" : valor; }
std::string _sem_traco(const std::string& valor) { return valor == "-" ? "" : valor; }

}  // namespace

std::vector<fs::path> arquivos_corpus() {
    std::vector<fs::path> lista;
    for (const auto& e : fs::recursive_directory_iterator(_pasta_corpus()))
        if (e.is_regular_file() && e.path().extension() == ".xml") lista.push_back(e.path());
    std::sort(lista.begin(), lista.end());
    return lista;
}

std::vector<ResultadoEsperado> resultados_esperados() {
    const fs::path indice = _pasta_corpus() / "ESPERADO.tsv";
    std::ifstream in(indice);
    if (!in) throw std::runtime_error("não foi possível ler " + indice.string());
    std::vector<ResultadoEsperado> lista;
    std::string linha;
    std::getline(in, linha);  // the column names
    for (int numero = 2; std::getline(in, linha); ++numero) {
        std::vector<std::string> col;
        std::istringstream campos(linha);
        for (std::string c; std::getline(campos, c, '\t');) col.push_back(c);
        if (col.size() != 5 || (col[1] != "OK" && col[1] != "ERRO") || col[4].empty())
            throw std::runtime_error(indice.string() + ", linha " + std::to_string(numero) + ": esperava arquivo, " +
                                     "OK ou ERRO, modelo, situação e mensagem separados por tabulação: '" + linha +
                                     "'");
        lista.push_back({_pasta_corpus() / col[0], col[1] == "OK", _sem_traco(col[2]), _sem_traco(col[3]), col[4]});
    }
    return lista;
}

bool mensagem_confere(const ResultadoEsperado& esperado, const std::string& mensagem) {
    const std::string_view e = esperado.mensagem;
    if (!e.ends_with(RETICENCIAS)) return mensagem == e;
    return mensagem.starts_with(e.substr(0, e.size() - RETICENCIAS.size()));
}

std::string linha_do_indice(const ResultadoEsperado& resultado) {
    return resultado.arquivo.lexically_relative(_pasta_corpus()).generic_string() + '\t' +
           (resultado.ok ? "OK" : "ERRO") + '\t' + _ou_traco(resultado.modelo) + '\t' + _ou_traco(resultado.situacao) +
           '\t' + resultado.mensagem;
}

}  // namespace talvora::teste
