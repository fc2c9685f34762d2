#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "erro.hpp"
#include "postproc.hpp"
#include "support/leitura_pdf.hpp"
#include "support/pasta_temporaria.hpp"
#include "support/pdf_minimo.hpp"
#include "support/processos.hpp"

using namespace talvora;
using namespace talvora::teste;
namespace fs = std::filesystem;

namespace {

// Pages named "<doc> p<k>", with the given sizes.
std::vector<PaginaTexto> paginas_de(const std::string& doc, std::vector<std::pair<double, double>> tamanhos) {
    std::vector<PaginaTexto> paginas;
    for (std::size_t k = 0; k < tamanhos.size(); ++k)
        paginas.push_back({tamanhos[k].first, tamanhos[k].second, doc + " p" + std::to_string(k + 1)});
    return paginas;
}

const std::pair<double, double> BOBINA{226.77, 600}, A4{595.28, 841.89}, A4_DEITADO{841.89, 595.28};

std::string gravar_pdf(const PastaTemporaria& pasta, const std::string& nome, const std::vector<PaginaTexto>& paginas,
                       const FormaPdf& forma = {}) {
    const fs::path caminho = pasta / nome;
    escrever_arquivo(caminho, pdf_de_textos(paginas, forma));
    return caminho.string();
}

// The text pdftotext finds on each page, without surrounding white space.
std::vector<std::string> textos_por_pagina(const fs::path& pdf) {
    std::vector<std::string> textos;
    const int n = info_pdf(pdf).paginas;
    for (int i = 1; i <= n; ++i) {
        std::string t = texto_pdf(pdf, i);
        t.erase(0, t.find_first_not_of(" \n\f"));
        t.erase(t.find_last_not_of(" \n\f") + 1);
        textos.push_back(t);
    }
    return textos;
}

std::vector<std::pair<double, double>> tamanhos(const fs::path& pdf) {
    std::vector<std::pair<double, double>> lista;
    for (const Pagina& p : info_pdf(pdf).tamanhos) lista.emplace_back(p.largura_pt, p.altura_pt);
    return lista;
}

std::set<std::string> nomes_na_pasta(const fs::path& pasta) {
    std::set<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta)) nomes.insert(e.path().filename().string());
    return nomes;
}

std::optional<std::string> mensagem_de_falha(const std::vector<std::string>& entradas, const std::string& destino) {
    try {
        unir_pdfs(entradas, destino);
    } catch (const Erro& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// pdfinfo prints sizes with two decimals.
void esperar_tamanhos(const fs::path& pdf, const std::vector<std::pair<double, double>>& esperados) {
    const std::vector<std::pair<double, double>> lidos = tamanhos(pdf);
    ASSERT_EQ(lidos.size(), esperados.size());
    for (std::size_t i = 0; i < lidos.size(); ++i) {
        EXPECT_NEAR(lidos[i].first, esperados[i].first, 0.01) << "página " << i + 1;
        EXPECT_NEAR(lidos[i].second, esperados[i].second, 0.01) << "página " << i + 1;
    }
}

}  // namespace

TEST(UnirPdfs, UmPdfDaAsMesmasPaginasETamanhos) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {BOBINA, A4}));
    const fs::path destino = pasta / "Todos os DANFEs.pdf";
    unir_pdfs({a}, destino.string());

    esperar_tamanhos(destino, tamanhos(a));
    EXPECT_EQ(textos_por_pagina(destino), (std::vector<std::string>{"A p1", "A p2"}));
    EXPECT_TRUE(qpdf_ok(destino));
}

TEST(UnirPdfs, PaginasDeTodosNaOrdemDaLista) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {BOBINA}));
    const std::string b = gravar_pdf(pasta, "b.pdf", paginas_de("B", {A4, A4_DEITADO}));
    const std::string c = gravar_pdf(pasta, "c.pdf", paginas_de("C", {A4}));
    const fs::path destino = pasta / "saida.pdf";
    unir_pdfs({a, b, c}, destino.string());

    EXPECT_EQ(info_pdf(destino).paginas, 4);
    EXPECT_EQ(textos_por_pagina(destino), (std::vector<std::string>{"A p1", "B p1", "B p2", "C p1"}));
    esperar_tamanhos(destino, {BOBINA, A4, A4_DEITADO, A4});
    EXPECT_TRUE(qpdf_ok(destino));

    // The same file twice gives its pages twice.
    unir_pdfs({c, a, c}, destino.string());
    EXPECT_EQ(textos_por_pagina(destino), (std::vector<std::string>{"C p1", "A p1", "C p1"}));
    EXPECT_TRUE(qpdf_ok(destino));
}

