#include "caminhos.hpp"

#include <system_error>

namespace talvora {

std::filesystem::path caminho_de_utf8(const std::string& texto) {
    return std::filesystem::path(std::u8string(texto.begin(), texto.end()));
}

std::string utf8_de_caminho(const std::filesystem::path& caminho) {
    const std::u8string texto = caminho.u8string();
    return std::string(texto.begin(), texto.end());
}

std::string nome_de(const std::string& caminho) { return utf8_de_caminho(caminho_de_utf8(caminho).filename()); }

std::string pasta_de(const std::string& caminho) { return utf8_de_caminho(caminho_de_utf8(caminho).parent_path()); }

std::string irma_na_pasta(const std::string& caminho, const std::string& nome) {
    return utf8_de_caminho(caminho_de_utf8(caminho).parent_path() / caminho_de_utf8(nome));
}

bool existe_arquivo(const std::string& caminho) {
    std::error_code erro;
    return std::filesystem::exists(caminho_de_utf8(caminho), erro);
}

bool existe_pasta(const std::string& caminho) {
    std::error_code erro;
    return std::filesystem::is_directory(caminho_de_utf8(caminho), erro);
}

}  // namespace talvora
