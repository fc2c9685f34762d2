// Output names: the base name of an input, the numbered candidates, and giving each PDF of
// a batch the first free one without ever replacing what is already there.
#include <algorithm>
#include <charconv>

#include "plataforma.hpp"
#include "processor_interno.hpp"
#include "text_utils.hpp"

namespace fs = std::filesystem;

namespace talvora {

namespace {

bool _letra_ascii(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string _sufixo(unsigned long long n) {
    if (n == 1) return ".pdf";
    char numero[24];
    const auto fim = std::to_chars(numero, numero + sizeof numero, n).ptr;
    return " (" + std::string(numero, fim) + ").pdf";
}

// The longest start of `texto` that ends on a character boundary and is at most `espaco`
// long (as the system counts the length of a name).
std::string_view _inicio_que_cabe(std::string_view texto, std::size_t espaco) {
    std::size_t fim = 0, usado = 0;
    while (fim < texto.size()) {
        std::size_t proximo = fim + 1;
        while (proximo < texto.size() && (static_cast<unsigned char>(texto[proximo]) & 0xC0) == 0x80) ++proximo;
        usado += plataforma::comprimento_nome(texto.substr(fim, proximo - fim));
        if (usado > espaco) break;
        fim = proximo;
    }
    return texto.substr(0, fim);
}

// `nome` inside `pasta`, appended as text: a name is never read as a path of its own (a
// drive, a root).
fs::path _na_pasta(const fs::path& pasta, const std::string& nome) {
    fs::path caminho = pasta / "";
    caminho += caminho_de_utf8(nome);
    return caminho;
}

// The length of the device name Windows reads at the start of `base` when a file is named
// `base` + ".pdf", or 0 when there is none. Windows takes CON, PRN, AUX, NUL, COM0 to COM9,
// LPT0 to LPT9 (also with the superscripts ¹, ² and ³), CONIN$ and CONOUT$, in any letter
// case, for its devices whatever extension follows them and with blanks before the first
// dot: "con.txt.pdf" and "aux .pdf" open the devices, not files.
std::size_t _dispositivo_windows(std::string_view base) {
    const std::string_view nome = base.substr(0, std::min(base.find('.'), base.size()));
    const std::string_view sem_brancos = nome.substr(0, nome.find_last_not_of(' ') + 1);
    static constexpr std::string_view DISPOSITIVOS[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const std::string_view d : DISPOSITIVOS)
        if (igual_sem_caixa_ascii(sem_brancos, d)) return d.size();
    if (sem_brancos.size() < 4 || !(igual_sem_caixa_ascii(sem_brancos.substr(0, 3), "COM") ||
                                    igual_sem_caixa_ascii(sem_brancos.substr(0, 3), "LPT")))
        return 0;
    const std::string_view numero = sem_brancos.substr(3);
    const bool digito = numero.size() == 1 && numero[0] >= '0' && numero[0] <= '9';
    const bool sobrescrito = numero == "\u00B9" || numero == "\u00B2" || numero == "\u00B3";
    return digito || sobrescrito ? sem_brancos.size() : 0;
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

std::string _nome_base_entrada(const Entrada& entrada) {
    std::string base = entrada.membro ? _nome_base(entrada.membro->nome, true) : _nome_base(entrada.caminho);
    if (entrada.membro)
        for (char& c : base)
            if (static_cast<unsigned char>(c) < 0x20 ||
                std::string_view("<>:\"|?*\\/").find(c) != std::string_view::npos)
                c = '_';
    if (const std::size_t dispositivo = _dispositivo_windows(base)) base.insert(dispositivo, 1, '_');
    return base;
}

_NomeCandidato _nome_candidato(const std::string& base, unsigned long long n, std::size_t limite) {
    const std::string sufixo = _sufixo(n);
    const std::size_t espaco = limite - std::min(limite, plataforma::comprimento_nome(sufixo));
    if (plataforma::comprimento_nome(base) <= espaco) return {base + sufixo, false};
    return {std::string(_inicio_que_cabe(base, espaco)) + sufixo, true};
}

std::string _nome_saida_unico(const std::string& pasta_saida, const std::string& base) {
    const fs::path pasta = caminho_de_utf8(pasta_saida);
    const std::size_t limite = plataforma::limite_nome_em(pasta_saida);
    for (unsigned long long n = 1;; ++n) {
        fs::path candidato = _na_pasta(pasta, _nome_candidato(base, n, limite).nome);
        if (!_ocupado(candidato)) return utf8_de_caminho(candidato);
    }
}

_Nomeador::_Nomeador(std::string pasta_saida)
    : _pasta(std::move(pasta_saida)), _limite(plataforma::limite_nome_em(_pasta)) {}

_Nomeador::Nomeado _Nomeador::nomear(plataforma::ArquivoNovo& arquivo, const std::string& base) {
    const fs::path pasta = caminho_de_utf8(_pasta);
    unsigned long long& n = _proximo.try_emplace(base, 1ULL).first->second;
    for (;; ++n) {
        _NomeCandidato candidato = _nome_candidato(base, n, _limite);
        std::string caminho = utf8_de_caminho(_na_pasta(pasta, candidato.nome));
        // false: the name is taken, by a file from before or by another program just now.
        if (arquivo.nomear(caminho)) {
            ++n;
            return {std::move(caminho), candidato.encurtado};
        }
    }
}

}  // namespace talvora
