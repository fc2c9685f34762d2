#include "console.hpp"
#ifndef _WIN32

#include <signal.h>
#include <unistd.h>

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

void preparar_console() {}

bool e_terminal(Fluxo fluxo) { return isatty(fluxo == Fluxo::saida ? STDOUT_FILENO : STDERR_FILENO) == 1; }

const std::atomic<bool>& interceptar_interrupcoes() {
    struct sigaction acao {};
    acao.sa_handler = _ao_receber;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    sigaction(SIGINT, &acao, nullptr);
    sigaction(SIGTERM, &acao, nullptr);
    return _pedido;
}

Interrupcao interrupcao_recebida() {
    switch (_sinal.load(std::memory_order_relaxed)) {
        case 0:
            return Interrupcao::nenhuma;
        case SIGINT:
            return Interrupcao::ctrl_c;
        default:
            return Interrupcao::termino;
    }
}

}  // namespace talvora::plataforma

#endif
