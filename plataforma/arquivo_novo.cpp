// What an ArquivoNovo does alike on every system: giving its file up with the object.
#include "arquivo_novo.hpp"

#include <utility>

namespace talvora::plataforma {

ArquivoNovo::~ArquivoNovo() { _descartar(); }

ArquivoNovo::ArquivoNovo(ArquivoNovo&& outro) noexcept
    : _descritor(std::exchange(outro._descritor, -1)),
      _pasta(std::move(outro._pasta)),
      _caminho(std::exchange(outro._caminho, {})) {}

ArquivoNovo& ArquivoNovo::operator=(ArquivoNovo&& outro) noexcept {
    if (this != &outro) {
        _descartar();
        _descritor = std::exchange(outro._descritor, -1);
        _pasta = std::move(outro._pasta);
        _caminho = std::exchange(outro._caminho, {});
    }
    return *this;
}

}  // namespace talvora::plataforma