TEST(UnirPdfs, SubstituiDestinoExistente) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {BOBINA}));
    const std::string b = gravar_pdf(pasta, "b.pdf", paginas_de("B", {A4, A4}));
    const std::string destino = gravar_pdf(pasta, "destino.pdf", paginas_de("Velho", {A4, A4, A4}));
    unir_pdfs({a}, destino);
    EXPECT_EQ(textos_por_pagina(destino), (std::vector<std::string>{"A p1"}));

    // The destination may be one of the inputs: it is read in full before it is replaced.
    unir_pdfs({b, destino}, destino);
    EXPECT_EQ(textos_por_pagina(destino), (std::vector<std::string>{"B p1", "B p2", "A p1"}));
    EXPECT_TRUE(qpdf_ok(destino));
    EXPECT_EQ(nomes_na_pasta(pasta.caminho()), (std::set<std::string>{"a.pdf", "b.pdf", "destino.pdf"}));
}

TEST(UnirPdfs, EntradaIlegivelNaoTocaODestino) {
    struct Caso {
        std::string nome;
        std::optional<std::string> conteudo;  // nullopt: the file does not exist
        std::string motivo;                   // empty: any reason qpdf gives
        bool pasta = false;                   // a folder of that name instead of a file
    };
    const std::string valido = pdf_de_textos(paginas_de("X", {A4}));
    // Opens fine, but the page's content stream cannot be read when it is copied out.
    std::string conteudo_ilegivel = valido;
    conteudo_ilegivel.replace(conteudo_ilegivel.find(" 0 obj\n<< /Length"), 6, " 0 xbj");
    const Caso casos[] = {
        {"ausente.pdf", std::nullopt, "arquivo ou pasta não encontrado (No such file or directory)"},
        {"lixo.pdf", "isto não é um PDF\n", ""},
        {"vazio.pdf", "", ""},
        {"truncado.pdf", valido.substr(0, valido.size() / 2), ""},
        {"sem paginas.pdf", pdf_de_textos({}), "o documento não tem páginas"},
        {"pasta.pdf", std::nullopt, "é uma pasta", true},
        {"conteudo ilegivel.pdf", conteudo_ilegivel, ""},
    };
    for (const Caso& caso : casos) {
        for (bool destino_existe : {true, false}) {
            SCOPED_TRACE(caso.nome + (destino_existe ? " (destino existe)" : " (destino ausente)"));
            PastaTemporaria pasta;
            const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {A4}));
            const std::string ruim = (pasta / caso.nome).string();
            if (caso.conteudo) escrever_arquivo(ruim, *caso.conteudo);
            if (caso.pasta) fs::create_directory(ruim);
            const std::string c = gravar_pdf(pasta, "c.pdf", paginas_de("C", {A4}));
            const fs::path destino = pasta / "destino.pdf";
            const std::string antigo = pdf_de_textos(paginas_de("Velho", {A4, A4}));
            if (destino_existe) escrever_arquivo(destino, antigo);
            const std::set<std::string> antes = nomes_na_pasta(pasta.caminho());

            const std::optional<std::string> msg = mensagem_de_falha({a, ruim, c}, destino.string());

            ASSERT_TRUE(msg);
            const std::string inicio = "Não foi possível ler o PDF '" + ruim + "': ";
            EXPECT_EQ(msg->substr(0, inicio.size()), inicio);
            EXPECT_GT(msg->size(), inicio.size());
            if (!caso.motivo.empty()) {
                EXPECT_EQ(*msg, inicio + caso.motivo);
            }
            if (destino_existe) {
                EXPECT_EQ(ler_arquivo(destino), antigo);
            } else {
                EXPECT_FALSE(fs::exists(destino));
            }
            EXPECT_EQ(nomes_na_pasta(pasta.caminho()), antes);
        }
    }
}

TEST(UnirPdfs, FalhaAoGravarNaoDeixaTemporario) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {A4}));

    const std::string sem_pasta = (pasta / "não existe" / "saida.pdf").string();
    EXPECT_EQ(mensagem_de_falha({a}, sem_pasta), "Não foi possível gravar o PDF '" + sem_pasta +
                                                     "': arquivo ou pasta não encontrado (No such file or directory)");
    EXPECT_FALSE(fs::exists(pasta / "não existe"));

    // A folder in the destination's place: the rename fails after the whole file was written.
    const fs::path ocupado = pasta / "ocupado.pdf";
    fs::create_directory(ocupado);
    escrever_arquivo(ocupado / "dentro.txt", "conteúdo");
    const std::optional<std::string> msg = mensagem_de_falha({a}, ocupado.string());
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->rfind("Não foi possível gravar o PDF '" + ocupado.string() + "': ", 0), 0u) << *msg;
    EXPECT_EQ(ler_arquivo(ocupado / "dentro.txt"), "conteúdo");
    EXPECT_EQ(nomes_na_pasta(pasta.caminho()), (std::set<std::string>{"a.pdf", "ocupado.pdf"}));
}

TEST(UnirPdfs, ListaVaziaFalhaSemCriarODestino) {
    PastaTemporaria pasta;
    const fs::path destino = pasta / "saida.pdf";
    EXPECT_EQ(mensagem_de_falha({}, destino.string()), "Nenhum PDF para unir.");
    EXPECT_FALSE(fs::exists(destino));
}

