#include "fila_resultados.hpp"

#include <utility>

namespace talvora {

void FilaResultados::colocar(ItemFila item) {
    std::lock_guard trava(_trava);
    _itens.push_back(std::move(item));
}

std::optional<ItemFila> FilaResultados::tirar() {
    std::lock_guard trava(_trava);
    if (_itens.empty()) return std::nullopt;
    ItemFila item = std::move(_itens.front());
    _itens.pop_front();
    return item;
}

}  // namespace talvora
