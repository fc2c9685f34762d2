// The converter when the system fails under it: an output folder that turns read-only
// halfway through a batch, a full disk, an input deleted after it was selected, inputs that
// are pipes, devices or far too large, a writer killed in the middle of a PDF, a batch of
// large files. The batch goes on, every failure is its own ERRO row, no PDF written before
// is damaged, and a final name only ever holds a complete PDF.
// The read-only folder, the full disk, the killed writer and the memory of a batch are made
// with POSIX facilities (permissions or chattr, tmpfs, fork with a file size limit, /proc):
// on Windows the other cases run.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "processor.hpp"
#include "processor_interno.hpp"
#ifndef _WIN32
#include "support/disco_pequeno.hpp"
#endif
#include "support/entradas_especiais.hpp"
#include "support/fixtures.hpp"
#include "support/leitura_pdf.hpp"
#include "support/pasta_temporaria.hpp"

namespace fs = std::filesystem;
using namespace talvora;
using namespace talvora::teste;

namespace {

// `n` receipts nota1.xml ... in `pasta`, each with its own shop name.
std::vector<std::string> notas_em(const fs::path& pasta, int n) {
    std::vector<std::string> caminhos;
    for (int i = 1; i <= n; ++i) {
        NotaFixture nota;
        nota.emit_nome = "LOJA " + std::to_string(i);
        const fs::path caminho = pasta / ("nota" + std::to_string(i) + ".xml");
        escrever_arquivo(caminho, gerar_xml(nota));
        caminhos.push_back(caminho.string());
    }
    return caminhos;
}

std::vector<std::string> nomes_em(const fs::path& pasta) {
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

bool temporario(const std::string& nome) { return nome.starts_with(".talvora-") && nome.ends_with(".tmp"); }

// Every OK row's PDF is whole and exactly as it was when reported; every ERRO row has a
// message and no PDF; the folder holds the OK rows' PDFs and nothing else, apart from
// temporary files when `temporarios_presos` (a folder that no longer lets them be removed).
void conferir_lote(const std::vector<ResultadoItem>& resultados, const std::vector<std::string>& entradas,
                   const std::map<std::string, std::string>& pdfs_ao_reportar, const fs::path& saida,
                   bool temporarios_presos = false) {
    ASSERT_EQ(resultados.size(), entradas.size());
    std::vector<std::string> esperados;
    for (std::size_t i = 0; i < resultados.size(); ++i) {
        const ResultadoItem& r = resultados[i];
        SCOPED_TRACE(r.caminho);
        EXPECT_EQ(r.caminho, entradas[i]);
        if (!r.ok) {
            EXPECT_FALSE(r.pdf_path.has_value());
            EXPECT_FALSE(r.mensagem.empty());
            EXPECT_NE(r.falha, TipoFalha::nenhuma);
            continue;
        }
        EXPECT_EQ(r.falha, TipoFalha::nenhuma);
        ASSERT_TRUE(r.pdf_path.has_value());
        esperados.push_back(fs::path(*r.pdf_path).filename().string());
        std::string relatorio;
        EXPECT_TRUE(qpdf_ok(*r.pdf_path, &relatorio)) << relatorio;
        const auto ao_reportar = pdfs_ao_reportar.find(*r.pdf_path);
        ASSERT_NE(ao_reportar, pdfs_ao_reportar.end());
        EXPECT_EQ(ler_arquivo(*r.pdf_path), ao_reportar->second) << "o PDF mudou depois de reportado";
    }
    std::sort(esperados.begin(), esperados.end());
    std::vector<std::string> nomes = nomes_em(saida);
    if (temporarios_presos) std::erase_if(nomes, temporario);
    EXPECT_EQ(nomes, esperados);
}

// Reads each reported PDF at once, as it is when its row arrives.
struct Registro {
    std::map<std::string, std::string> pdfs;
    void operator()(const ResultadoItem& r) {
        if (r.pdf_path) pdfs[*r.pdf_path] = ler_arquivo(*r.pdf_path);
    }
};

#ifndef _WIN32
// Makes a folder refuse new entries for as long as it lives. Permissions stop anyone but
// root; for root the folder is made immutable (chattr +i). Empty when neither works.
class SomenteLeitura {
public:
    explicit SomenteLeitura(const fs::path& pasta) : _pasta(pasta) {}
    ~SomenteLeitura() { liberar(); }
    SomenteLeitura(const SomenteLeitura&) = delete;
    SomenteLeitura& operator=(const SomenteLeitura&) = delete;

    bool aplicar() {
        if (geteuid() != 0) {
            std::error_code ec;
            fs::permissions(_pasta, fs::perms::owner_read | fs::perms::owner_exec, ec);
            _por_permissao = !ec;
            return _por_permissao;
        }
        return _marcar_imutavel(true);
    }

    void liberar() {
        if (_por_permissao) fs::permissions(_pasta, fs::perms::owner_all);
        if (_imutavel) _marcar_imutavel(false);
        _por_permissao = _imutavel = false;
    }

private:
    bool _marcar_imutavel(bool ligar) {
        const int fd = ::open(_pasta.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = ligar ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        if (ok) _imutavel = ligar;
        return ok;
    }

    fs::path _pasta;
    bool _por_permissao = false;
    bool _imutavel = false;
};

// Whether a new file can be created in `pasta` right now.
bool aceita_arquivos(const fs::path& pasta) {
    const fs::path teste = pasta / ".sonda";
    const int fd = ::open(teste.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    fs::remove(teste);
    return true;
}

TEST(FalhasNoLote, PastaDeSaidaViraSomenteLeituraNoMeio) {
    PastaTemporaria entrada, base;
    const fs::path saida = base / "saida";
    const auto caminhos = notas_em(entrada.caminho(), 5);
    fs::create_directory(saida);

    SomenteLeitura trava(saida);
    bool travada = false;
    Registro registro;
    const auto resultados = processar_lote(entradas_de(caminhos), saida.string(), [&](const ResultadoItem& r) {
        registro(r);
        if (!travada) travada = trava.aplicar() && !aceita_arquivos(saida);
    });
    trava.liberar();
    if (!travada) GTEST_SKIP() << "não foi possível tornar a pasta somente leitura aqui";

    // The render threads wrote some of the later PDFs under temporary names before the
    // folder turned read-only; it no longer lets them be named, nor removed.
    conferir_lote(resultados, caminhos, registro.pdfs, saida, true);
    ASSERT_TRUE(resultados[0].ok) << resultados[0].mensagem;
    for (std::size_t i = 1; i < resultados.size(); ++i) {
        const std::string& m = resultados[i].mensagem;
        EXPECT_FALSE(resultados[i].ok);
        EXPECT_EQ(resultados[i].falha, TipoFalha::gravacao) << m;
        const bool ao_criar = m.starts_with("Erro ao gerar PDF: não foi possível criar um arquivo na pasta '" +
                                            saida.string() + "': permissão negada (");
        const bool ao_nomear =
            m.starts_with("Erro ao gerar PDF: não foi possível gravar o arquivo '" + saida.string() + "/nota") &&
            m.find("': permissão negada (") != std::string::npos;
        EXPECT_TRUE(ao_criar || ao_nomear) << m;
    }
}

TEST(FalhasNoLote, DiscoCheio) {
    PastaTemporaria entrada, base;
    const fs::path saida = base / "saida";
    fs::create_directory(saida);
    DiscoPequeno disco(saida, "64k");
    if (!disco) GTEST_SKIP() << disco.motivo();

    const auto caminhos = notas_em(entrada.caminho(), 30);
    Registro registro;
    const auto resultados = processar_lote(entradas_de(caminhos), saida.string(), std::ref(registro));

    conferir_lote(resultados, caminhos, registro.pdfs, saida);
    const auto oks = std::count_if(resultados.begin(), resultados.end(), [](const ResultadoItem& r) { return r.ok; });
    EXPECT_GT(oks, 0) << "nenhum PDF coube no disco";
    EXPECT_LT(oks, static_cast<long>(resultados.size())) << "o disco não encheu";
    for (const ResultadoItem& r : resultados)
        if (!r.ok) {
            EXPECT_EQ(r.falha, TipoFalha::gravacao) << r.mensagem;
            EXPECT_TRUE(r.mensagem.starts_with("Erro ao gerar PDF: ")) << r.mensagem;
            EXPECT_NE(r.mensagem.find(saida.string()), std::string::npos) << r.mensagem;
        }
}

#endif

TEST(FalhasNoLote, ArquivoApagadoDepoisDeSelecionado) {
    PastaTemporaria entrada, saida;
    const auto caminhos = notas_em(entrada.caminho(), 4);
    fs::remove(caminhos[1]);

    Registro registro;
    const auto resultados = processar_lote(entradas_de(caminhos), saida.caminho().string(), std::ref(registro));
    conferir_lote(resultados, caminhos, registro.pdfs, saida.caminho());
    EXPECT_TRUE(resultados[0].ok);
    EXPECT_FALSE(resultados[1].ok);
    EXPECT_EQ(resultados[1].falha, TipoFalha::leitura);
    EXPECT_TRUE(resultados[1].mensagem.starts_with("Erro ao ler XML: ")) << resultados[1].mensagem;
    EXPECT_NE(resultados[1].mensagem.find(caminhos[1]), std::string::npos) << resultados[1].mensagem;
    EXPECT_TRUE(resultados[2].ok);
    EXPECT_TRUE(resultados[3].ok);
}

// One render thread, so nothing is read ahead: the file deleted while the batch runs is
// still to be read when it goes.
TEST(FalhasNoLote, ArquivoApagadoDuranteALote) {
    PastaTemporaria entrada, saida;
    const auto caminhos = notas_em(entrada.caminho(), 3);

    Registro registro;
    const auto resultados = processar_lote(
        entradas_de(caminhos), saida.caminho().string(),
        [&](const ResultadoItem& r) {
            registro(r);
            if (r.caminho == caminhos[0]) fs::remove(caminhos[2]);
        },
        OpcoesLote{1});
    conferir_lote(resultados, caminhos, registro.pdfs, saida.caminho());
    EXPECT_TRUE(resultados[0].ok);
    EXPECT_TRUE(resultados[1].ok);
    EXPECT_FALSE(resultados[2].ok);
    EXPECT_EQ(resultados[2].falha, TipoFalha::leitura);
    EXPECT_TRUE(resultados[2].mensagem.starts_with("Erro ao ler XML: ")) << resultados[2].mensagem;
}

// Pipes, devices and files far above any NF-e are refused at once, each with its own row;
// the batch goes on and never waits for them.
TEST(FalhasNoLote, EntradasQueNaoSaoArquivosComuns) {
    for (const unsigned threads : {1U, 4U}) {
        SCOPED_TRACE(std::to_string(threads) + " thread(s)");
        PastaTemporaria entrada, saida;
        const auto notas = notas_em(entrada.caminho(), 2);
        const EntradasEspeciais especiais(entrada.caminho());
        const std::string fifo = especiais.pipe(), zero = especiais.dispositivo();
        const fs::path grande = entrada / "grande.xml";
        { std::ofstream criar(grande); }
        fs::resize_file(grande, 200u << 20);  // sparse: no disk space needed
        const std::vector<std::string> caminhos = {notas[0], fifo, zero, grande.string(), notas[1]};

        Registro registro;
        const auto resultados =
            processar_lote(entradas_de(caminhos), saida.caminho().string(), std::ref(registro), {threads});
        conferir_lote(resultados, caminhos, registro.pdfs, saida.caminho());
        EXPECT_TRUE(resultados[0].ok);
        EXPECT_EQ(resultados[1].mensagem,
                  "Erro ao ler XML: não foi possível ler '" + fifo + "': " + EntradasEspeciais::PIPE_NAO_E_ARQUIVO);
        EXPECT_EQ(resultados[2].mensagem,
                  "Erro ao ler XML: não foi possível ler '" + zero + "': é um dispositivo, não um arquivo comum");
        EXPECT_EQ(resultados[3].mensagem, "Erro ao ler XML: não foi possível ler '" + grande.string() +
                                              "': o arquivo tem 200,0 MB, mais que o limite de 16,0 MB");
        for (std::size_t i = 1; i <= 3; ++i) EXPECT_EQ(resultados[i].falha, TipoFalha::leitura) << i;
        EXPECT_TRUE(resultados[4].ok);
    }
}

#ifndef _WIN32
// ---- A writer killed in the middle of a PDF ----

// A child process converts the inputs with a file size limit that the large document's PDF
// crosses: the system kills it (SIGXFSZ) in the middle of writing that PDF. Whatever it had
// named by then is complete; the PDF it was writing has no final name.
TEST(EscritorMorto, NomeFinalSoComPdfCompleto) {
    PastaTemporaria entrada;
    std::vector<std::string> caminhos = notas_em(entrada.caminho(), 3);
    const fs::path grande = entrada / "grande.xml";
    escrever_arquivo(grande, gerar_xml(nfe_com_itens(300)));
    caminhos.push_back(grande.string());
    for (const char* depois : {"depois1.xml", "depois2.xml"}) {
        escrever_arquivo(entrada / depois, gerar_xml(NotaFixture{}));
        caminhos.push_back((entrada / depois).string());
    }
    const std::size_t pequeno = _converter(caminhos[0]).pdf.size(), grande_pdf = _converter(grande.string()).pdf.size();
    ASSERT_LT(2 * pequeno, grande_pdf);
    const rlim_t limite = (pequeno + grande_pdf) / 2;

    for (const unsigned threads : {1U, 4U}) {
        SCOPED_TRACE(std::to_string(threads) + " thread(s)");
        PastaTemporaria saida;
        std::fflush(nullptr);
        const pid_t filho = fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit r{limite, limite};
            setrlimit(RLIMIT_FSIZE, &r);
            processar_lote(entradas_de(caminhos), saida.caminho().string(), {}, {threads});
            _exit(0);
        }
        int estado = 0;
        ASSERT_EQ(waitpid(filho, &estado, 0), filho);
        ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGXFSZ) << "o filho não morreu ao gravar: " << estado;

        int completos = 0;
        for (const std::string& nome : nomes_em(saida.caminho())) {
            SCOPED_TRACE(nome);
            if (temporario(nome)) continue;  // what the dead process was writing
            EXPECT_TRUE(nome.ends_with(".pdf"));
            EXPECT_NE(nome, "grande.pdf");
            std::string relatorio;
            EXPECT_TRUE(qpdf_ok(saida / nome, &relatorio)) << relatorio;
            ++completos;
        }
        if (threads == 1) {
            EXPECT_EQ(completos, 3);
        }
    }
}

// ---- Memory of a batch of large files ----

// The peak resident memory, above what it was at the start, of a batch run in a child process.
long pico_do_lote_kib(const std::vector<std::string>& caminhos, unsigned threads, std::uint64_t bytes_em_voo) {
    const auto ler_status = [](const char* campo) {
        long kib = -1;
        if (FILE* f = std::fopen("/proc/self/status", "r")) {
            char linha[256];
            while (std::fgets(linha, sizeof linha, f))
                if (std::strncmp(linha, campo, std::strlen(campo)) == 0) kib = std::atol(linha + std::strlen(campo));
            std::fclose(f);
        }
        return kib;
    };
    PastaTemporaria saida;
    int canal[2];
    if (pipe(canal) != 0) return -1;
    std::fflush(nullptr);
    const pid_t filho = fork();
    if (filho == 0) {
        close(canal[0]);
        // The peak starts again from what the child holds now.
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const long antes = ler_status("VmRSS:");
        _processar_lote(entradas_de(caminhos), saida.caminho().string(), {}, {threads}, bytes_em_voo);
        const long pico = ler_status("VmHWM:") - antes;
        (void)!write(canal[1], &pico, sizeof pico);
        _exit(0);
    }
    close(canal[1]);
    long pico = -1;
    if (read(canal[0], &pico, sizeof pico) != static_cast<ssize_t>(sizeof pico)) pico = -1;
    close(canal[0]);
    waitpid(filho, nullptr, 0);
    return pico;
}

// Large inputs whose parsed trees take many times their size: with the bound on bytes in
// flight, eight threads hold about what one does; without it, all of them at once.
TEST(MemoriaDoLote, BytesEmVooLimitados) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer guarda a memória liberada em quarentena: o pico não mede nada aqui";
#endif
    PastaTemporaria entrada;
    std::string xml = "<raiz>";
    for (int i = 0; i < 250'000; ++i) xml += "<a/>";
    xml += "</raiz>";
    std::vector<std::string> caminhos;
    for (int i = 0; i < 8; ++i) {
        const fs::path caminho = entrada / ("grande" + std::to_string(i) + ".xml");
        escrever_arquivo(caminho, xml);
        caminhos.push_back(caminho.string());
    }
    const long um = pico_do_lote_kib({caminhos[0]}, 1, BYTES_EM_VOO);
    const long limitado = pico_do_lote_kib(caminhos, 8, xml.size());
    const long sem_limite = pico_do_lote_kib(caminhos, 8, UINT64_MAX);
    ASSERT_GT(um, 0);
    RecordProperty("pico_kib",
                   std::to_string(um) + " / " + std::to_string(limitado) + " / " + std::to_string(sem_limite));
    EXPECT_LT(limitado, 2 * um) << "um arquivo: " << um << " KiB; oito com o limite: " << limitado << " KiB";
    EXPECT_GT(sem_limite, 3 * um) << "o teste não mostra a falta do limite: " << sem_limite << " KiB";
}

#endif

}  // namespace
