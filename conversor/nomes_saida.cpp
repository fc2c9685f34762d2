// Output names: the base name of an input, the first free numbered name, and creating the
// PDF under it without ever replacing what is already there.
#include <algorithm>
#include <charconv>

#include "plataforma.hpp"
#include "processor_interno.hpp"

namespace fs = std::filesystem;

namespace talvora {

namespace {

bool _letra_ascii(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string _nome_candidato(const std::string& base, unsigned long long n) {
    if (n == 1) return base + ".pdf";
    char numero[24];
    const auto fim = std::to_chars(numero, numero + sizeof numero, n).ptr;
    return base + " (" + std::string(numero, fim) + ").pdf";
}

// True only when something, of any kind, is known to exist under the name.
bool _ocupado(const fs::path& caminho) {
    std::error_code ec;
    const auto estado = fs::symlink_status(caminho, ec);
    return !ec && fs::exists(estado);
}

}  // namespace

std::string _nome_base(std::string_view caminho, bool windows) {
    if (windows && caminho.size() >= 2 && caminho[1] == ':' && _letra_ascii(caminho[0])) caminho.remove_prefix(2);
    const auto separador = caminho.find_last_of(windows ? std::string_view("\\/") : std::string_view("/"));
    std::string_view nome = separador == std::string_view::npos ? caminho : caminho.substr(separador + 1);
    // A dot with only dots before it starts the name rather than an extension.
    const auto ponto = nome.rfind('.');
    if (ponto != std::string_view::npos && nome.find_first_not_of('.') < ponto) nome = nome.substr(0, ponto);
    return std::string(nome);
}

fs::path _primeiro_nome_livre(const fs::path& pasta, const std::string& base, unsigned long long& n) {
    n = std::max(n, 1ULL);
    for (;; ++n) {
        // Appended as text: a name is never read as a path of its own (a drive, a root).
        fs::path candidato = pasta / "";
        candidato += caminho_de_utf8(_nome_candidato(base, n));
        if (!_ocupado(candidato)) return candidato;
    }
}

std::string _nome_saida_unico(const std::string& pasta_saida, const std::string& base) {
    unsigned long long n = 1;
    return utf8_de_caminho(_primeiro_nome_livre(caminho_de_utf8(pasta_saida), base, n));
}

bool _criar_exclusivo(const fs::path& caminho, std::string_view dados) {
    return plataforma::gravar_arquivo_novo(utf8_de_caminho(caminho), dados);
}

std::string _gravar_com_nome_livre(const std::string& pasta_saida, const std::string& base, std::string_view dados) {
    const fs::path pasta = caminho_de_utf8(pasta_saida);
    for (unsigned long long n = 1;; ++n) {
        const fs::path caminho = _primeiro_nome_livre(pasta, base, n);
        // false: another program took the name since it was checked; try the next number.
        if (_criar_exclusivo(caminho, dados)) return utf8_de_caminho(caminho);
    }
}

}  // namespace talvora
