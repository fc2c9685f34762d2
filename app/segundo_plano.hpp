#pragma once
// Work that must not hold up the window (merging, printing): run on a background thread
// that nothing waits for, its outcome handed back to the GUI thread.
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
void executar_em_segundo_plano(QObject* contexto, std::function<void()> tarefa,
                               std::function<void(const std::optional<std::string>& falha)> ao_concluir);

}  // namespace talvora
