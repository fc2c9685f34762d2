#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "erro.hpp"
#include "plataforma.hpp"
#include "support/ambiente.hpp"
#include "support/cups_particular.hpp"
#include "support/pasta_temporaria.hpp"

using namespace talvora;
using namespace talvora::teste;
namespace fs = std::filesystem;

namespace {

// Polls until `pronto` holds, for at most ten seconds: the opener runs on its own.
template <class F>
bool esperar(F pronto) {
    for (int i = 0; i < 1000; ++i) {
        if (pronto()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pronto();
}

// Children of this process that have exited but were not reaped.
int zumbis_filhos() {
    const std::string meu_pid = std::to_string(getpid());
    int n = 0;
    std::error_code erro;
    for (const auto& e : fs::directory_iterator("/proc", erro)) {
        std::string stat;
        try {
            stat = ler_arquivo(e.path() / "stat");
        } catch (const std::exception&) {
            continue;
        }
        // "pid (comm) S ppid ...": the name may hold spaces, so read after the last ')'.
        const std::size_t fim = stat.rfind(')');
        if (fim == std::string::npos || fim + 4 > stat.size()) continue;
        const char estado = stat[fim + 2];
        const std::size_t ini_ppid = fim + 4;
        const std::string ppid = stat.substr(ini_ppid, stat.find(' ', ini_ppid) - ini_ppid);
        if (ppid == meu_pid && estado == 'Z') ++n;
    }
    return n;
}

// A stand-in `xdg-open`, first on PATH, that writes its arguments (NUL-terminated) to
// a file, so the test sees exactly what the opener was given, and ends with `codigo`.
class XdgOpenFalso {
public:
    explicit XdgOpenFalso(int codigo = 0) {
        fs::create_directory(_pasta / "bin");
        const fs::path script = _pasta / "bin" / "xdg-open";
        escrever_arquivo(script, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + (_pasta / "argv.tmp").string() + "' && mv '" +
                                     (_pasta / "argv.tmp").string() + "' '" + saida().string() + "'\nexit " +
                                     std::to_string(codigo) + "\n");
        fs::permissions(script, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        _path.emplace("PATH", (_pasta / "bin").string() + ":" + (path ? path : ""));
    }

    fs::path saida() const { return _pasta / "argv"; }

    // The arguments of the next run, once it has happened.
    std::optional<std::vector<std::string>> argumentos() {
        if (!esperar([&] { return fs::exists(saida()); })) return std::nullopt;
        const std::string bruto = ler_arquivo(saida());
        fs::remove(saida());
        std::vector<std::string> args;
        for (std::size_t ini = 0, fim; (fim = bruto.find('\0', ini)) != std::string::npos; ini = fim + 1)
            args.push_back(bruto.substr(ini, fim - ini));
        return args;
    }

private:
    PastaTemporaria _pasta;
    std::optional<VariavelTemporaria> _path;
};

// Runs the test's body in `pasta` and comes back.
class PastaAtual {
public:
    explicit PastaAtual(const fs::path& pasta) : _anterior(fs::current_path()) { fs::current_path(pasta); }
    ~PastaAtual() { fs::current_path(_anterior); }

private:
    fs::path _anterior;
};

}  // namespace

TEST(AbrirComSistema, ArgumentoExatoSemShell) {
    XdgOpenFalso xdg;
    PastaTemporaria arquivos;
    const std::vector<std::string> nomes = {
        "simples.pdf",
        "com espaço e acentuação.pdf",
        "aspas \"duplas\" e 'simples'.pdf",
        "cifrão $HOME e $(date).pdf",
        "ponto;e;vírgula; rm -rf x.pdf",
        "crase `id` & fundo | barra.pdf",
        "linha\nnova.pdf",
        "-comeca-com-hifen.pdf",
    };
    for (const std::string& nome : nomes) {
        SCOPED_TRACE(nome);
        const fs::path arquivo = arquivos / nome;
        escrever_arquivo(arquivo, "x");
        ASSERT_TRUE(plataforma::abrir_com_sistema(arquivo.string()));
        EXPECT_EQ(xdg.argumentos(), std::vector<std::string>{arquivo.string()});
    }
    // A folder opens the same way.
    ASSERT_TRUE(plataforma::abrir_com_sistema(arquivos.caminho().string()));
    EXPECT_EQ(xdg.argumentos(), std::vector<std::string>{arquivos.caminho().string()});
}

TEST(AbrirComSistema, NomeRelativoComHifenNaoViraOpcao) {
    XdgOpenFalso xdg;
    PastaTemporaria arquivos;
    PastaAtual aqui(arquivos.caminho());
    for (const std::string nome : {"-arquivo.pdf", "--help", "--version.pdf"}) {
        SCOPED_TRACE(nome);
        escrever_arquivo(arquivos / nome, "x");
        ASSERT_TRUE(plataforma::abrir_com_sistema(nome));
        const std::optional<std::vector<std::string>> args = xdg.argumentos();
        ASSERT_TRUE(args);
        ASSERT_EQ(args->size(), 1u);
        EXPECT_NE((*args)[0].front(), '-');
        EXPECT_TRUE(fs::equivalent((*args)[0], arquivos / nome));
    }
}

TEST(AbrirComSistema, NaoDeixaZumbi) {
    XdgOpenFalso xdg;
    PastaTemporaria arquivos;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(plataforma::abrir_com_sistema(arquivos.caminho().string()));
        ASSERT_TRUE(xdg.argumentos());
    }
    EXPECT_TRUE(esperar([] { return zumbis_filhos() == 0; })) << zumbis_filhos() << " processo(s) zumbi";
}

TEST(AbrirComSistema, SemXdgOpenRetornaFalsoEDizPorque) {
    PastaTemporaria vazia;
    VariavelTemporaria path("PATH", vazia.caminho().string());
    std::vector<std::string> motivos;
    EXPECT_FALSE(plataforma::abrir_com_sistema(vazia.caminho().string(),
                                               [&](const std::string& motivo) { motivos.push_back(motivo); }));
    EXPECT_EQ(motivos, std::vector<std::string>{"o programa xdg-open não está instalado (pacote xdg-utils)"});
}

// xdg-open starts, then reports that it could not open: the reason comes later, from the
// thread that waited for it; a success reports nothing.
TEST(AbrirComSistema, FalhaDoXdgOpenChegaComOMotivo) {
    const struct {
        int codigo;
        std::optional<std::string> motivo;
    } casos[] = {
        {0, std::nullopt},
        {2, "o arquivo ou a pasta não existe"},
        {3,
         "nenhum programa para abri-lo foi encontrado no sistema (gerenciador de arquivos, leitor de PDF ou "
         "navegador)"},
        {4, "o programa associado não conseguiu abri-lo"},
        {9, "o xdg-open terminou com o código 9"},
    };
    PastaTemporaria arquivos;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.codigo);
        XdgOpenFalso xdg(caso.codigo);
        struct Relato {
            std::mutex trava;
            std::optional<std::string> motivo;
        };
        auto relato = std::make_shared<Relato>();
        ASSERT_TRUE(plataforma::abrir_com_sistema(arquivos.caminho().string(), [relato](const std::string& motivo) {
            std::lock_guard trava(relato->trava);
            relato->motivo = motivo;
        }));
        ASSERT_TRUE(xdg.argumentos());
        const auto lido = [&] {
            std::lock_guard trava(relato->trava);
            return relato->motivo;
        };
        if (caso.motivo)
            EXPECT_TRUE(esperar([&] { return lido().has_value(); }));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(lido(), caso.motivo);
    }
}

