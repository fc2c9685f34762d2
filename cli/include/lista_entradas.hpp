#pragma once
// The inputs of a run: the paths on the command line and in a list, each folder replaced
// by the XML files found in it and each ZIP archive by its XML members.
#include <istream>
#include <string>
#include <vector>

#include "processor.hpp"

namespace talvora {

// The paths of a list, in order: one per line, or each ended by NUL when `separador_nul`
// (then no byte is special but NUL). Empty entries are skipped; on lines, a CR before the
// line break (a list written on Windows) is dropped. The last entry needs no terminator.
std::vector<std::string> ler_lista(std::istream& entrada, bool separador_nul);

// The list named by --lista: "-" reads `entrada_padrao`, anything else the file of that
// name. Throws Erro naming the file when it cannot be read.
std::vector<std::string> ler_lista_de(const std::string& origem, bool separador_nul, std::istream& entrada_padrao);

struct Entradas {
    std::vector<Entrada> arquivos;            // what the run converts, in order
    std::vector<std::string> pastas_sem_xml;  // folders given in which nothing was found
    std::vector<std::string> zips_sem_xml;    // archives without any XML member
};

// Adds `caminhos` to `entradas`, in order: a folder becomes the files buscar_xmls finds
// in it (sorted, as "Selecionar pasta" finds them); a ZIP archive, named or found, becomes
// its XML members (expandir_zips); anything else, a missing path included, is kept as a
// file, whose conversion then reports what is wrong with it.
void acrescentar_entradas(Entradas& entradas, const std::vector<std::string>& caminhos);

}  // namespace talvora
