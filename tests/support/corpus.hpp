#pragma once
// The real-world documents of tests/corpus/ (files other projects published) and the
// outcome each one must give, listed in tests/corpus/ESPERADO.tsv.
#include <filesystem>
#include <string>
#include <vector>

namespace talvora::teste {

// Every file of tests/corpus/ ending in .xml, sorted.
std::vector<std::filesystem::path> arquivos_corpus();

// One line of ESPERADO.tsv: the row of the results table a file gives, and how the loader
// classifies it.
struct ResultadoEsperado {
    std::filesystem::path arquivo;  // inside tests/corpus/
    bool ok = false;                // "OK" or "ERRO"
    std::string modelo;             // the loader's model; empty ("-") when it rejects the file
    std::string situacao;           // the loader's status; empty ("-") when it rejects the file
    std::string mensagem;           // the row's whole message, or its start when it ends in "…"
};

// The lines of ESPERADO.tsv in file order; throws std::runtime_error naming the line that
// does not have its five columns or says neither OK nor ERRO.
std::vector<ResultadoEsperado> resultados_esperados();

// The message as the index line writes it: the whole of it, or its start followed by "…".
bool mensagem_confere(const ResultadoEsperado& esperado, const std::string& mensagem);

// An outcome written as a line of ESPERADO.tsv, to show in a failure what a file gives now.
std::string linha_do_indice(const ResultadoEsperado& resultado);

}  // namespace talvora::teste
