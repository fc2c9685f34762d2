#include "support/disco_pequeno.hpp"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talvora::teste {

DiscoPequeno::DiscoPequeno(const std::filesystem::path& pasta, const std::string& tamanho) : _pasta(pasta) {
    if (geteuid() != 0) {
        _motivo = "montar um tmpfs exige root";
        return;
    }
    _montado = ::mount("tmpfs", pasta.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + tamanho).c_str()) == 0;
    if (!_montado) _motivo = std::string("não foi possível montar um tmpfs aqui: ") + std::strerror(errno);
}

DiscoPequeno::~DiscoPequeno() {
    if (_montado) ::umount2(_pasta.c_str(), MNT_DETACH);
}

}  // namespace talvora::teste
