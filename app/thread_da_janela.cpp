#include "thread_da_janela.hpp"

#include <QMetaObject>

#include <deque>
#include <mutex>
#include <utility>

namespace talvora {

namespace {

std::mutex _trava;
std::deque<std::function<void()>> _pendentes;

// Made with the program, on its main thread, which is the GUI thread: an object made later
// by another thread would first have to be handed over, unseen by ThreadSanitizer.
Carteiro _carteiro;

}  // namespace

void Carteiro::entregar() {
    std::deque<std::function<void()>> agora;
    {
        std::lock_guard trava(_trava);
        agora.swap(_pendentes);
    }
    for (std::function<void()>& chamada : agora) chamada();
}

void chamar_na_thread_da_janela(std::function<void()> chamada) {
    {
        std::lock_guard trava(_trava);
        _pendentes.push_back(std::move(chamada));
    }
    QMetaObject::invokeMethod(&_carteiro, "entregar", Qt::QueuedConnection);
}

}  // namespace talvora
