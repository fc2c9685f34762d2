#include "console.hpp"
#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "erro_sistema.hpp"

namespace talvora::plataforma {

namespace {

// A signal handler may only touch lock-free atomics.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
std::atomic<bool> _pedido{false};
std::atomic<int> _sinal{0};

void _ao_receber(int sinal) {
    int nenhum = 0;
    _sinal.compare_exchange_strong(nenhum, sinal, std::memory_order_relaxed);
    _pedido.store(true, std::memory_order_relaxed);
}

}  // namespace

std::vector<std::string> argumentos_utf8(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void preparar_console() {
    const struct {
        int descritor;
        int modo;
    } fluxos[] = {{STDIN_FILENO, O_RDONLY}, {STDOUT_FILENO, O_RDONLY}, {STDERR_FILENO, O_WRONLY}};
    for (const auto& fluxo : fluxos) {
        if (fcntl(fluxo.descritor, F_GETFD) != -1 || errno != EBADF) continue;
        // open gives the lowest free number, which is this one.
        const int novo = open("/dev/null", fluxo.modo);
        if (novo >= 0 && novo != fluxo.descritor) close(novo);
    }
}

bool e_terminal(Fluxo fluxo) { return isatty(fluxo == Fluxo::saida ? STDOUT_FILENO : STDERR_FILENO) == 1; }

const std::atomic<bool>& interceptar_interrupcoes() {
    struct sigaction acao {};
    acao.sa_handler = _ao_receber;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    sigaction(SIGINT, &acao, nullptr);
    sigaction(SIGTERM, &acao, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return _pedido;
}

Interrupcao interrupcao_recebida() {
    switch (_sinal.load(std::memory_order_relaxed)) {
        case 0:
            return Interrupcao::nenhuma;
        case SIGINT:
            return Interrupcao::ctrl_c;
        case SIGPIPE:
            return Interrupcao::saida;
        default:
            return Interrupcao::termino;
    }
}

void interromper(Interrupcao motivo) {
    const int sinal = motivo == Interrupcao::ctrl_c ? SIGINT : motivo == Interrupcao::termino ? SIGTERM : SIGPIPE;
    int nenhum = 0;
    if (motivo != Interrupcao::nenhuma) _sinal.compare_exchange_strong(nenhum, sinal, std::memory_order_relaxed);
    _pedido.store(true, std::memory_order_relaxed);
}

bool ler_ate_o_fim(const std::string& origem, const std::atomic<bool>& cancelar,
                   const std::function<void(std::string_view)>& bloco) {
    const bool padrao = origem == "-";
    const std::string nome = padrao ? std::string("a entrada padrão") : "'" + origem + "'";
    // Without waiting: a pipe no writer has opened yet is waited for below, where the request
    // to stop is seen.
    const auto falha = [&](const char* acao) {
        const int erro = errno;
        return std::system_error(erro_sistema(erro), std::string("não foi possível ") + acao + " " + nome);
    };
    const int fd = padrao ? STDIN_FILENO : open(origem.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw falha("abrir");
    struct Fechar {
        int fd;
        bool fechar;
        ~Fechar() {
            if (fechar) close(fd);
        }
    } fechar{fd, !padrao};
    char dados[1 << 16];
    for (;;) {
        if (cancelar.load(std::memory_order_relaxed)) return false;
        // poll is never restarted after a signal, and it wakes up to look at `cancelar` anyway.
        pollfd espera{fd, POLLIN, 0};
        const int prontos = poll(&espera, 1, 100);
        if (prontos < 0 && errno != EINTR) throw falha("ler");
        if (prontos <= 0) continue;
        const ssize_t n = read(fd, dados, sizeof dados);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) throw falha("ler");
        if (n == 0) return true;
        bloco(std::string_view(dados, static_cast<std::size_t>(n)));
    }
}

}  // namespace talvora::plataforma

#endif