TEST(Impressora, SemServidorNaoHaPadraoENadaEImpresso) {
    CupsInalcancavel sem_cups;
    PastaTemporaria pasta;
    escrever_arquivo(pasta / "a.pdf", "x");
    EXPECT_EQ(plataforma::impressora_padrao(), std::nullopt);
    try {
        plataforma::imprimir_com_sistema((pasta / "a.pdf").string());
        FAIL() << "imprimiu";
    } catch (const Erro& e) {
        EXPECT_STREQ(e.what(), plataforma::SEM_IMPRESSORA_PADRAO);
    }
}

class ImpressoraCups : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto motivo = CupsParticular::motivo_para_pular()) GTEST_SKIP() << *motivo;
    }
};

TEST_F(ImpressoraCups, ServidorSemImpressoraPadrao) {
    CupsParticular cups(false);
    EXPECT_EQ(plataforma::impressora_padrao(), std::nullopt);
}

TEST_F(ImpressoraCups, UmTrabalhoNaImpressoraPadraoComOArquivoInteiro) {
    CupsParticular cups;
    EXPECT_EQ(plataforma::impressora_padrao(), "teste");
    PastaTemporaria pasta;
    const std::string conteudo = "%PDF-1.4\n" + std::string(100000, 'x') + "\n%%EOF\n";
    escrever_arquivo(pasta / "a.pdf", conteudo);
    plataforma::imprimir_com_sistema((pasta / "a.pdf").string());
    // CUPS has the whole file once the call returns: it may go at once.
    fs::remove(pasta / "a.pdf");
    ASSERT_TRUE(cups.esperar_trabalhos(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(cups.trabalhos().size(), 1u);
    EXPECT_EQ(ler_arquivo(cups.trabalhos()[0]), conteudo);
}

TEST(CriarTemporarioExclusivo, NovoVazioNaPastaTemporaria) {
    PastaTemporaria tmp;
    VariavelTemporaria tmpdir("TMPDIR", tmp.caminho().string());
    std::set<std::string> criados;
    for (int i = 0; i < 50; ++i) {
        const fs::path p = plataforma::criar_temporario_exclusivo(".pdf");
        EXPECT_EQ(p.parent_path(), tmp.caminho());
        EXPECT_EQ(p.extension(), ".pdf");
        EXPECT_TRUE(fs::is_regular_file(p));
        EXPECT_EQ(fs::file_size(p), 0u);
        criados.insert(p.string());
    }
    EXPECT_EQ(criados.size(), 50u);
    std::size_t na_pasta = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.caminho())) ++na_pasta;
    EXPECT_EQ(na_pasta, 50u);
}

