// What the command line costs over the engine: the same 10,000 inputs, spread over 100
// folders, converted by processar_lote in this process (the list already in hand) and by
// talvora-cli started on the top folder (its start, the folder search, the writing of the
// results, its exit), each with the same render threads; files per second, and CPU time
// per file of the whole process. Two batches: a generated NFC-e of
// 3 items (the cheapest document, where fixed costs weigh most) and the real-world corpus
// (each of its files under 100 names; a few of them are not invoices and fail).
//
//   bench_cli [--rapido] [threads=4]     --rapido: 2,000 inputs, one round (else 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "busca_xml.hpp"
#include "processor.hpp"
#include "relatorio.hpp"
#include "support/corpus.hpp"
#include "support/fixtures.hpp"
#include "support/pasta_temporaria.hpp"
#include "support/processos.hpp"

namespace fs = std::filesystem;
using namespace talvora;

namespace {

constexpr int PASTAS = 100;
// "a few percent" of the engine's work, for program start, search and output together.
constexpr double ALVO_CUSTO_EXTRA = 0.03;

double _mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double _cpu(int quem) {
    rusage uso{};
    getrusage(quem, &uso);
    const auto s = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return s(uso.ru_utime) + s(uso.ru_stime);
}

// Wall-clock and CPU seconds of `f`: of this process, or of the children it waited for.
struct Medida {
    double relogio = 0, cpu = 0;
};
Medida _medir(const std::function<void()>& f, bool em_filho) {
    const int quem = em_filho ? RUSAGE_CHILDREN : RUSAGE_SELF;
    const double cpu = _cpu(quem);
    const auto inicio = std::chrono::steady_clock::now();
    f();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count(), _cpu(quem) - cpu};
}

// `n` inputs under `raiz`/000 ... /099, hard links to the `modelos` in turn, each under a
// name of its own (so that no output name is numbered).
void _gerar_lote(const fs::path& raiz, const std::vector<fs::path>& modelos, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const fs::path& modelo = modelos[i % modelos.size()];
        char pasta[8];
        std::snprintf(pasta, sizeof pasta, "%03zu", i % PASTAS);
        const fs::path destino = raiz / pasta / (std::to_string(i) + "-" + modelo.filename().string());
        fs::create_directories(destino.parent_path());
        std::error_code ec;
        fs::create_hard_link(modelo, destino, ec);
        if (ec) fs::copy_file(modelo, destino);
    }
}

struct Variante {
    const char* nome;
    std::function<void(const fs::path& entrada, const fs::path& saida)> rodar;
    bool em_filho;
    std::vector<double> relogio, cpu;
};

// Prints one row per way of running; returns the engine's wall-clock seconds.
double _tabela(const char* lote, const fs::path& entrada, std::size_t n, unsigned threads, int rodadas) {
    const fs::path saida = entrada.parent_path() / "saida";
    const std::string t = std::to_string(threads);
    const std::vector<std::string> caminhos = buscar_xmls(entrada.string());
    Variante variantes[] = {
        {"motor (processar_lote)",
         [&](const fs::path&, const fs::path& s) {
             processar_lote(entradas_de(caminhos), s.string(), {}, OpcoesLote{threads});
         },
         false,
         {},
         {}},
        {"talvora-cli",
         [&](const fs::path& e, const fs::path& s) {
             teste::rodar({TALVORA_CLI, "-j", t, "-o", s.string(), e.string()});
         },
         true,
         {},
         {}},
        {"talvora-cli --json",
         [&](const fs::path& e, const fs::path& s) {
             teste::rodar({TALVORA_CLI, "--json", "-j", t, "-o", s.string(), e.string()});
         },
         true,
         {},
         {}},
    };
    // Rounds alternate, so that a busier moment of the machine falls on all alike.
    for (int r = 0; r < rodadas; ++r)
        for (Variante& v : variantes) {
            const Medida m = _medir([&] { v.rodar(entrada, saida); }, v.em_filho);
            v.relogio.push_back(m.relogio);
            v.cpu.push_back(m.cpu);
            fs::remove_all(saida);
        }
    const double motor_relogio = _mediana(variantes[0].relogio), motor_cpu = _mediana(variantes[0].cpu);
    for (const Variante& v : variantes) {
        const double relogio = _mediana(v.relogio), cpu = _mediana(v.cpu);
        std::printf("| %s | %s | %.0f | %+.1f %% | %.3f | %+.1f %% |\n", lote, v.nome, static_cast<double>(n) / relogio,
                    (relogio / motor_relogio - 1) * 100, cpu * 1000 / static_cast<double>(n),
                    (cpu / motor_cpu - 1) * 100);
        std::fflush(stdout);
    }
    return motor_relogio;
}

