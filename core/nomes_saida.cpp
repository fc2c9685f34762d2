// Output names: the base name of an input, the first free numbered name, and creating the
// PDF under it without ever replacing what is already there.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>

#include "processor_interno.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace talvora {

namespace {

// Larger writes go in pieces of this size (the Windows call takes an unsigned count).
constexpr std::size_t BLOCO_ESCRITA = std::size_t{1} << 20;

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

// The three calls that differ between the systems: create new (never follow a link, never
// reuse a name), write, close.
#ifdef _WIN32
int _abrir_novo(const fs::path& caminho) {
    return ::_wopen(caminho.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
long long _escrever(int fd, const char* dados, std::size_t n) {
    return ::_write(fd, dados, static_cast<unsigned>(n));
}
int _fechar(int fd) { return ::_close(fd); }
#else
int _abrir_novo(const fs::path& caminho) {
    return ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
long long _escrever(int fd, const char* dados, std::size_t n) { return ::write(fd, dados, n); }
int _fechar(int fd) { return ::close(fd); }
#endif

} // namespace

std::string _nome_base(std::string_view caminho, bool windows) {
    if (windows && caminho.size() >= 2 && caminho[1] == ':' && _letra_ascii(caminho[0])) caminho.remove_prefix(2);
    const auto separador = caminho.find_last_of(windows ? std::string_view("\\/") : std::string_view("/"));
    std::string_view nome = separador == std::string_view::npos ? caminho : caminho.substr(separador + 1);
    // A dot with only dots before it starts the name rather than an extension.
    const auto ponto = nome.rfind('.');
    if (ponto != std::string_view::npos && nome.find_first_not_of('.') < ponto) nome = nome.substr(0, ponto);
    return std::string(nome);
}

fs::path _caminho_fs(const std::string& utf8) {
#ifdef _WIN32
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return fs::path(utf8);
#endif
}

std::string _texto_caminho(const fs::path& caminho) {
#ifdef _WIN32
    const std::u8string u8 = caminho.u8string();
    return std::string(u8.begin(), u8.end());
#else
    return caminho.string();
#endif
}

fs::path _primeiro_nome_livre(const fs::path& pasta, const std::string& base, unsigned long long& n) {
    n = std::max(n, 1ULL);
    for (;; ++n) {
        // Appended as text: a name is never read as a path of its own (a drive, a root).
        fs::path candidato = pasta / "";
        candidato += _caminho_fs(_nome_candidato(base, n));
        if (!_ocupado(candidato)) return candidato;
    }
}

std::string _nome_saida_unico(const std::string& pasta_saida, const std::string& base) {
    unsigned long long n = 1;
    return _texto_caminho(_primeiro_nome_livre(_caminho_fs(pasta_saida), base, n));
}

bool _criar_exclusivo(const fs::path& caminho, std::string_view dados) {
    const int fd = _abrir_novo(caminho);
    if (fd < 0) {
        const int erro = errno;
        if (erro == EEXIST) return false;
        throw std::system_error(erro, std::generic_category(),
                                "não foi possível criar o arquivo '" + _texto_caminho(caminho) + "'");
    }
    int erro = 0;
    for (std::size_t feito = 0; feito < dados.size();) {
        const long long n = _escrever(fd, dados.data() + feito, std::min(dados.size() - feito, BLOCO_ESCRITA));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            erro = n < 0 ? errno : static_cast<int>(std::errc::io_error);
            break;
        }
        feito += static_cast<std::size_t>(n);
    }
    // close can be the first to report a failed write-back (network folders).
    if (_fechar(fd) != 0 && erro == 0 && errno != EINTR) erro = errno;
    if (erro != 0) {
        // The file is ours, created just now: a truncated PDF must not stay behind.
        std::error_code ignorado;
        fs::remove(caminho, ignorado);
        throw std::system_error(erro, std::generic_category(),
                                "não foi possível gravar o arquivo '" + _texto_caminho(caminho) + "'");
    }
    return true;
}

std::string _gravar_com_nome_livre(const std::string& pasta_saida, const std::string& base, std::string_view dados) {
    const fs::path pasta = _caminho_fs(pasta_saida);
    for (unsigned long long n = 1;; ++n) {
        const fs::path caminho = _primeiro_nome_livre(pasta, base, n);
        // false: another program took the name since it was checked; try the next number.
        if (_criar_exclusivo(caminho, dados)) return _texto_caminho(caminho);
    }
}

} // namespace talvora
