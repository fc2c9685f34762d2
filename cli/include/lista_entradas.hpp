#pragma once
// The inputs of a run: the paths on the command line and in a list, each folder replaced
// by the XML files found in it and each ZIP archive by its XML members.
#include <atomic>
#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "erro.hpp"
#include "processor.hpp"

namespace talvora {

// The largest list read: no batch is that long, so a list past it (a device that never
// ends, a wrong file) is refused rather than read for ever.
inline constexpr std::size_t LIMITE_LISTA = std::size_t{256} << 20;

// Gathering the inputs was stopped by an interruption. The message says what was under way
// ("a busca na pasta 'notas'").
class EntradasInterrompidas : public Erro {
public:
    using Erro::Erro;
};

// The paths of a list, in order: one per line, or each ended by NUL when `separador_nul`
// (then no byte is special but NUL). Empty entries are skipped; on lines, a CR before the
// line break (a list written on Windows) is dropped. The last entry needs no terminator.
// Throws Erro, naming the list as `nome` (without its article: "lista 'x.txt'") and the
// entry's number, for an entry longer than
// any path (plataforma::COMPRIMENTO_MAXIMO_CAMINHO) and for a list past LIMITE_LISTA.
std::vector<std::string> ler_lista(std::istream& entrada, bool separador_nul,
                                   const std::string& nome = "lista de entradas");

// The list named by --lista: "-" reads `entrada_padrao`, or, when it is null, the process's
// own standard input; anything else the file (or pipe, or device) of that name. Waiting for a
// pipe's data ends once `cancelar` (when given) is true, throwing EntradasInterrompidas.
// Throws Erro naming the file when it cannot be read, and what ler_lista throws.
std::vector<std::string> ler_lista_de(const std::string& origem, bool separador_nul, std::istream* entrada_padrao,
                                      const std::atomic<bool>* cancelar = nullptr);

struct Entradas {
    std::vector<Entrada> arquivos;            // what the run converts, in order
    std::vector<std::string> pastas_sem_xml;  // folders given in which nothing was found
    std::vector<std::string> zips_sem_xml;    // archives without any XML member
};

// Adds `caminhos` to `entradas`, in order: a folder becomes the files buscar_xmls finds
// in it (sorted, as "Selecionar pasta" finds them); a ZIP archive, named or found, becomes
// its XML members (expandir_zips); anything else, a missing path included, is kept as a
// file, whose conversion then reports what is wrong with it. Once `cancelar` (when given)
// is true it throws EntradasInterrompidas, saying which step it stopped.
void acrescentar_entradas(Entradas& entradas, const std::vector<std::string>& caminhos,
                          const std::atomic<bool>* cancelar = nullptr);

}  // namespace talvora
