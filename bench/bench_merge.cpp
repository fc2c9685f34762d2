// Merging a month's worth of receipts: unir_pdfs against the qpdf command on the same
// inputs. Prints the median of a few runs of each and their ratio. The command is timed
// twice: as is (past 200 inputs it reopens a file for every read) and with
// --keep-files-open=y (every input held open, as unir_pdfs does while reading it).
//
//   bench_merge [quantidade=1000] [rodadas=5]
#include "postproc.hpp"
#include "support/pdf_minimo.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

std::string _num(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

// One 80 mm receipt page: some forty lines of text, rules, and a 29x29 grey image where
// the QR Code would be, much like the receipts the converter writes.
std::string recibo(int numero) {
    const double largura = 226.77, altura = 700;
    std::string conteudo = "BT /F1 7 Tf 9 TL 8 " + _num(altura - 20) + " Td\n";
    conteudo += "(LOJA EXEMPLO COMERCIO DE ALIMENTOS LTDA) ' (CNPJ 12.345.678/0001-95) '\n";
    for (int i = 1; i <= 30; ++i) {
        conteudo += '(';
        conteudo += std::to_string(i);
        conteudo += " PRODUTO DE TESTE NUMERO ";
        conteudo += std::to_string(numero * 31 + i);
        conteudo += "  1,000 UN x 9,99 = 9,99) '\n";
    }
    conteudo += "(VALOR TOTAL R$ 299,70) ' (NFC-e n. " + std::to_string(numero) + " Serie 1) ' ET\n";
    for (int i = 0; i < 4; ++i)
        conteudo += "8 " + _num(altura - 30 - 80.0 * i) + " m 218 " + _num(altura - 30 - 80.0 * i) + " l S\n";
    conteudo += "q 120 0 0 120 53 40 cm /Im1 Do Q\n";
    std::string imagem(29 * 29, '\0');
    for (std::size_t i = 0; i < imagem.size(); ++i)
        imagem[i] = static_cast<char>(((i * 7 + static_cast<std::size_t>(numero)) % 3) ? 0xFF : 0x00);

    const std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + _num(largura) + " " + _num(altura) +
            "] /Resources << /Font << /F1 3 0 R >> /XObject << /Im1 6 0 R >> >> /Contents 5 0 R >>",
        "<< /Length " + std::to_string(conteudo.size()) + " >>\nstream\n" + conteudo + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 29 /Height 29 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " +
            std::to_string(imagem.size()) + " >>\nstream\n" + imagem + "\nendstream",
        "<< /Title (NFC-e " + std::to_string(numero) + ") /Producer (bench) >>",
    };
    return talvora::teste::montar_pdf(objs, "1.3", "/Info 7 0 R");
}

template <class F>
double segundos(F f) {
    const auto ini = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - ini).count();
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

#ifndef _WIN32
// qpdf [opcoes] --empty --pages f1 f2 ... -- destino, run without a shell.
bool qpdf_pages(std::vector<std::string> args, const std::vector<std::string>& entradas, const std::string& destino) {
    args.insert(args.begin(), "qpdf");
    args.insert(args.end(), {"--empty", "--pages"});
    args.insert(args.end(), entradas.begin(), entradas.end());
    args.insert(args.end(), {"--", destino});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "qpdf", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int estado = 0;
    waitpid(pid, &estado, 0);
    return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}
#endif

int ler_int(const char* texto, int padrao) {
    int v = padrao;
    std::from_chars(texto, texto + std::char_traits<char>::length(texto), v);
    return v > 0 ? v : padrao;
}

}  // namespace

int main(int argc, char** argv) {
    const int quantidade = argc > 1 ? ler_int(argv[1], 1000) : 1000;
    const int rodadas = argc > 2 ? ler_int(argv[2], 5) : 5;

    const fs::path pasta = fs::temp_directory_path() / ("talvora-bench-merge-" + std::to_string(quantidade));
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    std::vector<std::string> entradas;
    std::uintmax_t bytes = 0;
    for (int i = 1; i <= quantidade; ++i) {
        const fs::path p = pasta / ("NFCe" + std::to_string(100000 + i) + ".pdf");
        const std::string pdf = recibo(i);
        std::ofstream(p, std::ios::binary) << pdf;
        bytes += pdf.size();
        entradas.push_back(p.string());
    }
    std::printf("%d recibos de uma página, %ju bytes ao todo, %d rodadas\n", quantidade, bytes, rodadas);

    std::vector<double> nosso, comando, comando_aberto;
    const std::string destino = (pasta / "unido.pdf").string();
    for (int r = 0; r < rodadas; ++r) {
        nosso.push_back(segundos([&] { talvora::unir_pdfs(entradas, destino); }));
#ifndef _WIN32
        bool ok = true, ok_aberto = true;
        comando.push_back(segundos([&] { ok = qpdf_pages({}, entradas, (pasta / "qpdf.pdf").string()); }));
        comando_aberto.push_back(segundos(
            [&] { ok_aberto = qpdf_pages({"--keep-files-open=y"}, entradas, (pasta / "qpdf.pdf").string()); }));
        if (!ok || !ok_aberto) {
            std::fprintf(stderr, "o comando qpdf falhou\n");
            return 1;
        }
#endif
    }
    std::printf("unir_pdfs:                mediana %.3f s (%ju bytes)\n", mediana(nosso), fs::file_size(destino));
    if (!comando.empty()) {
        std::printf("qpdf --empty --pages ...: mediana %.3f s (%ju bytes)\n", mediana(comando),
                    fs::file_size(pasta / "qpdf.pdf"));
        std::printf("  --keep-files-open=y:    mediana %.3f s\n", mediana(comando_aberto));
        std::printf("razão unir_pdfs / qpdf:   %.2f (com --keep-files-open=y: %.2f)\n",
                    mediana(nosso) / mediana(comando), mediana(nosso) / mediana(comando_aberto));
    }
    fs::remove_all(pasta);
    return 0;
}
