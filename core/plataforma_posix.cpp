#include "plataforma.hpp"
#ifndef _WIN32

#include "erro.hpp"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace talvora::plataforma {

namespace {

// xdg-open takes any argument that starts with '-' for an option; "./" keeps it a path
// to the same file.
std::string _argumento_xdg_open(const std::string& caminho) {
    return caminho.starts_with('-') ? "./" + caminho : caminho;
}

// Waits for the child on a thread of its own, so the caller does not block and no
// zombie is left behind.
void _recolher_sem_esperar(pid_t pid) {
    try {
        std::thread([pid] {
            int estado = 0;
            while (waitpid(pid, &estado, 0) == -1 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the opener still runs; only its exit status is not collected.
    }
}

std::string _nome_aleatorio() {
    std::random_device fonte;
    static constexpr char DIGITOS[] = "0123456789abcdef";
    std::string nome;
    for (int i = 0; i < 4; ++i) {
        unsigned valor = fonte();
        for (int j = 0; j < 4; ++j, valor >>= 4) nome += DIGITOS[valor & 0xF];
    }
    return nome;
}

} // namespace

bool abrir_com_sistema(const std::string& caminho) {
    std::string programa = "xdg-open";
    std::string argumento = _argumento_xdg_open(caminho);
    char* argv[] = {programa.data(), argumento.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, programa.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    _recolher_sem_esperar(pid);
    return true;
}

void imprimir_com_sistema(const std::string&) {
    throw Erro("Impressão automática só é suportada no Windows.");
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

std::string criar_exclusivo_em(const std::string& pasta, std::string_view prefixo, std::string_view sufixo) {
    // O_EXCL makes the name ours; mode 0666 lets the umask give the usual permissions of a
    // new file (mkstemps would make it 0600).
    for (int tentativa = 0;; ++tentativa) {
        std::string caminho = (std::filesystem::path(pasta) / prefixo).string();
        caminho += _nome_aleatorio();
        caminho += sufixo;
        int fd = open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd != -1) {
            close(fd);
            return caminho;
        }
        if (errno != EEXIST || tentativa == 100)
            throw std::system_error(errno, std::generic_category(),
                                    "Não foi possível criar um arquivo em '" + pasta + "'");
    }
}

std::string pasta_do_programa() {
    std::error_code erro;
    std::filesystem::path executavel = std::filesystem::read_symlink("/proc/self/exe", erro);
    if (erro) return {};
    return executavel.parent_path().string();
}

} // namespace talvora::plataforma

#endif
