#include "support/leitura_csv.hpp"

#include <sstream>
#include <stdexcept>

namespace talvora::teste {

std::vector<std::string> campos_csv(const std::string& linha) {
    std::vector<std::string> campos(1);
    bool aspas = false;
    for (std::size_t i = 0; i < linha.size(); ++i) {
        const char c = linha[i];
        if (aspas && c == '"' && i + 1 < linha.size() && linha[i + 1] == '"') {
            campos.back() += '"';
            ++i;
        } else if (c == '"') {
            aspas = !aspas;
        } else if (c == ';' && !aspas) {
            campos.emplace_back();
        } else {
            campos.back() += c;
        }
    }
    return campos;
}

std::vector<std::vector<std::string>> ler_csv(const std::string& texto) {
    if (texto.compare(0, 3, "\xEF\xBB\xBF") != 0) throw std::runtime_error("CSV sem BOM UTF-8");
    std::vector<std::vector<std::string>> linhas;
    std::istringstream entrada(texto.substr(3));
    for (std::string linha; std::getline(entrada, linha);) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        linhas.push_back(campos_csv(linha));
    }
    return linhas;
}

}  // namespace talvora::teste
