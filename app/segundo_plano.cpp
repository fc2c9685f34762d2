#include "segundo_plano.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <exception>
#include <new>
#include <system_error>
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
        // Posted to the application object, which outlives every window; the guard is read
        // only there, on the GUI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guarda = std::move(guarda), ao_concluir = std::move(ao_concluir), falha = std::move(falha)] {
                if (guarda) ao_concluir(falha);
            },
            Qt::QueuedConnection);
    };
    try {
        std::thread(std::move(corpo)).detach();
    } catch (const std::system_error&) {
        ao_concluir(std::string("não foi possível iniciar a tarefa em segundo plano"));
    }
}

}  // namespace talvora
