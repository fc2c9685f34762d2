#include "arquivos.hpp"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "caminhos.hpp"

namespace talvora {

void gravar_arquivo(const std::string& caminho, std::string_view bytes) {
    const std::filesystem::path destino = caminho_de_utf8(caminho);
    const auto falha = [&](int erro_sistema) {
        return std::system_error(erro_sistema ? erro_sistema : EIO, std::generic_category(),
                                 "não foi possível gravar o arquivo '" + caminho + "'");
    };
    errno = 0;
    std::ofstream saida(destino, std::ios::binary | std::ios::trunc);
    if (!saida) throw falha(errno);
    saida.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    saida.close();
    if (!saida) {
        const int erro_sistema = errno;
        std::error_code ignorado;
        std::filesystem::remove(destino, ignorado);  // never leave half a PDF behind
        throw falha(erro_sistema);
    }
}

}  // namespace talvora
