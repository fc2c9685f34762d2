#include "segundo_plano.hpp"

#include "thread_da_janela.hpp"

#include <QPointer>

#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace talvora {

namespace {

struct _Thread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> terminou;
};

// Touched by the GUI thread only. Threads still running when the program ends without
// waiting for them (tests, a failed start) are let go.
struct _Registro {
    std::vector<_Thread> threads;
    ~_Registro() {
        for (_Thread& t : threads) t.thread.detach();
    }
};
_Registro _registro;
std::vector<_Thread>& _threads = _registro.threads;

}  // namespace

void iniciar_thread(std::function<void()> corpo) {
    recolher_threads();  // the finished ones do not pile up
    auto terminou = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([corpo = std::move(corpo), terminou]() mutable {
        corpo();
        corpo = nullptr;  // what it holds goes before the thread counts as finished
        terminou->store(true, std::memory_order_release);
    });
    _threads.push_back({std::move(thread), std::move(terminou)});
}

bool recolher_threads() {
    std::erase_if(_threads, [](_Thread& t) {
        if (!t.terminou->load(std::memory_order_acquire)) return false;
        t.thread.join();
        return true;
    });
    return _threads.empty();
}

void executar_em_segundo_plano(QObject* contexto, std::function<void()> tarefa,
                               std::function<void(const std::optional<std::string>& falha)> ao_concluir) {
    auto corpo = [guarda = QPointer<QObject>(contexto), tarefa = std::move(tarefa), ao_concluir]() mutable {
        std::optional<std::string> falha;
        try {
            tarefa();
        } catch (const std::bad_alloc&) {
            falha = "memória insuficiente";
        } catch (const std::exception& e) {
            falha = e.what();
        } catch (...) {
            falha = "falha inesperada";
        }
        // The guard is read only on the GUI thread, where the context is destroyed.
        chamar_na_thread_da_janela(
            [guarda = std::move(guarda), ao_concluir = std::move(ao_concluir), falha = std::move(falha)] {
                if (guarda) ao_concluir(falha);
            });
    };
    try {
        iniciar_thread(std::move(corpo));
    } catch (const std::exception&) {
        // No thread (or no memory for it): the window must not stay busy waiting for it.
        ao_concluir(std::string("não foi possível iniciar a tarefa em segundo plano"));
    }
}

}  // namespace talvora
