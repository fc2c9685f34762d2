#pragma once
// The few things that differ between Windows and the other systems. One implementation
// file per system; everything else in the program is portable.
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

// Creates a new, empty file named `prefixo`, a random part and `sufixo` in `pasta`,
// exclusively, with the permissions a new file gets by default; closes it and returns
// its path. Throws std::system_error on failure.
std::string criar_exclusivo_em(const std::string& pasta, std::string_view prefixo, std::string_view sufixo);

// Creates the file `caminho` only when nothing exists under that name (a symbolic link is
// never followed, an existing file never replaced) and writes `dados` into it. Returns
// false, touching nothing, when the name is taken. Any other failure throws
// std::system_error naming the path; a file it created and could not fill is removed.
bool gravar_arquivo_novo(const std::string& caminho, std::string_view dados);

// The folder that holds the running executable (empty when it cannot be found).
std::string pasta_do_programa();

}  // namespace talvora::plataforma
