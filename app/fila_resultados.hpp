#pragma once
// The hand-over from a run's worker thread to the window: an unbounded FIFO queue that
// the worker fills and the GUI thread drains without waiting. Shared through a
// shared_ptr, so a worker that outlives its window still has a queue to write to.
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "processor.hpp"

namespace talvora {

// Put last by the worker: the batch is over, whatever its outcome.
struct FimDoLote {
    // Why the batch stopped before its inputs (the output folder could not be created).
    std::optional<std::string> falha;
};

using ItemFila = std::variant<ResultadoItem, FimDoLote>;

class FilaResultados {
public:
    void colocar(ItemFila item);
    // The oldest item, or nothing when the queue is empty; never waits.
    std::optional<ItemFila> tirar();

private:
    std::mutex _trava;
    std::deque<ItemFila> _itens;
};

}  // namespace talvora
