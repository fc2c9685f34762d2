#pragma once
// Paths travel through the program as UTF-8 text, exactly as the user or the dialogs spelled
// them. caminho_de_utf8 and utf8_de_caminho are the one conversion to filesystem paths and
// back (on Windows a path is not in the ANSI code page); the rest splits, joins and tests
// such texts through that conversion.
#include <filesystem>
#include <string>

namespace talvora {

std::filesystem::path caminho_de_utf8(const std::string& texto);
std::string utf8_de_caminho(const std::filesystem::path& caminho);

// The folder of `caminho` as it is spelled, joined with `nome` by the platform's
// separator ("C:\notas\a.xml" gives "C:\notas\DANFE" on Windows; "a.xml" gives "DANFE").
std::string irma_na_pasta(const std::string& caminho, const std::string& nome);

// The last part of `caminho`, without its folder.
std::string nome_de(const std::string& caminho);

// The folder of `caminho` as it is spelled (empty for a bare file name).
std::string pasta_de(const std::string& caminho);

// True when anything exists under `caminho`, a folder included (only a folder, for
// existe_pasta); never throws.
bool existe_arquivo(const std::string& caminho);
bool existe_pasta(const std::string& caminho);

}  // namespace talvora
