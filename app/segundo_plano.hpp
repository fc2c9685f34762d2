#pragma once
// Work that must not hold up the window (the run, merging, printing, the update check): run
// on background threads the program keeps account of, so that it ends cleanly once they
// are done.
#include <functional>
#include <optional>
#include <string>

class QObject;

namespace talvora {

// Runs `tarefa` on a new background thread, then calls `ao_concluir` on the GUI thread with
// nothing, or with the message of what `tarefa` threw; it is not called when `contexto` has
// been destroyed by then. When no thread can be started, `ao_concluir` is called at once
// with the reason. `tarefa` must own (hold copies of) everything it uses. Call on the GUI
// thread; the application object must exist.
// Starts `corpo` on a new thread. Throws std::system_error when none can be started. Call
// on the GUI thread.
void iniciar_thread(std::function<void()> corpo);

// Joins every thread of iniciar_thread that has finished its work; true when none is still
// running (then the program may end normally). Call on the GUI thread.
bool recolher_threads();

void executar_em_segundo_plano(QObject* contexto, std::function<void()> tarefa,
                               std::function<void(const std::optional<std::string>& falha)> ao_concluir);

}  // namespace talvora
