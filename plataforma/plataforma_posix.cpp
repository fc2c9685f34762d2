#include "plataforma.hpp"
#ifndef _WIN32

#include "erro.hpp"
#include "sufixo_aleatorio.hpp"

#include <cups/cups.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

extern char** environ;

namespace talvora::plataforma {

namespace {

// xdg-open takes any argument that starts with '-' for an option; "./" keeps it a path
// to the same file.
std::string _argumento_xdg_open(const std::string& caminho) {
    return caminho.starts_with('-') ? "./" + caminho : caminho;
}

// Why xdg-open ended without opening anything, from its exit status (its documented codes).
std::string _motivo_xdg_open(int estado) {
    if (!WIFEXITED(estado)) return "o xdg-open foi interrompido antes de abrir";
    switch (WEXITSTATUS(estado)) {
        case 1:
            return "o xdg-open não entendeu o pedido";
        case 2:
            return "o arquivo ou a pasta não existe";
        case 3:
            return "nenhum programa para abri-lo foi encontrado no sistema (gerenciador de arquivos, leitor de PDF "
                   "ou navegador)";
        case 4:
            return "o programa associado não conseguiu abri-lo";
        default:
            return "o xdg-open terminou com o código " + std::to_string(WEXITSTATUS(estado));
    }
}

// Waits for the child on a thread of its own, so the caller does not block and no zombie is
// left behind; a failure it reports goes to `ao_falhar`.
void _recolher_sem_esperar(pid_t pid, AoFalharAbertura ao_falhar) {
    try {
        std::thread([pid, ao_falhar = std::move(ao_falhar)] {
            int estado = 0;
            while (waitpid(pid, &estado, 0) == -1 && errno == EINTR) {}
            const bool falhou = !WIFEXITED(estado) || WEXITSTATUS(estado) != 0;
            if (!falhou || !ao_falhar) return;
            try {
                ao_falhar(_motivo_xdg_open(estado));
            } catch (...) {
                // Nothing may escape a detached thread.
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the opener still runs; only its outcome is not collected.
    }
}

// The default destination of CUPS (lpoptions, LPDEST/PRINTER or the server's), released by
// its deleter.
struct _LiberarDestino {
    void operator()(cups_dest_t* destino) const { cupsFreeDests(1, destino); }
};
using _Destino = std::unique_ptr<cups_dest_t, _LiberarDestino>;

_Destino _destino_padrao() {
    // libcups keeps, per thread, the server it found first (and a connection to it). Asking
    // afresh each time finds a server started or changed since (CUPS_SERVER, client.conf).
    cupsSetServer(nullptr);
    return _Destino(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
}

std::string _nome_do_destino(const cups_dest_t& destino) {
    std::string nome = destino.name;
    if (destino.instance) nome += "/" + std::string(destino.instance);
    return nome;
}

}  // namespace

bool abrir_com_sistema(const std::string& caminho, AoFalharAbertura ao_falhar) {
    std::string programa = "xdg-open";
    std::string argumento = _argumento_xdg_open(caminho);
    char* argv[] = {programa.data(), argumento.data(), nullptr};
    pid_t pid = 0;
    if (const int erro = posix_spawnp(&pid, programa.c_str(), nullptr, nullptr, argv, environ); erro != 0) {
        if (ao_falhar) {
            try {
                ao_falhar(erro == ENOENT ? "o programa xdg-open não está instalado (pacote xdg-utils)"
                                         : "não foi possível iniciar o xdg-open (erro " + std::to_string(erro) + ")");
            } catch (...) {}
        }
        return false;
    }
    _recolher_sem_esperar(pid, std::move(ao_falhar));
    return true;
}

std::optional<std::string> impressora_padrao() {
    const _Destino destino = _destino_padrao();
    if (!destino) return std::nullopt;
    return _nome_do_destino(*destino);
}

void imprimir_com_sistema(const std::string& caminho) {
    const _Destino destino = _destino_padrao();
    if (!destino) throw Erro(SEM_IMPRESSORA_PADRAO);
    // The destination's own options (lpoptions) apply, as they do for lp.
    const std::string titulo = std::filesystem::path(caminho).filename().string();
    const int trabalho = cupsPrintFile2(CUPS_HTTP_DEFAULT, destino->name, caminho.c_str(), titulo.c_str(),
                                        destino->num_options, destino->options);
    if (trabalho == 0) {
        const char* motivo = cupsLastErrorString();
        throw Erro("A impressora '" + _nome_do_destino(*destino) + "' não aceitou o trabalho de '" + caminho +
                   "': " + (motivo && *motivo ? motivo : "motivo desconhecido"));
    }
}

std::string criar_temporario_exclusivo(std::string_view sufixo) {
    std::error_code erro;
    std::filesystem::path pasta = std::filesystem::temp_directory_path(erro);
    if (erro) throw std::system_error(erro, "Não foi possível encontrar a pasta temporária do sistema");
    std::string modelo = (pasta / "talvora-XXXXXX").string();
    modelo += sufixo;
    int fd = mkstemps(modelo.data(), static_cast<int>(sufixo.size()));
    if (fd == -1)
        throw std::system_error(errno, std::generic_category(),
                                "Não foi possível criar um arquivo temporário em '" + pasta.string() + "'");
    close(fd);
    return modelo;
}

bool gravar_arquivo_novo(const std::string& caminho, std::string_view dados) {
    const int fd = open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        throw std::system_error(errno, std::generic_category(), "não foi possível criar o arquivo '" + caminho + "'");
    }
    int erro = 0;
    for (std::size_t feito = 0; feito < dados.size();) {
        const ssize_t n = write(fd, dados.data() + feito, dados.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            erro = n < 0 ? errno : static_cast<int>(std::errc::io_error);
            break;
        }
        feito += static_cast<std::size_t>(n);
    }
    // close can be the first to report a failed write-back (network folders).
    if (close(fd) != 0 && erro == 0 && errno != EINTR) erro = errno;
    if (erro != 0) {
        // The file is ours, created just now: a truncated one must not stay behind.
        unlink(caminho.c_str());
        throw std::system_error(erro, std::generic_category(), "não foi possível gravar o arquivo '" + caminho + "'");
    }
    return true;
}

std::string criar_exclusivo_em(const std::string& pasta, std::string_view prefixo, std::string_view sufixo) {
    // Mode 0666 through gravar_arquivo_novo lets the umask give the usual permissions of a
    // new file (mkstemps would make it 0600).
    for (int tentativa = 0;; ++tentativa) {
        std::string caminho = (std::filesystem::path(pasta) / prefixo).string();
        caminho += sufixo_aleatorio();
        caminho += sufixo;
        try {
            if (gravar_arquivo_novo(caminho, {})) return caminho;
        } catch (const std::system_error& e) {
            throw std::system_error(e.code(), "Não foi possível criar um arquivo em '" + pasta + "'");
        }
        if (tentativa == 100)
            throw std::system_error(EEXIST, std::generic_category(),
                                    "Não foi possível criar um arquivo em '" + pasta + "'");
    }
}

std::string pasta_do_programa() {
    std::error_code erro;
    std::filesystem::path executavel = std::filesystem::read_symlink("/proc/self/exe", erro);
    if (erro) return {};
    return executavel.parent_path().string();
}

}  // namespace talvora::plataforma

#endif
