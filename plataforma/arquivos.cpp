#include "arquivos.hpp"

#include <charconv>
#include <system_error>

#include "arquivo_novo.hpp"
#include "caminhos.hpp"

namespace talvora {

void substituir_arquivo(const std::string& destino, const std::function<void(plataforma::ArquivoNovo&)>& escrever) {
    plataforma::ArquivoNovo novo(pasta_de(destino));
    novo.copiar_permissoes(destino);
    escrever(novo);
    novo.concluir(true);
    novo.substituir(destino);
}

void gravar_arquivo(const std::string& caminho, std::string_view bytes) {
    try {
        substituir_arquivo(caminho, [&](plataforma::ArquivoNovo& novo) { novo.escrever(bytes); });
    } catch (const std::system_error& e) {
        throw std::system_error(e.code(), "não foi possível gravar o arquivo '" + caminho + "'");
    }
}

std::string fmt_megabytes(std::uint64_t bytes) {
    char texto[32];
    const auto fim = std::to_chars(texto, texto + sizeof texto, static_cast<double>(bytes) / (1024.0 * 1024.0),
                                   std::chars_format::fixed, 1)
                         .ptr;
    std::string megabytes(texto, fim);
    if (const auto ponto = megabytes.find('.'); ponto != std::string::npos) megabytes[ponto] = ',';
    return megabytes + " MB";
}

}  // namespace talvora
