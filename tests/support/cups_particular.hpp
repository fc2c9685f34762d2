#pragma once
// Printing tested without the machine's printers: a CUPS of the test's own.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/ambiente.hpp"
#include "support/pasta_temporaria.hpp"

namespace talvora::teste {

// Points this process (and what it starts) at a CUPS server that cannot be reached, so the
// system has no default printer. Needs nothing installed and no privilege.
class CupsInalcancavel {
public:
    CupsInalcancavel();

private:
    PastaTemporaria _pasta;
    VariavelTemporaria _servidor;
    VariavelTemporaria _lpdest{"LPDEST", std::nullopt};
    VariavelTemporaria _printer{"PRINTER", std::nullopt};
};

// cupsd started in a scratch folder, listening only on a socket there, with (when asked)
// one raw queue "teste" as the default printer; its backend writes every job to a file of
// its own in the folder trabalhos_pasta(). For its lifetime CUPS_SERVER points this process
// (and what it starts) at it; LPDEST and PRINTER are unset.
//
// cupsd runs as root (it checks who owns its files and runs backends as root or lp): as
// another user, motivo_para_pular() tells why the test cannot run. The constructor throws
// std::runtime_error with the reason when cupsd cannot be started.
class CupsParticular {
public:
    static std::optional<std::string> motivo_para_pular();

    explicit CupsParticular(bool com_impressora = true);
    ~CupsParticular();
    CupsParticular(const CupsParticular&) = delete;
    CupsParticular& operator=(const CupsParticular&) = delete;

    // The jobs written so far, by job number.
    std::vector<std::filesystem::path> trabalhos() const;
    // Waits for `n` jobs (false when they do not come within a long while).
    bool esperar_trabalhos(std::size_t n) const;

private:
    void _iniciar(bool com_impressora);
    void _parar();

    PastaTemporaria _pasta;
    std::optional<VariavelTemporaria> _servidor;
    VariavelTemporaria _lpdest{"LPDEST", std::nullopt};
    VariavelTemporaria _printer{"PRINTER", std::nullopt};
    pid_t _cupsd = -1;
};

}  // namespace talvora::teste
