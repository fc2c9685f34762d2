// What writing the batch's PDFs costs, per file, as Markdown tables:
//   1. one receipt's PDF written directly under its final name (exclusive create, write,
//      close), against a temporary file moved to its final name without replacing anything
//      (what the converter does), and against the same forced to the disk first;
//   2. naming N outputs of one base name: the converter's naming, which remembers the next
//      number, against counting from 1 again for every file.
//
//   bench_gravacao [--rapido]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "arquivo_novo.hpp"
#include "processor_interno.hpp"
#include "support/fixtures.hpp"
#include "support/pasta_temporaria.hpp"

namespace fs = std::filesystem;
using namespace talvora;

namespace {

double _mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Microseconds per file of `gravar(pasta, i)` over `n` files in a fresh folder, median of
// `rodadas` rounds.
double _us_por_arquivo(const fs::path& raiz, int n, int rodadas,
                       const std::function<void(const fs::path&, int)>& gravar) {
    std::vector<double> tempos;
    for (int r = 0; r < rodadas; ++r) {
        const fs::path pasta = raiz / ("rodada" + std::to_string(r));
        fs::create_directories(pasta);
        const auto inicio = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) gravar(pasta, i);
        const std::chrono::duration<double, std::micro> decorrido = std::chrono::steady_clock::now() - inicio;
        tempos.push_back(decorrido.count() / n);
        fs::remove_all(pasta);
    }
    return _mediana(tempos);
}

std::string _nome(int i) { return "nota" + std::to_string(i) + ".pdf"; }

void _direto(const fs::path& pasta, int i, const std::string& pdf) {
    const int fd = open((pasta / _nome(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, pdf.data(), pdf.size()) != static_cast<ssize_t>(pdf.size()) || close(fd) != 0)
        std::fprintf(stderr, "falhou: %s\n", std::strerror(errno));
}

void _temporario(const fs::path& pasta, int i, const std::string& pdf, bool no_disco) {
    plataforma::ArquivoNovo novo(pasta.string());
    novo.escrever(pdf);
    novo.concluir(no_disco);
    if (!novo.nomear((pasta / _nome(i)).string())) std::fprintf(stderr, "nome tomado\n");
}

// The naming the converter used before: count from 1 for every file, then create.
void _contando_de_um(const fs::path& pasta, const std::string& pdf) {
    for (unsigned long long n = 1;; ++n) {
        const fs::path candidato = pasta / _nome_candidato("nota", n, 255).nome;
        struct stat estado {};
        if (lstat(candidato.c_str(), &estado) == 0) continue;
        const int fd = open(candidato.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            (void)!write(fd, pdf.data(), pdf.size());
            close(fd);
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool rapido = argc > 1 && std::strcmp(argv[1], "--rapido") == 0;
    const fs::path raiz =
        fs::temp_directory_path() /
        ("talvora-bench-gravacao-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count()));
    const fs::path xml = raiz / "nota.xml";
    fs::create_directories(raiz);
    teste::escrever_arquivo(xml, teste::gerar_xml(teste::NotaFixture{}));
    const std::string pdf = _converter(xml.string()).pdf;

    std::printf("# Gravação dos PDFs do lote\n\narquivos em %s", raiz.string().c_str());
    if (FILE* carga = std::fopen("/proc/loadavg", "r")) {
        char linha[128] = {};
        if (std::fgets(linha, sizeof linha, carga)) std::printf("; carga da máquina (loadavg): %.*s", 14, linha);
        std::fclose(carga);
    }
    const int n = rapido ? 500 : 3000, rodadas = rapido ? 3 : 7;
    std::printf("\n\n## Um recibo de %zu bytes, por arquivo (mediana de %d rodadas de %d arquivos)\n\n", pdf.size(),
                rodadas, n);
    std::printf("| como | µs por arquivo | a mais que direto |\n|---|---:|---:|\n");
    const double direto = _us_por_arquivo(raiz, n, rodadas, [&](const fs::path& p, int i) { _direto(p, i, pdf); });
    const double movido =
        _us_por_arquivo(raiz, n, rodadas, [&](const fs::path& p, int i) { _temporario(p, i, pdf, false); });
    const double sincronizado = _us_por_arquivo(raiz, std::max(50, n / 20), rodadas,
                                                [&](const fs::path& p, int i) { _temporario(p, i, pdf, true); });
    std::printf("| direto com o nome final (criação exclusiva, write, close) | %.1f | |\n", direto);
    std::printf("| temporário e nome sem substituir (renameat2 RENAME_NOREPLACE) | %.1f | %+.1f |\n", movido,
                movido - direto);
    std::printf("| o mesmo, gravado no disco antes (fsync) | %.1f | %+.1f |\n", sincronizado, sincronizado - direto);
    std::fflush(stdout);

    std::printf("\n## Nomes de N saídas do mesmo nome base (segundos, mediana de 3)\n\n");
    std::printf("| N | lembrando o número (_Nomeador) | contando de 1 a cada arquivo |\n|---:|---:|---:|\n");
    for (const int quantos : rapido ? std::vector<int>{1000, 2000} : std::vector<int>{1000, 2000, 20000}) {
        std::vector<double> lembrando, contando;
        for (int r = 0; r < 3; ++r) {
            const fs::path pasta = raiz / "nomes";
            fs::create_directories(pasta);
            auto inicio = std::chrono::steady_clock::now();
            _Nomeador nomeador(pasta.string());
            for (int i = 0; i < quantos; ++i) {
                plataforma::ArquivoNovo novo(pasta.string());
                novo.escrever(pdf);
                novo.concluir(false);
                nomeador.nomear(novo, "nota");
            }
            lembrando.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
            fs::remove_all(pasta);
            if (quantos > 2000) continue;  // quadratic: the larger N would take minutes
            fs::create_directories(pasta);
            inicio = std::chrono::steady_clock::now();
            for (int i = 0; i < quantos; ++i) _contando_de_um(pasta, pdf);
            contando.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
            fs::remove_all(pasta);
        }
        if (contando.empty())
            std::printf("| %d | %.3f | (não medido) |\n", quantos, _mediana(lembrando));
        else
            std::printf("| %d | %.3f | %.3f |\n", quantos, _mediana(lembrando), _mediana(contando));
        std::fflush(stdout);
    }
    fs::remove_all(raiz);
    return 0;
}