TEST(CriarTemporarioExclusivo, PastaInexistenteFalha) {
    PastaTemporaria tmp;
    VariavelTemporaria tmpdir("TMPDIR", (tmp / "não existe").string());
    EXPECT_THROW(plataforma::criar_temporario_exclusivo(".pdf"), std::system_error);
}

TEST(CriarExclusivoEm, NomeEPermissoes) {
    PastaTemporaria pasta;
    const mode_t anterior = umask(022);
    const fs::path p = plataforma::criar_exclusivo_em(pasta.caminho().string(), ".saida.pdf.", ".tmp");
    umask(anterior);
    EXPECT_EQ(p.parent_path(), pasta.caminho());
    const std::string nome = p.filename().string();
    EXPECT_EQ(nome.rfind(".saida.pdf.", 0), 0u) << nome;
    EXPECT_TRUE(nome.ends_with(".tmp")) << nome;
    EXPECT_GT(nome.size(), std::string_view(".saida.pdf..tmp").size());
    EXPECT_EQ(fs::file_size(p), 0u);
    // Like any new file, not the owner-only mode of a private temporary.
    EXPECT_EQ(fs::status(p).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    EXPECT_NE(plataforma::criar_exclusivo_em(pasta.caminho().string(), ".saida.pdf.", ".tmp"), p.string());
    EXPECT_THROW(plataforma::criar_exclusivo_em((pasta / "não existe").string(), "x", ".tmp"), std::system_error);
}

TEST(PastaDoPrograma, ContemEsteExecutavel) {
    const fs::path pasta = plataforma::pasta_do_programa();
    ASSERT_FALSE(pasta.empty());
    EXPECT_TRUE(pasta.is_absolute());
    EXPECT_TRUE(fs::is_regular_file(pasta / "test_plataforma"));
}
