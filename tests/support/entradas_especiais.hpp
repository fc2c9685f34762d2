#pragma once
// Inputs that are not regular files, for the readers' refusals: a pipe and a device, made the
// way each system has them. They last as long as the object.
#include <filesystem>
#include <string>

#include "support/pasta_temporaria.hpp"

namespace talvora::teste {

class EntradasEspeciais {
public:
    // POSIX systems: a FIFO and a link to /dev/zero in `pasta`; Windows: a named pipe of this
    // process and the NUL device.
    explicit EntradasEspeciais(const std::filesystem::path& pasta);
    ~EntradasEspeciais();
    EntradasEspeciais(const EntradasEspeciais&) = delete;
    EntradasEspeciais& operator=(const EntradasEspeciais&) = delete;

    const std::string& pipe() const { return _pipe; }
    const std::string& dispositivo() const { return _dispositivo; }
    // What the readers say of the pipe.
    static const char* const PIPE_NAO_E_ARQUIVO;

private:
    std::string _pipe;
    std::string _dispositivo;
    void* _servidor = nullptr;  // Windows: the pipe's server end
};

}  // namespace talvora::teste
