#include "support/entradas_especiais.hpp"

#include <atomic>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace talvora::teste {

#ifdef _WIN32

const char* const EntradasEspeciais::PIPE_NAO_E_ARQUIVO = "é um pipe, não um arquivo comum";

EntradasEspeciais::EntradasEspeciais(const std::filesystem::path&) : _dispositivo("\\\\.\\NUL") {
    static std::atomic<unsigned> contador{0};
    _pipe = "\\\\.\\pipe\\talvora-teste-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(contador++);
    HANDLE servidor = CreateNamedPipeA(_pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES,
                                       4096, 4096, 0, nullptr);
    if (servidor == INVALID_HANDLE_VALUE) throw std::runtime_error("não foi possível criar o pipe " + _pipe);
    _servidor = servidor;
}

EntradasEspeciais::~EntradasEspeciais() { CloseHandle(static_cast<HANDLE>(_servidor)); }

#else

const char* const EntradasEspeciais::PIPE_NAO_E_ARQUIVO = "é um pipe (FIFO), não um arquivo comum";

EntradasEspeciais::EntradasEspeciais(const std::filesystem::path& pasta)
    : _pipe((pasta / "fifo.xml").string()), _dispositivo((pasta / "zero.xml").string()) {
    if (mkfifo(_pipe.c_str(), 0600) != 0) throw std::runtime_error("não foi possível criar o FIFO " + _pipe);
    std::filesystem::create_symlink("/dev/zero", _dispositivo);
}

EntradasEspeciais::~EntradasEspeciais() = default;

#endif

}  // namespace talvora::teste
