#pragma once
// The progress line a run keeps on a terminal: files done out of all, files per second
// and the time left, redrawn in place.
#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace talvora {

// "37/120 arquivos  12,5 arquivos/s  faltam 0:07" after `segundos` of work; the rate and
// the time left appear once a file is done. Times of an hour or more read h:mm:ss.
std::string fmt_progresso(std::size_t feitos, std::size_t total, double segundos);

// Keeps the progress line on `terminal`, drawn over itself with a carriage return and at
// most ten times a second; an inactive line writes nothing at all. Call apagar before
// writing anything else to the same terminal, and at the end.
class LinhaProgresso {
public:
    LinhaProgresso(std::ostream& terminal, std::size_t total, bool ativa);
    ~LinhaProgresso() { apagar(); }  // also when the run fails
    LinhaProgresso(const LinhaProgresso&) = delete;
    LinhaProgresso& operator=(const LinhaProgresso&) = delete;
    void avancar(std::size_t feitos);
    void apagar();

private:
    void _desenhar(const std::string& texto);

    std::ostream& _terminal;
    std::size_t _total;
    bool _ativa;
    std::size_t _largura = 0;  // bytes on the line now
    std::chrono::steady_clock::time_point _inicio = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point _ultimo_desenho{};
};

}  // namespace talvora
