#pragma once
// Running a program as a child process (no shell) and collecting what it prints: a tool to
// its end, or a program of the build as a user's shell runs it, with standard input from a
// text, standard output read line by line while it runs, signals sent to it, and standard
// error on a pipe or on a pseudo-terminal.
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

#include "support/pasta_temporaria.hpp"

namespace talvora::teste {

struct Saida {
    int codigo = -1;    // exit status; -1 when the program could not start or did not exit
    std::string texto;  // stdout
};

// Runs argv[0] found on PATH with the given arguments, without a shell; stderr is discarded.
// Under Wine, where the Windows tests run in CI, the tools are the build machine's own
// (pdftotext, zbarimg, qpdf...), started through Wine's bridge to Unix programs, and every
// argument that is a Windows path is handed over as the Unix path it stands for.
Saida executar(const std::vector<std::string>& argv);

// True when the program runs under Wine rather than on Windows itself.
bool sob_wine();

// The peak resident memory of this process so far, in KiB.
long pico_memoria_kb();

// A tool left running in the background (a test server), started as executar starts its
// tools, with its standard output and error written to files. Killed by the destructor.
class ProgramaDeFundo {
public:
    explicit ProgramaDeFundo(const std::vector<std::string>& argv);
    ~ProgramaDeFundo();
    ProgramaDeFundo(const ProgramaDeFundo&) = delete;
    ProgramaDeFundo& operator=(const ProgramaDeFundo&) = delete;

    // The first line it prints, without its line break; nothing if none comes within 30 s.
    std::optional<std::string> primeira_linha() const;
    // What it has written to standard error so far.
    std::string erros() const;

private:
    PastaTemporaria _pasta;  // holds its standard output
    std::string _pid;        // as the shell that started it reported it
};

// A program of the build run as a user's shell runs it. Signals and a terminal for standard
// error are POSIX only.

struct Execucao {
    int codigo = -1;    // exit status; 128 + the signal's number when a signal ended it
    std::string saida;  // standard output
    std::string erros;  // standard error (what the terminal received, with terminal)
};

class Processo {
public:
    // Starts argv[0] (a path) with the arguments, in the current folder. Standard input
    // reads `entrada`; standard error goes to a pipe, or, with `erros_em_terminal` (POSIX
    // only), to a new pseudo-terminal, so that the program sees a terminal there.
    explicit Processo(const std::vector<std::string>& argv, const std::string& entrada = {},
                      bool erros_em_terminal = false);
    ~Processo();  // a program still running is killed
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;

    // The next line of standard output without its line break; nothing once it has ended.
    std::optional<std::string> linha();
#ifndef _WIN32
    void sinalizar(int sinal);
    // Closes the reading end of standard output, as `| head -1` does after its line: the
    // program's next write to it fails.
    void fechar_saida();
#endif
    // Reads everything left, waits for the end, and returns all the program wrote.
    Execucao terminar();

private:
    // Appends what standard output has next to _todo; false at its end.
    bool _ler_saida();

    PastaTemporaria _pasta;  // holds the file of standard input
#ifdef _WIN32
    void* _processo = nullptr;
    void* _saida = nullptr;  // read ends of the pipes
    void* _erros = nullptr;
#else
    pid_t _pid = -1;
    int _saida = -1;  // read end of standard output
    int _erros = -1;  // read end of standard error (a pipe, or the terminal's master side)
#endif
    std::string _lido;  // standard output read and not yet returned by linha
    std::string _todo;  // all of standard output
};

// Runs the program to its end.
Execucao rodar(const std::vector<std::string>& argv, const std::string& entrada = {});

}  // namespace talvora::teste
