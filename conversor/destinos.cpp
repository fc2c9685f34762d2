#include "destinos.hpp"

#include <exception>
#include <filesystem>
#include <system_error>

#include "caminhos.hpp"
#include "plataforma.hpp"
#include "text_utils.hpp"

namespace talvora {

namespace fs = std::filesystem;

namespace {

// A path made absolute with its existing part's links resolved, so that "a/../b.pdf" and
// "./b.pdf" compare equal to "b.pdf".
fs::path _normal(const std::string& caminho) {
    std::error_code erro;
    const fs::path p = caminho_de_utf8(caminho.empty() ? std::string(".") : caminho);
    fs::path normal = fs::weakly_canonical(p, erro);
    if (erro) normal = fs::absolute(p, erro).lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path())
        normal = normal.parent_path();
    return normal;
}

bool _mesmo_texto(const std::string& a, const std::string& b) {
    return plataforma::NOMES_IGNORAM_CAIXA ? igual_sem_caixa_ascii(a, b) : a == b;
}

// Two names that do not both exist are one file only when they are one path.
bool _mesmo_caminho(const std::string& a, const std::string& b) {
    return _mesmo_texto(utf8_de_caminho(_normal(a)), utf8_de_caminho(_normal(b)));
}

// Two folders, either of which may not exist yet (the output folder a run is to create).
bool _mesma_pasta(const std::string& a, const std::string& b) {
    const auto id_a = plataforma::identidade_de(a.empty() ? "." : a);
    const auto id_b = plataforma::identidade_de(b.empty() ? "." : b);
    if (id_a && id_b) return *id_a == *id_b;
    return _mesmo_caminho(a, b);
}

std::string _refere_a(const ArquivoProtegido& p) { return "é o mesmo arquivo que " + p.papel + " '" + p.caminho + "'"; }

std::optional<std::string> _motivo(const std::string& destino, const std::vector<ArquivoProtegido>& protegidos,
                                   const std::string& pasta_saida) {
    using plataforma::TipoNome;
    plataforma::EstadoNome estado;
    try {
        estado = plataforma::examinar_nome(destino);
    } catch (const std::system_error&) {
        return std::nullopt;  // the writing will say why
    }
    switch (estado.tipo) {
        case TipoNome::ausente:
        case TipoNome::arquivo:
            break;
        case TipoNome::pasta:
            return "é uma pasta";
        case TipoNome::link:
            return "o destino é um link simbólico; escolha o próprio arquivo ou outro nome";
        case TipoNome::pipe:
#ifdef _WIN32
            return "o destino é um pipe, não um arquivo comum";
#else
            return "o destino é um pipe (FIFO), não um arquivo comum";
#endif
        case TipoNome::socket:
            return "o destino é um socket, não um arquivo comum";
        case TipoNome::dispositivo:
            return "o destino é um dispositivo, não um arquivo comum";
        case TipoNome::outro:
            return "o destino é um arquivo especial, não um arquivo comum";
    }
    if (estado.tipo == TipoNome::arquivo && estado.nomes > 1)
        return "o arquivo tem outros nomes (links físicos), que ficariam com o conteúdo antigo; escolha outro nome ou "
               "apague o arquivo antes";
    if (!pasta_saida.empty() && _mesma_pasta(pasta_de(destino), pasta_saida))
        return "fica na pasta de saída '" + pasta_saida + "', onde a conversão grava os PDFs; escolha outra pasta";
    if (estado.tipo == TipoNome::arquivo) {
        // A file of one name is another path's file only when that path leads to it.
        for (const ArquivoProtegido& p : protegidos)
            if (plataforma::identidade_de(p.caminho) == estado.identidade) return _refere_a(p);
    } else {
        // Not there yet: only a path spelled to the same place, whose last part is the same name.
        const std::string nome = nome_de(destino);
        for (const ArquivoProtegido& p : protegidos)
            if (_mesmo_texto(nome_de(p.caminho), nome) && _mesmo_caminho(p.caminho, destino)) return _refere_a(p);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> motivo_de_recusa(const std::string& destino, const std::vector<ArquivoProtegido>& protegidos,
                                            const std::string& pasta_saida) {
    try {
        return _motivo(destino, protegidos, pasta_saida);
    } catch (const std::exception&) {
        return std::nullopt;  // a text that is no path: the writing will say why
    }
}

}  // namespace talvora
