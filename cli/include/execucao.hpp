#pragma once
// One run of the command line: the inputs gathered, the batch converted with each result
// written as it is committed, the merge, the listing of the invoices, the summary and the
// exit status.
#include <atomic>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "console.hpp"
#include "opcoes_cli.hpp"
#include "relatorio.hpp"

namespace talvora {

// Exit statuses. A run that stopped early, then one that lost output, gives its status
// whatever else failed: a share's status says whether running it again can help.
inline constexpr int SAIDA_SUCESSO = 0;     // every file became a PDF (also when there was none)
inline constexpr int SAIDA_FALHAS = 1;      // some input was bad: unreadable, not an invoice, not drawable
inline constexpr int SAIDA_USO = 2;         // a usage error, or a run that could not start
inline constexpr int SAIDA_GRAVACAO = 3;    // some PDF, the merged PDF or the listing could not be written
inline constexpr int SAIDA_CTRL_C = 130;    // 128 + SIGINT
inline constexpr int SAIDA_QUEBRADA = 141;  // 128 + SIGPIPE: standard output failed (closed pipe, full disk)
inline constexpr int SAIDA_TERMINO = 143;   // 128 + SIGTERM

// Where a run reads and writes.
struct Console {
    std::istream& entrada;                        // read for --lista -, unless entrada_do_sistema
    std::ostream& saida;                          // results and the summary
    std::ostream& erros;                          // warnings and the progress line
    bool progresso = false;                       // draw the progress line on `erros`
    bool saida_no_terminal = false;               // `saida` shares the terminal with it
    const std::atomic<bool>* cancelar = nullptr;  // once true, no further file starts
    bool entrada_do_sistema = false;              // --lista - reads the process's standard input itself
    // Called once when writing `saida` fails; it is to make `cancelar` true, so that the
    // run ends as an interruption ends it.
    std::function<void()> ao_falhar_saida;
};

// Converts what `opcoes` asks for and writes it on `console`. The output folder is -o,
// or else the "DANFE" folder beside the first input, as the window proposes it; with
// --parte, beside the first input of the whole sorted list, so that every share of a
// batch picks the same folder. With no input and no -o nothing is converted or created.
// --unir merges the PDFs made, in input order, unless the run was interrupted; --relacao
// writes the listing of the invoices of the results reported (montar_relacao_notas), also
// after an interruption, replacing a file of that name only once the new one is complete.
// An interruption while the inputs are gathered (the list, a folder's search, the archives)
// or the PDFs merged stops that step; the summary names it (Resumo::parou_em, "interrompido_em" in JSON). Once
// writing `saida` fails, nothing more is written there, the run stops as if interrupted and
// the summary goes to `erros`.
// Throws, before any file is converted: ErroDeUso when --unir or --relacao names a file
// motivo_de_recusa refuses (a folder, a link, a device or pipe, a file with other hard
// links, an input or the list, the other option's file, a name in the output folder) or a
// file in a folder that does not exist; Erro when the list cannot be read or is no list
// (ler_lista); std::system_error when the output folder cannot be created.
Resumo executar(const OpcoesCli& opcoes, const Console& console);

// 130, 143 or 141 (standard output failed) after an interruption, as the first one was, else 3 when a PDF could not be written (TipoFalha::
// gravacao) or the merge or the listing failed, else 1 when some other file failed, else 0.
int codigo_de_saida(const Resumo& resumo, plataforma::Interrupcao interrupcao);

// The program once main has prepared the console: `argumentos` as the system gave them,
// the program's name first. Answers --ajuda and --versao, or runs on the standard streams
// and returns the exit status. Throws what ler_opcoes and executar throw.
int rodar(const std::vector<std::string>& argumentos, const std::atomic<bool>& cancelar);

}  // namespace talvora
