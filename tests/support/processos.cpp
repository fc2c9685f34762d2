#include "support/processos.hpp"

#include <stdexcept>

#include <fcntl.h>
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

}  // namespace talvora::teste
