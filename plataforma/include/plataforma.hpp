#pragma once
// The few things that differ between Windows and the other systems. One implementation
// file per system; everything else in the program is portable.
#include <cstddef>
#include <string>
#include <string_view>

namespace talvora::plataforma {

// True on Windows, where file names match without regard to letter case.
#ifdef _WIN32
inline constexpr bool NOMES_IGNORAM_CAIXA = true;
#else
inline constexpr bool NOMES_IGNORAM_CAIXA = false;
#endif

// True on Windows, where both \ and / separate folders and a path may start with a drive
// such as C:. Elsewhere \ is an ordinary character of a file name.
#ifdef _WIN32
inline constexpr bool SEPARADORES_WINDOWS = true;
#else
inline constexpr bool SEPARADORES_WINDOWS = false;
#endif

// Opens a file or folder with the application the system associates with it. Windows:
// the shell's "open" verb; elsewhere `xdg-open` with the path as its only argument, no
// shell, not waited for. Returns false when nothing could be started; never throws.
bool abrir_com_sistema(const std::string& caminho);

// Hands the file to the system's "print" verb. Throws Erro with the system's message;
// off Windows always throws "Impressão automática só é suportada no Windows.".
void imprimir_com_sistema(const std::string& caminho);

// Creates a new, empty file with a unique name ending in `sufixo` in the system's
// temporary folder, exclusively (an existing name is never reused), closes it and
// returns its path. Throws std::system_error on failure.
std::string criar_temporario_exclusivo(std::string_view sufixo);

// The longest file name (without its folder) that `pasta` takes, in the units of
// comprimento_nome: asked of the file system where it can say, 255 otherwise.
std::size_t limite_nome_em(const std::string& pasta);

// The length of the file name `nome` (UTF-8) as the system counts it against that limit:
// bytes on POSIX systems, UTF-16 code units on Windows.
std::size_t comprimento_nome(std::string_view nome);

// Keeps the memory a batch frees in the process for the next document instead of handing
// it back to the system and faulting it in again (glibc); nothing elsewhere. Idempotent.
void manter_heap_aquecido();

// The folder that holds the running executable (empty when it cannot be found).
std::string pasta_do_programa();

}  // namespace talvora::plataforma
