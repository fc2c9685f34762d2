// The converter when the system fails under it: an output folder that turns read-only
// halfway through a batch, a full disk, an input deleted after it was selected. The batch
// goes on, every failure is its own ERRO row, and no PDF written before is damaged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "processor.hpp"
#include "processor_interno.hpp"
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
            continue;
        }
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
    const auto resultados = processar_lote(caminhos, saida.string(), [&](const ResultadoItem& r) {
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
        const bool ao_criar = m.starts_with("Erro ao gerar PDF: não foi possível criar um arquivo na pasta '" +
                                            saida.string() + "': permissão negada (");
        const bool ao_nomear =
            m.starts_with("Erro ao gerar PDF: não foi possível gravar o arquivo '" + saida.string() + "/nota") &&
            m.find("': permissão negada (") != std::string::npos;
        EXPECT_TRUE(ao_criar || ao_nomear) << m;
    }
}

// A tmpfs of a few pages mounted over a folder, unmounted at the end. Needs root (and the
// right to mount); empty otherwise.
class DiscoPequeno {
public:
    DiscoPequeno(const fs::path& pasta, const std::string& tamanho) : _pasta(pasta) {
        if (geteuid() == 0)
            _montado = ::mount("tmpfs", pasta.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + tamanho).c_str()) == 0;
    }
    ~DiscoPequeno() {
        if (_montado) ::umount2(_pasta.c_str(), MNT_DETACH);
    }
    DiscoPequeno(const DiscoPequeno&) = delete;
    DiscoPequeno& operator=(const DiscoPequeno&) = delete;
    explicit operator bool() const { return _montado; }

private:
    fs::path _pasta;
    bool _montado = false;
};

TEST(FalhasNoLote, DiscoCheio) {
    PastaTemporaria entrada, base;
    const fs::path saida = base / "saida";
    fs::create_directory(saida);
    DiscoPequeno disco(saida, "64k");
    if (!disco) GTEST_SKIP() << "montar um tmpfs exige root e permissão: " << std::strerror(errno);

    const auto caminhos = notas_em(entrada.caminho(), 30);
    Registro registro;
    const auto resultados = processar_lote(caminhos, saida.string(), std::ref(registro));

    conferir_lote(resultados, caminhos, registro.pdfs, saida);
    const auto oks = std::count_if(resultados.begin(), resultados.end(), [](const ResultadoItem& r) { return r.ok; });
    EXPECT_GT(oks, 0) << "nenhum PDF coube no disco";
    EXPECT_LT(oks, static_cast<long>(resultados.size())) << "o disco não encheu";
    for (const ResultadoItem& r : resultados)
        if (!r.ok) {
            EXPECT_TRUE(r.mensagem.starts_with("Erro ao gerar PDF: ")) << r.mensagem;
            EXPECT_NE(r.mensagem.find(saida.string()), std::string::npos) << r.mensagem;
        }
}

TEST(FalhasNoLote, ArquivoApagadoDepoisDeSelecionado) {
    PastaTemporaria entrada, saida;
    const auto caminhos = notas_em(entrada.caminho(), 4);
    fs::remove(caminhos[1]);

    Registro registro;
    const auto resultados = processar_lote(caminhos, saida.caminho().string(), std::ref(registro));
    conferir_lote(resultados, caminhos, registro.pdfs, saida.caminho());
    EXPECT_TRUE(resultados[0].ok);
    EXPECT_FALSE(resultados[1].ok);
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
        caminhos, saida.caminho().string(),
        [&](const ResultadoItem& r) {
            registro(r);
            if (r.caminho == caminhos[0]) fs::remove(caminhos[2]);
        },
        OpcoesLote{1});
    conferir_lote(resultados, caminhos, registro.pdfs, saida.caminho());
    EXPECT_TRUE(resultados[0].ok);
    EXPECT_TRUE(resultados[1].ok);
    EXPECT_FALSE(resultados[2].ok);
    EXPECT_TRUE(resultados[2].mensagem.starts_with("Erro ao ler XML: ")) << resultados[2].mensagem;
}

}  // namespace
