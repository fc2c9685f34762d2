#include "parte.hpp"

#include <algorithm>
#include <cassert>

namespace talvora {

std::vector<Entrada> escolher_parte(std::vector<Entrada> caminhos, const Parte& parte) {
    assert(parte.total >= 1 && parte.indice <= parte.total);
    // Paths, then members' names, compare as unsigned bytes, which for UTF-8 is code-point
    // order: every machine sorts the same list the same way, whatever its locale.
    std::sort(caminhos.begin(), caminhos.end());
    const std::size_t resto = (parte.indice + parte.total - 1) % parte.total;
    std::vector<Entrada> escolhidos;
    escolhidos.reserve(caminhos.size() / parte.total + 1);
    for (std::size_t k = resto; k < caminhos.size(); k += parte.total) escolhidos.push_back(std::move(caminhos[k]));
    return escolhidos;
}

}  // namespace talvora
