#pragma once
// Running a tool as a child process (no shell) and collecting what it prints.
#include <string>
#include <vector>

namespace talvora::teste {

struct Saida {
    int codigo = -1;    // exit status; -1 when the program could not start or did not exit
    std::string texto;  // stdout
};

// Runs argv[0] found on PATH with the given arguments, without a shell; stderr is discarded.
Saida executar(const std::vector<std::string>& argv);

}  // namespace talvora::teste