TEST(UnirPdfs, PdfsDeOutrosProdutores) {
    PastaTemporaria pasta;
    // qpdf's own output with object streams and a cross-reference stream, compressed content.
    const std::string origem = gravar_pdf(pasta, "origem.pdf", paginas_de("Fluxos", {A4, BOBINA}));
    const std::string fluxos = (pasta / "fluxos.pdf").string();
    ASSERT_EQ(executar({"qpdf", "--object-streams=generate", "--compress-streams=y", origem, fluxos}).codigo, 0);
    ASSERT_NE(ler_arquivo(fluxos).find("/ObjStm"), std::string::npos);
    // An outline, a newer version, and the page size and fonts inherited from the page tree.
    const std::string sumario = gravar_pdf(pasta, "sumario.pdf", paginas_de("Sumario", {A4_DEITADO, A4_DEITADO}),
                                           {.versao = "1.6", .sumario = true});
    const std::string herdado =
        gravar_pdf(pasta, "herdado.pdf", paginas_de("Herdado", {BOBINA, BOBINA}), {.herdado = true});
    for (const std::string& entrada : {fluxos, sumario, herdado}) ASSERT_TRUE(qpdf_ok(entrada)) << entrada;

    const fs::path destino = pasta / "saida.pdf";
    unir_pdfs({fluxos, sumario, herdado}, destino.string());

    std::string relatorio;
    EXPECT_TRUE(qpdf_ok(destino, &relatorio)) << relatorio;
    EXPECT_EQ(textos_por_pagina(destino), (std::vector<std::string>{"Fluxos p1", "Fluxos p2", "Sumario p1",
                                                                    "Sumario p2", "Herdado p1", "Herdado p2"}));
    esperar_tamanhos(destino, {A4, BOBINA, A4_DEITADO, A4_DEITADO, BOBINA, BOBINA});
    EXPECT_EQ(ler_arquivo(destino).substr(0, 8), "%PDF-1.6");
}

namespace {

// Points the system's temporary folder at a folder of the test's own.
class TemporarioIsolado {
public:
    TemporarioIsolado() {
        if (const char* v = std::getenv("TMPDIR")) _anterior = v;
        setenv("TMPDIR", _pasta.caminho().c_str(), 1);
    }
    ~TemporarioIsolado() {
        if (_anterior)
            setenv("TMPDIR", _anterior->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    const fs::path& caminho() const { return _pasta.caminho(); }

private:
    PastaTemporaria _pasta;
    std::optional<std::string> _anterior;
};

std::string mensagem_de_impressao(const std::vector<std::string>& entradas) {
    try {
        imprimir_varios(entradas);
    } catch (const Erro& e) {
        return e.what();
    }
    return "(impresso)";
}

}  // namespace

TEST(Imprimir, ForaDoWindowsFalha) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {A4}));
    try {
        imprimir_arquivo(a);
        FAIL() << "imprimiu";
    } catch (const Erro& e) {
        EXPECT_STREQ(e.what(), "Impressão automática só é suportada no Windows.");
    }
}

TEST(Imprimir, VariosDeixaOPdfUnidoNoTemporario) {
    PastaTemporaria pasta;
    const std::string a = gravar_pdf(pasta, "a.pdf", paginas_de("A", {BOBINA}));
    const std::string b = gravar_pdf(pasta, "b.pdf", paginas_de("B", {A4, A4}));
    TemporarioIsolado temporario;

    EXPECT_EQ(mensagem_de_impressao({a, b}), "Impressão automática só é suportada no Windows.");
    std::set<std::string> nomes = nomes_na_pasta(temporario.caminho());
    ASSERT_EQ(nomes.size(), 1u);
    const fs::path unido = temporario.caminho() / *nomes.begin();
    EXPECT_EQ(unido.extension(), ".pdf");
    EXPECT_EQ(textos_por_pagina(unido), (std::vector<std::string>{"A p1", "B p1", "B p2"}));
    EXPECT_TRUE(qpdf_ok(unido));
    // The invoices in a shared temporary folder are readable by their owner only.
    EXPECT_EQ(fs::status(unido).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

    // Every call makes a new file; a failed merge leaves its (empty) file behind too.
    EXPECT_EQ(mensagem_de_impressao({a}), "Impressão automática só é suportada no Windows.");
    const std::string ausente = (pasta / "ausente.pdf").string();
    EXPECT_EQ(
        mensagem_de_impressao({a, ausente}),
        "Não foi possível ler o PDF '" + ausente + "': arquivo ou pasta não encontrado (No such file or directory)");
    std::vector<fs::path> depois;
    for (const auto& e : fs::directory_iterator(temporario.caminho())) depois.push_back(e.path());
    ASSERT_EQ(depois.size(), 3u);
    EXPECT_EQ(std::count_if(depois.begin(), depois.end(), [](const fs::path& p) { return fs::file_size(p) == 0; }), 1);
    EXPECT_EQ(textos_por_pagina(unido), (std::vector<std::string>{"A p1", "B p1", "B p2"}));
}
