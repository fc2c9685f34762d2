#include "support/processos.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <tuple>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace talvora::teste {

Saida executar(const std::vector<std::string>& argv) {
    int canal[2];
    if (pipe(canal) != 0) throw std::runtime_error("pipe falhou");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, canal[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&acoes, canal[0]);
    posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    const int r = posix_spawnp(&pid, args[0], &acoes, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    close(canal[1]);
    Saida saida;
    if (r != 0) {
        close(canal[0]);
        return saida;
    }
    char buf[65536];
    ssize_t n;
    while ((n = read(canal[0], buf, sizeof buf)) > 0) saida.texto.append(buf, static_cast<std::size_t>(n));
    close(canal[0]);
    int estado = 0;
    waitpid(pid, &estado, 0);
    saida.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    return saida;
}

namespace {

// Appends what `fd` has to `destino`; false at its end. A terminal's master side reports
// EIO once the program has closed the last descriptor of its slave side.
bool _ler_mais(int fd, std::string& destino) {
    char bloco[65536];
    for (;;) {
        const ssize_t n = read(fd, bloco, sizeof bloco);
        if (n > 0) {
            destino.append(bloco, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// A new pseudo-terminal: the master side's descriptor and the slave side's path.
std::pair<int, std::string> _abrir_terminal() {
    const int mestre = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mestre < 0 || grantpt(mestre) != 0 || unlockpt(mestre) != 0) throw std::runtime_error("sem pseudo-terminal");
    return {mestre, ptsname(mestre)};
}

}  // namespace

Processo::Processo(const std::vector<std::string>& argv, const std::string& entrada, bool erros_em_terminal) {
    const auto arquivo_entrada = _pasta / "entrada";
    escrever_arquivo(arquivo_entrada, entrada);
    int saida[2], erros[2] = {-1, -1};
    std::string terminal;
    if (pipe2(saida, O_CLOEXEC) != 0) throw std::runtime_error("pipe falhou");
    if (erros_em_terminal) {
        std::tie(_erros, terminal) = _abrir_terminal();
    } else {
        if (pipe2(erros, O_CLOEXEC) != 0) throw std::runtime_error("pipe falhou");
        _erros = erros[0];
    }
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDIN_FILENO, arquivo_entrada.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&acoes, saida[1], STDOUT_FILENO);
    if (erros_em_terminal)
        posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
    else
        posix_spawn_file_actions_adddup2(&acoes, erros[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int r = posix_spawn(&_pid, args[0], &acoes, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    close(saida[1]);
    if (erros[1] >= 0) close(erros[1]);
    _saida = saida[0];
    if (r != 0) {
        _pid = -1;
        throw std::runtime_error("não foi possível executar " + argv.at(0));
    }
}

Processo::~Processo() {
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    if (_saida >= 0) close(_saida);
    if (_erros >= 0) close(_erros);
}

std::optional<std::string> Processo::linha() {
    for (;;) {
        if (const auto fim = _lido.find('\n'); fim != std::string::npos) {
            std::string linha = _lido.substr(0, fim);
            _lido.erase(0, fim + 1);
            return linha;
        }
        const std::size_t antes = _todo.size();
        if (!_ler_mais(_saida, _todo)) return std::nullopt;
        _lido += _todo.substr(antes);
    }
}

void Processo::sinalizar(int sinal) { kill(_pid, sinal); }

Execucao Processo::terminar() {
    Execucao e;
    // Both outputs at once: a program blocked writing one would never close the other.
    pollfd fds[2] = {{_saida, POLLIN, 0}, {_erros, POLLIN, 0}};
    int abertos = 2;
    while (abertos > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (auto& f : fds) {
            if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (!_ler_mais(f.fd, f.fd == _saida ? _todo : e.erros)) {
                f.fd = -1;
                --abertos;
            }
        }
    }
    int estado = 0;
    while (waitpid(_pid, &estado, 0) < 0 && errno == EINTR) {}
    _pid = -1;
    e.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : WIFSIGNALED(estado) ? 128 + WTERMSIG(estado) : -1;
    e.saida = _todo;
    return e;
}

Execucao rodar(const std::vector<std::string>& argv, const std::string& entrada) {
    return Processo(argv, entrada).terminar();
}

}  // namespace talvora::teste
