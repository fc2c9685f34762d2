#pragma once
// A new file written under a temporary name in the folder where it is to stay, and given its
// final name only once it is complete, so that a final name only ever holds a whole file:
// a process killed, crashed or ended mid-write leaves at most the temporary file.
#include <cstdint>
#include <string>
#include <string_view>

namespace talvora::plataforma {

class ArquivoNovo {
public:
    // Creates the file in `pasta` exclusively, under ".talvora-", 16 random hexadecimal
    // digits and ".tmp": short enough for any folder a final name fits in, and never an
    // output name. Everything is written through the descriptor of that creation; the file is
    // never opened again by name. Throws std::system_error naming the folder.
    explicit ArquivoNovo(const std::string& pasta);

    // Closes the file and, unless it was given its final name, removes the temporary name.
    ~ArquivoNovo();
    ArquivoNovo(ArquivoNovo&& outro) noexcept;
    ArquivoNovo& operator=(ArquivoNovo&& outro) noexcept;
    ArquivoNovo(const ArquivoNovo&) = delete;
    ArquivoNovo& operator=(const ArquivoNovo&) = delete;

    // The temporary name, while it has one.
    const std::string& caminho() const { return _caminho; }

    // Writes all of `bytes` or throws std::system_error (disk full, I/O error, ...).
    void escrever(std::string_view bytes);

    // Gives the file the permissions of the existing file `modelo` (a file replaced keeps who
    // may read it); nothing when `modelo` does not exist or the system has no such
    // permissions. Throws std::system_error when they cannot be set.
    void copiar_permissoes(const std::string& modelo);

    // Closes the file, first writing its data through to the disk when `no_disco`. Every
    // failure, the last write-back reported by closing included, throws std::system_error.
    void concluir(bool no_disco);

    // After concluir: gives the file the name `destino` only when nothing exists under it
    // (no file, folder or link of any kind is replaced or followed). False when the name is
    // taken; the file keeps its temporary name. Throws std::system_error naming `destino`.
    bool nomear(const std::string& destino);

    // After concluir: gives the file the name `destino`, replacing what is there in one
    // step (a reader finds the old file or the new one, never part of one). Throws
    // std::system_error naming `destino`.
    void substituir(const std::string& destino);

private:
    void _fechar() noexcept;
    void _descartar() noexcept;

    std::intptr_t _descritor = -1;  // a POSIX descriptor or a Windows HANDLE; -1 when closed
    std::string _pasta;             // as the caller spelled it, for messages
    std::string _caminho;           // empty once the file has its final name
};

}  // namespace talvora::plataforma
