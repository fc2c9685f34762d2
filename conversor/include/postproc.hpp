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

// Hands the file to the system's "print" action (Windows only; elsewhere throws
// "Impressão automática só é suportada no Windows.").
void imprimir_arquivo(const std::string& caminho);

// Merges the inputs into a new temporary ".pdf" (left in place in every case) and
// prints it with imprimir_arquivo.
void imprimir_varios(const std::vector<std::string>& caminhos);

}  // namespace talvora
