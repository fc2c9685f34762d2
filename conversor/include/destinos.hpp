#pragma once
// The rules for a file the user names for the program to write besides the PDFs of a batch
// (the merged PDF, the listing of the invoices, an export of the results): it is written, or
// replaced, only when it is an ordinary file of its own that the program does not otherwise
// read or write. The command line applies them before a run starts; the merge and the
// window's exports apply them again when they write.
#include <optional>
#include <string>
#include <vector>

namespace talvora {

// A file that a destination must not be, and what it is to the user ("a entrada",
// "a lista de entradas", "o destino de --relacao").
struct ArquivoProtegido {
    std::string caminho;
    std::string papel;
};

// Why `destino` must not be written, as a sentence that follows its path ("o destino é um
// link simbólico; ..."); nothing when it may be. Refused: a folder; a symbolic link; a
// device, pipe (FIFO), socket or other special file; a regular file with other hard links;
// the same file as one of `protegidos` (compared as files, not as spellings: the device and
// inode, or the Windows file ID; for a name that does not exist yet, the same path); a name
// directly inside `pasta_saida`, when it is given, where a batch writes its PDFs. A name
// that cannot be examined is left to the writing, which then reports it. Never throws.
std::optional<std::string> motivo_de_recusa(const std::string& destino, const std::vector<ArquivoProtegido>& protegidos,
                                            const std::string& pasta_saida = {});

}  // namespace talvora
