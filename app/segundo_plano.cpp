#include "segundo_plano.hpp"

#include "thread_da_janela.hpp"

#include <QPointer>

#include <exception>
#include <new>
#include <thread>
#include <utility>

namespace talvora {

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
        std::thread(std::move(corpo)).detach();
    } catch (const std::exception&) {
        // No thread (or no memory for it): the window must not stay busy waiting for it.
        ao_concluir(std::string("não foi possível iniciar a tarefa em segundo plano"));
    }
}

}  // namespace talvora
