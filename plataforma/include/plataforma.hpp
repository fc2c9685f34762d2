#pragma once
// The few things that differ between Windows and the other systems. One implementation
// file per system; everything else in the program is portable.
#include <functional>
#include <optional>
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

// Receives, as the user reads it (Portuguese), why the system could not open something.
using AoFalharAbertura = std::function<void(const std::string& motivo)>;

// Opens a file, a folder or a web address with the application the system associates with
// it. Windows: the shell's "open" verb; elsewhere `xdg-open` with it as its only argument, no
// shell, not waited for. When nothing could be started it calls `ao_falhar` with the reason
// and returns false. Elsewhere, when the opener ends reporting a failure (no program for the
// file, the program failed), `ao_falhar` is called later with the reason, on a thread of its
// own. Never throws.
bool abrir_com_sistema(const std::string& caminho, AoFalharAbertura ao_falhar = {});

// The failure of printing when the system has no default printer.
inline constexpr char SEM_IMPRESSORA_PADRAO[] =
    "Nenhuma impressora padrão está configurada no sistema. Configure uma impressora e tente de novo.";

// The name of the system's default printer; nothing when there is none or the printing
// system cannot be reached. Never throws.
std::optional<std::string> impressora_padrao();

// Prints the file on the default printer as one job. Windows: the shell's "print" verb, i.e.
// the associated application prints it, reading the file after the call has returned.
// Elsewhere: CUPS, which has taken the whole file when the call returns. Throws Erro:
// SEM_IMPRESSORA_PADRAO when there is no default printer, otherwise with the system's reason.
void imprimir_com_sistema(const std::string& caminho);

// True where the file handed to imprimir_com_sistema is still read after the call returns,
// so it must be left in place.
#ifdef _WIN32
inline constexpr bool IMPRESSAO_LE_O_ARQUIVO_DEPOIS = true;
#else
inline constexpr bool IMPRESSAO_LE_O_ARQUIVO_DEPOIS = false;
#endif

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
