// The folder search behind "Selecionar pasta (lote)..." and the path helpers of the window.
#include "busca_xml.hpp"
#include "caminhos.hpp"
#include "plataforma.hpp"
#include "support/pasta_temporaria.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace talvora {
namespace {

namespace fs = std::filesystem;
using teste::PastaTemporaria;

// Creates every path of `arquivos` below `raiz` (a name ending in '/' is a folder).
void criar(const fs::path& raiz, const std::vector<std::string>& arquivos) {
    for (const std::string& nome : arquivos) {
        const fs::path p = raiz / caminho_de_utf8(nome);
        if (nome.ends_with('/')) {
            fs::create_directories(p);
        } else {
            fs::create_directories(p.parent_path());
            teste::escrever_arquivo(p, "<NFe/>");
        }
    }
}

// The search's answer with `raiz` taken off each path, '/' as separator.
std::vector<std::string> relativos(const fs::path& raiz, const std::vector<std::string>& achados) {
    std::vector<std::string> saida;
    for (const std::string& a : achados) {
        const std::u8string relativo = caminho_de_utf8(a).lexically_relative(raiz).generic_u8string();
        saida.emplace_back(relativo.begin(), relativo.end());
    }
    return saida;
}

struct CasoBusca {
    const char* nome;
    std::string pasta;  // the chosen folder, below the test's temporary folder
    std::vector<std::string> arvore;
    std::vector<std::string> esperados;  // relative to the chosen folder
};

void PrintTo(const CasoBusca& caso, std::ostream* saida) { *saida << caso.nome; }

class Busca : public ::testing::TestWithParam<CasoBusca> {};

TEST_P(Busca, SelecionaOsXmlsDaArvore) {
    const CasoBusca& caso = GetParam();
    PastaTemporaria tmp;
    const fs::path escolhida = tmp.caminho() / caminho_de_utf8(caso.pasta);
    fs::create_directories(escolhida);
    criar(escolhida, caso.arvore);
    const std::vector<std::string> achados = buscar_xmls(utf8_de_caminho(escolhida));
    EXPECT_EQ(relativos(escolhida, achados), caso.esperados);
    for (const std::string& a : achados) EXPECT_TRUE(a.starts_with(utf8_de_caminho(escolhida))) << a;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Busca,
    ::testing::Values(
        CasoBusca{"SoEmSubpastas",
                  "notas",
                  {"2024/01/a.xml", "2024/02/b.xml", "2023/c.xml", "vazia/"},
                  {"2023/c.xml", "2024/01/a.xml", "2024/02/b.xml"}},
        CasoBusca{"OrdemPorCodigo",
                  "notas",
                  {"2.xml", "10.xml", "a.xml", "Z.xml", "b.xml", "a/x.xml"},
                  {"10.xml", "2.xml", "Z.xml", "a.xml", "a/x.xml", "b.xml"}},
        CasoBusca{
            "AcentosDepoisDoAscii", "notas", {"ção.xml", "z.xml", "Ábaco.xml"}, {"z.xml", "Ábaco.xml", "ção.xml"}},
        CasoBusca{"NomesComPontoIgnorados",
                  ".notas",
                  {".a.xml", ".old/x.xml", "b.xml", "sub/.c.xml", "sub/d.xml"},
                  {"b.xml", "sub/d.xml"}},
        CasoBusca{"PastaChamadaLoteXml",
                  "notas",
                  {"lote.xml/a.xml", "lote.xml/sub/b.xml"},
                  {"lote.xml/a.xml", "lote.xml/sub/b.xml"}},
        CasoBusca{
            "ColchetesNoNome", "notas [2]", {"a.xml", "[x]/b.xml", "c[1].xml"}, {"[x]/b.xml", "a.xml", "c[1].xml"}},
        CasoBusca{"OutrasExtensoes", "notas", {"a.xml.bak", "b.xmlx", "xml", ".xml", "c.txt", "d.xml"}, {"d.xml"}},
        CasoBusca{"SemXml", "notas", {"a.txt", "sub/"}, {}}),
    [](const ::testing::TestParamInfo<CasoBusca>& caso) { return std::string(caso.param.nome); });

TEST(BuscaXml, CaixaDaExtensaoComoOSistemaCompara) {
    PastaTemporaria tmp;
    criar(tmp.caminho(), {"a.XML", "b.Xml", "c.xml"});
    const std::vector<std::string> esperados = plataforma::NOMES_IGNORAM_CAIXA
                                                   ? std::vector<std::string>{"a.XML", "b.Xml", "c.xml"}
                                                   : std::vector<std::string>{"c.xml"};
    EXPECT_EQ(relativos(tmp.caminho(), buscar_xmls(utf8_de_caminho(tmp.caminho()))), esperados);
}

TEST(BuscaXml, PastaInexistenteNaoAchaNada) {
    PastaTemporaria tmp;
    EXPECT_TRUE(buscar_xmls(utf8_de_caminho(tmp / "nao-existe")).empty());
}

#ifndef _WIN32
TEST(BuscaXml, LigacoesParaPastasNaoSaoSeguidas) {
    PastaTemporaria tmp;
    criar(tmp.caminho(), {"notas/a.xml", "notas/sub/b.xml", "fora/c.xml", "alvo.xml"});
    fs::create_directory_symlink(tmp / "notas", tmp / "notas/sub/volta");  // a loop back up
    fs::create_directory_symlink(tmp / "fora", tmp / "notas/fora");
    fs::create_symlink(tmp / "alvo.xml", tmp / "notas/ligado.xml");  // a link to a file is a file
    EXPECT_EQ(relativos(tmp / "notas", buscar_xmls(utf8_de_caminho(tmp / "notas"))),
              (std::vector<std::string>{"a.xml", "ligado.xml", "sub/b.xml"}));
}

TEST(BuscaXml, PastaEscolhidaPodeSerUmaLigacao) {
    PastaTemporaria tmp;
    criar(tmp.caminho(), {"notas/a.xml"});
    fs::create_directory_symlink(tmp / "notas", tmp / "atalho");
    EXPECT_EQ(relativos(tmp / "atalho", buscar_xmls(utf8_de_caminho(tmp / "atalho"))),
              (std::vector<std::string>{"a.xml"}));
}

// Runs the search as a user without the right to list `sem_leitura`. Root may list
// anything, so as root the search runs in a child process that drops to "nobody".
std::vector<std::string> buscar_sem_privilegio(const fs::path& pasta) {
    if (geteuid() != 0) return buscar_xmls(utf8_de_caminho(pasta));
    int canal[2];
    if (pipe(canal) != 0) ADD_FAILURE() << "pipe";
    const pid_t filho = fork();
    if (filho == 0) {
        close(canal[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        std::string saida;
        for (const std::string& a : buscar_xmls(utf8_de_caminho(pasta))) saida += a + '\n';
        const bool escrito = write(canal[1], saida.data(), saida.size()) == static_cast<ssize_t>(saida.size());
        _exit(escrito ? 0 : 4);
    }
    close(canal[1]);
    std::string texto;
    char bloco[4096];
    for (ssize_t n; (n = read(canal[0], bloco, sizeof bloco)) > 0;) texto.append(bloco, static_cast<std::size_t>(n));
    close(canal[0]);
    int estado = 0;
    waitpid(filho, &estado, 0);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "the unprivileged search did not finish";
    std::vector<std::string> achados;
    for (std::size_t inicio = 0, fim; (fim = texto.find('\n', inicio)) != std::string::npos; inicio = fim + 1)
        achados.push_back(texto.substr(inicio, fim - inicio));
    return achados;
}

TEST(BuscaXml, SubpastaIlegivelEIgnorada) {
    PastaTemporaria tmp;
    criar(tmp.caminho(), {"notas/a.xml", "notas/fechada/b.xml", "notas/z/c.xml"});
    ASSERT_EQ(chmod((tmp / "notas/fechada").c_str(), 0), 0);
    EXPECT_EQ(relativos(tmp / "notas", buscar_sem_privilegio(tmp / "notas")),
              (std::vector<std::string>{"a.xml", "z/c.xml"}));
}

TEST(BuscaXml, PastaEscolhidaIlegivelNaoAchaNada) {
    PastaTemporaria tmp;
    criar(tmp.caminho(), {"notas/a.xml"});
    ASSERT_EQ(chmod((tmp / "notas").c_str(), 0), 0);
    EXPECT_TRUE(buscar_sem_privilegio(tmp / "notas").empty());
}
#endif

TEST(NomeXml, ComoOPadraoEstrelaPontoXml) {
    const struct {
        const char* nome;
        bool casa;
    } casos[] = {{"a.xml", true},      {"nota fiscal.xml", true},
                 {".xml", false},      {".a.xml", false},
                 {"a.xml.bak", false}, {"axml", false},
                 {"a.xm", false},      {"a..xml", true},
                 {"[1].xml", true},    {"a.XML", plataforma::NOMES_IGNORAM_CAIXA}};
    for (const auto& caso : casos) EXPECT_EQ(nome_xml(caso.nome), caso.casa) << caso.nome;
}

TEST(Caminhos, PastaDeSaidaPadraoAoLadoDoPrimeiroArquivo) {
    const struct {
        const char* arquivo;
        const char* esperado;
    } casos[] = {
#ifdef _WIN32
        {"C:\\notas\\a.xml", "C:\\notas\\DANFE"},
        {"C:/notas/a.xml", "C:/notas\\DANFE"},
        {"C:\\a.xml", "C:\\DANFE"},
#else
        {"/notas/a.xml", "/notas/DANFE"},
        {"/notas/sub pasta/ção.xml", "/notas/sub pasta/DANFE"},
        {"/a.xml", "/DANFE"},
#endif
        {"a.xml", "DANFE"},
    };
    for (const auto& caso : casos) EXPECT_EQ(irma_na_pasta(caso.arquivo, "DANFE"), caso.esperado) << caso.arquivo;
}

TEST(Caminhos, NomeEPastaComoEscritos) {
    EXPECT_EQ(nome_de("/notas/sub/ção 1.xml"), "ção 1.xml");
    EXPECT_EQ(pasta_de("/notas/sub/ção 1.xml"), "/notas/sub");
    EXPECT_EQ(nome_de("a.xml"), "a.xml");
    EXPECT_EQ(pasta_de("a.xml"), "");
}

}  // namespace
}  // namespace talvora
