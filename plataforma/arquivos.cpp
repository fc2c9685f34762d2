#include "arquivos.hpp"

#include <charconv>
#include <system_error>

#include "arquivo_novo.hpp"
#include "caminhos.hpp"
#include "erro.hpp"
#include "plataforma.hpp"

namespace talvora {

void substituir_arquivo(const std::string& destino, const std::function<void(plataforma::ArquivoNovo&)>& escrever) {
    // What is replaced is what was there when the writing began: a name that was free is
    // only ever taken, never replaced, and a name given meanwhile to another file is left.
    const plataforma::EstadoNome antes = plataforma::examinar_nome(destino);
    plataforma::ArquivoNovo novo(pasta_de(destino));
    novo.copiar_permissoes(destino);
    escrever(novo);
    novo.concluir(true);
    if (antes.tipo == plataforma::TipoNome::ausente) {
        if (!novo.nomear(destino))
            throw Erro("outro arquivo de nome '" + destino + "' apareceu durante a gravação e não foi substituído");
        return;
    }
    const plataforma::EstadoNome agora = plataforma::examinar_nome(destino);
    if (agora.tipo != antes.tipo || agora.identidade != antes.identidade)
        throw Erro("'" + destino + "' foi trocado por outro arquivo durante a gravação e não foi substituído");
    novo.substituir(destino);
}

void gravar_arquivo(const std::string& caminho, std::string_view bytes) {
    try {
        substituir_arquivo(caminho, [&](plataforma::ArquivoNovo& novo) { novo.escrever(bytes); });
    } catch (const std::system_error& e) {
        throw std::system_error(e.code(), "não foi possível gravar o arquivo '" + caminho + "'");
    }
}

namespace {

std::string _megabytes(std::uint64_t bytes, int casas) {
    char texto[48];
    const auto fim = std::to_chars(texto, texto + sizeof texto, static_cast<double>(bytes) / (1024.0 * 1024.0),
                                   std::chars_format::fixed, casas)
                         .ptr;
    std::string megabytes(texto, fim);
    if (const auto ponto = megabytes.find('.'); ponto != std::string::npos) megabytes[ponto] = ',';
    return megabytes + " MB";
}

// Thousands grouped with '.', as Brazilians write them.
std::string _bytes(std::uint64_t bytes) {
    char texto[24];
    const std::string digitos(texto, std::to_chars(texto, texto + sizeof texto, bytes).ptr);
    std::string agrupado;
    for (std::size_t i = 0; i < digitos.size(); ++i) {
        if (i > 0 && (digitos.size() - i) % 3 == 0) agrupado += '.';
        agrupado += digitos[i];
    }
    return agrupado + " bytes";
}

}  // namespace

std::string fmt_megabytes(std::uint64_t bytes) { return _megabytes(bytes, 1); }

TamanhosComparados fmt_megabytes_comparados(std::uint64_t tamanho, std::uint64_t limite) {
    for (int casas = 1; casas <= 3; ++casas) {
        TamanhosComparados textos{_megabytes(tamanho, casas), _megabytes(limite, casas)};
        if (textos.tamanho != textos.limite || tamanho == limite) return textos;
    }
    return {_bytes(tamanho), _bytes(limite)};
}

}  // namespace talvora
