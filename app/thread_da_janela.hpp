#pragma once
// Handing work from another thread to the GUI thread.
#include <functional>

#include <QObject>

namespace talvora {

// Runs `chamada` on the GUI thread, soon, in the order of the calls; callable from any
// thread once the application object exists, which must be made on the program's main
// thread. The closure travels through a queue of this
// module under a lock of its own, and Qt's queued call only wakes the GUI thread: so every
// read of what `chamada` carries is ordered after its writes by a lock that
// ThreadSanitizer sees (Qt's own queue is not built for it).
void chamar_na_thread_da_janela(std::function<void()> chamada);

// The receiver chamar_na_thread_da_janela wakes: on the GUI thread, it runs the calls
// waiting in the queue. For this module's use only.
class Carteiro final : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void entregar();
};

}  // namespace talvora