// What the program does besides converting, each part timed alone: its start and exit,
// the folder search, and one JSON line written (and flushed) per file.
struct CustosFixos {
    double inicio = 0, busca = 0, json = 0;
};
CustosFixos _custos_fixos(const fs::path& entrada, int rodadas) {
    std::vector<double> inicio, busca, json;
    for (int i = 0; i < 21; ++i)
        inicio.push_back(_medir([] { teste::rodar({TALVORA_CLI, "--versao"}); }, true).relogio);
    std::vector<ResultadoItem> resultados;
    for (const std::string& c : buscar_xmls(entrada.string()))
        resultados.push_back({c, true, "DANFCE gerado", c.substr(0, c.size() - 4) + ".pdf"});
    std::ofstream nada("/dev/null");
    for (int r = 0; r < std::max(rodadas, 5); ++r) {
        busca.push_back(_medir([&] { (void)buscar_xmls(entrada.string()); }, false).relogio);
        json.push_back(_medir(
                           [&] {
                               for (const auto& res : resultados) nada << linha_json(res) << '\n' << std::flush;
                           },
                           false)
                           .relogio);
    }
    return {_mediana(inicio), _mediana(busca), _mediana(json)};
}

}  // namespace

int main(int argc, char** argv) {
    const bool rapido = argc > 1 && std::strcmp(argv[1], "--rapido") == 0;
    const unsigned threads = argc > 1 + rapido ? static_cast<unsigned>(std::atoi(argv[1 + rapido])) : 4;
    const std::size_t n = rapido ? 2000 : 10000;
    const int rodadas = rapido ? 1 : 3;
    teste::PastaTemporaria raiz;

    teste::NotaFixture nfce;
    nfce.itens.push_back(
        teste::ItemFixture{"003", "TERCEIRO PRODUTO", "61091000", "5102", "UN", "3.0000", "1.50", "4.50", "", false});
    nfce.v_prod = nfce.v_nf = "24.50";
    teste::escrever_arquivo(raiz / "nfce.xml", teste::gerar_xml(nfce));
    const std::pair<const char*, std::vector<fs::path>> lotes[] = {
        {"NFC-e 3 itens", {raiz / "nfce.xml"}},
        {"corpus", teste::arquivos_corpus()},
    };

    std::printf("\n## talvora-cli e o motor (%zu arquivos em %d pastas, %u threads; mediana de %d rodadas)\n\n", n,
                PASTAS, threads, rodadas);
    std::printf("| lote | programa | arquivos/s | tempo a mais | CPU por arquivo (ms) | CPU a mais |\n");
    std::printf("|---|---|---:|---:|---:|---:|\n");
    const fs::path entrada = raiz / "entrada";
    double motor_nfce = 0;
    CustosFixos fixos;
    for (const auto& [nome, modelos] : lotes) {
        _gerar_lote(entrada, modelos, n);
        const double motor = _tabela(nome, entrada, n, threads, rodadas);
        if (motor_nfce == 0) {
            // Measured on the cheapest batch, where they weigh most.
            motor_nfce = motor;
            fixos = _custos_fixos(entrada, rodadas);
        }
        fs::remove_all(entrada);
    }
    std::printf(
        "\nmotor = processar_lote neste processo, com a lista já em mãos; talvora-cli = o programa iniciado na pasta "
        "de cima: início, busca, uma linha por erro (ou uma linha JSON por arquivo), resumo e fim. CPU = tempo de "
        "CPU do processo inteiro, todas as threads. Numa máquina ocupada por outros programas as duas medidas "
        "variam mais do que a diferença procurada; o alvo é julgado pelas partes abaixo, cada uma medida sozinha: "
        "o que o programa faz além de converter. A busca e o início vêm antes da primeira conversão; as linhas JSON "
        "são escritas enquanto as threads desenham os arquivos seguintes.\n");

    const double soma = fixos.inicio + fixos.busca + fixos.json;
    std::printf(
        "\n| lote | início e fim (--versao) | busca das %d pastas | %zu linhas JSON | soma | do tempo do motor | alvo "
        "| "
        "|\n",
        PASTAS, n);
    std::printf("|---|---:|---:|---:|---:|---:|---:|---|\n");
    std::printf("| %s | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.2f %% | ≤ %.0f %% | %s |\n", lotes[0].first,
                fixos.inicio * 1000, fixos.busca * 1000, fixos.json * 1000, soma * 1000, soma / motor_nfce * 100,
                ALVO_CUSTO_EXTRA * 100,
                rapido                                  ? "(o alvo vale para 10.000)"
                : soma / motor_nfce <= ALVO_CUSTO_EXTRA ? "ok"
                                                        : "NÃO");
    return 0;
}
