// Batch throughput: files per second with one render thread and with one per hardware
// thread, and the peak memory of each run, for three kinds of input generated here.
//
//   bench_lote [arquivos por tipo]      (default 1000)
//
// On POSIX every case runs in a child process, so its peak resident size is its own.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "processor_interno.hpp"
#include "support/ferramentas_pdf.hpp"
#include "support/fixtures.hpp"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace talvora;

namespace {

struct Tipo {
    const char* nome;
    teste::NotaFixture nota;
};

struct Medida {
    double segundos = 0;
    std::size_t ok = 0;
    long pico_kib = -1;  // -1: not measured
};

Medida _executar(const std::vector<std::string>& entradas, const fs::path& saida, unsigned threads) {
    Medida m;
    const auto inicio = std::chrono::steady_clock::now();
    for (const auto& r : processar_lote_com(entradas, saida.string(), {}, threads)) m.ok += r.ok;
    m.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    return m;
}

// Runs one case in a child process and takes its own peak resident size.
Medida _medir(const std::vector<std::string>& entradas, const fs::path& saida, unsigned threads) {
#ifdef _WIN32
    Medida m = _executar(entradas, saida, threads);
#else
    int canal[2];
    if (pipe(canal) != 0) std::exit(1);
    const pid_t filho = fork();
    if (filho == 0) {
        const Medida m = _executar(entradas, saida, threads);
        const bool escreveu = write(canal[1], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
        _exit(escreveu ? 0 : 1);
    }
    close(canal[1]);
    Medida m;
    if (read(canal[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) std::fprintf(stderr, "o caso falhou\n");
    close(canal[0]);
    int estado = 0;
    rusage uso{};
    wait4(filho, &estado, 0, &uso);
    m.pico_kib = uso.ru_maxrss;
#endif
    fs::remove_all(saida);
    return m;
}

void _relatar(const char* tipo, std::size_t arquivos, unsigned threads, const Medida& m) {
    std::printf("%-14s %7zu arquivos  %2u thread(s)  %9.1f arquivos/s  %8.2f s  pico %7.1f MiB  (%zu OK)\n", tipo,
                arquivos, threads, static_cast<double>(arquivos) / m.segundos, m.segundos,
                static_cast<double>(m.pico_kib) / 1024.0, m.ok);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t arquivos = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    const unsigned todas = std::max(1U, std::thread::hardware_concurrency());
    const fs::path raiz =
        fs::temp_directory_path() /
        ("talvora-bench-lote-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count()));

    teste::NotaFixture nfce5;
    nfce5.itens.assign(5, teste::ItemFixture{});
    const Tipo tipos[] = {{"NFC-e 5 itens", nfce5},
                          {"NF-e 5 itens", teste::nfe_com_itens(5)},
                          {"NF-e 60 itens", teste::nfe_com_itens(60)}};

    std::printf("hardware threads: %u\n", todas);
    for (const auto& tipo : tipos) {
        const fs::path entrada = raiz / "entrada";
        fs::create_directories(entrada);
        const std::string xml = teste::gerar_xml(tipo.nota);
        std::vector<std::string> entradas;
        for (std::size_t i = 0; i < arquivos; ++i) {
            entradas.push_back((entrada / ("nota" + std::to_string(i) + ".xml")).string());
            teste::escrever_arquivo(entradas.back(), xml);
        }
        for (const unsigned threads : {1U, todas})
            _relatar(tipo.nome, arquivos, threads, _medir(entradas, raiz / "saida", threads));
        // Only a window of PDFs is held at a time: the whole batch should peak no higher than a tenth of it.
        const std::vector<std::string> decimo(entradas.begin(), entradas.begin() + static_cast<long>(arquivos / 10));
        _relatar(tipo.nome, decimo.size(), todas, _medir(decimo, raiz / "saida", todas));
        fs::remove_all(entrada);
    }
    fs::remove_all(raiz);
}
