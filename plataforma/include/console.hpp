#pragma once
// What a console program needs from the system: its arguments and standard streams as
// UTF-8, whether they are terminals, and Ctrl+C turned into a request to stop.
// One implementation file per system.
#include <atomic>
#include <string>
#include <vector>

namespace talvora::plataforma {

// The program's arguments as UTF-8 text, the program's own name first. Elsewhere than on
// Windows they are argv as given; on Windows they are read from the wide command line, so
// a path outside the ANSI code page arrives intact.
std::vector<std::string> argumentos_utf8(int argc, char** argv);

// Makes the standard streams carry UTF-8 and bytes as they are: on Windows the console
// shows output as UTF-8 and standard input is read without CR LF translation or an end at
// Ctrl+Z. Elsewhere nothing needs doing. Never throws.
void preparar_console();

enum class Fluxo { saida, erro };  // standard output, standard error

// True when the stream goes to a terminal (a console window on Windows).
bool e_terminal(Fluxo fluxo);

// What asked the program to stop.
enum class Interrupcao {
    nenhuma,
    ctrl_c,   // SIGINT; Ctrl+C or Ctrl+Break in a Windows console
    termino,  // SIGTERM: the system or a job runner ending the program
};

// From this call on, Ctrl+C and the request to terminate no longer end the process: each
// only sets the flag returned (valid until the program ends) and records itself for
// interrupcao_recebida. Interrupted system calls are restarted. Call once, from the main
// thread, before starting others.
const std::atomic<bool>& interceptar_interrupcoes();

// The first interruption received since interceptar_interrupcoes, or nenhuma.
Interrupcao interrupcao_recebida();

}  // namespace talvora::plataforma
