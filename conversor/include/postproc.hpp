#pragma once
// Merging and printing finished PDFs. Both run synchronously on the caller's thread and
// report failures as exceptions whose message names the path and the reason.
#include <string>
#include <vector>

namespace talvora {

// Writes one PDF with every page of every input, in order. All inputs are read and
// parsed before the destination is touched; the destination is replaced through a
// temporary file in its folder, so a failure leaves an existing destination intact.
void unir_pdfs(const std::vector<std::string>& caminhos, const std::string& destino);

// Prints the file on the system's default printer as one job (plataforma::imprimir_com_sistema:
// the shell's "print" verb on Windows, CUPS elsewhere).
void imprimir_arquivo(const std::string& caminho);

// Prints all inputs as one job: merges them into a new temporary ".pdf" and prints that with
// imprimir_arquivo. Without a default printer it throws plataforma::SEM_IMPRESSORA_PADRAO
// before anything is read or created. The temporary file is removed once nothing needs it:
// after any failure, and after printing where the system has taken the whole file (CUPS); on
// Windows the printing application reads it later, so it stays.
void imprimir_varios(const std::vector<std::string>& caminhos);

}  // namespace talvora
