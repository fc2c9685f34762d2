#include "sufixo_aleatorio.hpp"

#include <charconv>
#include <cstdint>
#include <random>

namespace talvora::plataforma {

std::string sufixo_aleatorio() {
    thread_local std::mt19937 fonte{std::random_device{}()};
    std::string sufixo;
    for (int metade = 0; metade < 2; ++metade) {
        const auto valor = static_cast<std::uint32_t>(fonte());
        char digitos[8];
        const auto fim = std::to_chars(digitos, digitos + sizeof digitos, valor, 16).ptr;
        sufixo.append(sizeof digitos - static_cast<std::size_t>(fim - digitos), '0');
        sufixo.append(digitos, fim);
    }
    return sufixo;
}

}  // namespace talvora::plataforma
