// The real-world files as one batch, the way a user would drop the whole folder in: every
// file gives the row tests/corpus/ESPERADO.tsv lists for it (OK or ERRO and the message),
// and the loader classifies it as listed (model and status). The renderers' own suites
// check what the PDFs of these files show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "processor.hpp"
#include "support/corpus.hpp"
#include "support/leitura_pdf.hpp"
#include "support/pasta_temporaria.hpp"
#include "xml_utils.hpp"

namespace fs = std::filesystem;
using namespace talvora;
using namespace talvora::teste;

namespace {

// The loader's model and status of a file, empty when it rejects the file.
void classificar(const std::string& caminho, ResultadoEsperado& real) {
    try {
        const DocumentoFiscal doc = carregar_documento(caminho);
        real.modelo = doc.modelo;
        real.situacao = nome_situacao(doc.situacao.uso);
    } catch (const std::exception&) {
        // The converter's message says how; the row's check covers it.
    }
}

}  // namespace

TEST(Corpus, TodoOCorpusEmUmLote) {
    const std::vector<ResultadoEsperado> esperados = resultados_esperados();
    std::vector<std::string> entradas;
    std::vector<fs::path> listados;
    for (const auto& e : esperados) {
        entradas.push_back(e.arquivo.string());
        listados.push_back(e.arquivo);
    }
    std::sort(listados.begin(), listados.end());
    ASSERT_EQ(listados, arquivos_corpus()) << "ESPERADO.tsv lista cada arquivo do corpus uma vez";

    PastaTemporaria pasta;
    const fs::path saida = pasta / "saida";
    std::vector<std::string> relatados;
    const auto resultados = processar_lote(entradas_de(entradas), saida.string(),
                                           [&](const ResultadoItem& r) { relatados.push_back(r.caminho); });

    ASSERT_EQ(resultados.size(), entradas.size());
    EXPECT_EQ(relatados, entradas);
    std::size_t ok = 0;
    for (std::size_t i = 0; i < resultados.size(); ++i) {
        const ResultadoItem& r = resultados[i];
        const ResultadoEsperado& esperado = esperados[i];
        SCOPED_TRACE(linha_do_indice(esperado));
        EXPECT_EQ(r.caminho, entradas[i]);
        EXPECT_EQ(r.ok, r.pdf_path.has_value());
        if (r.ok) {
            ++ok;
            EXPECT_TRUE(qpdf_ok(*r.pdf_path)) << *r.pdf_path;
        }
        ResultadoEsperado real{esperado.arquivo, r.ok, "", "", r.mensagem};
        classificar(r.caminho, real);
        const bool confere = real.ok == esperado.ok && mensagem_confere(esperado, real.mensagem) &&
                             real.modelo == esperado.modelo && real.situacao == esperado.situacao;
        EXPECT_TRUE(confere) << "o arquivo dá agora:\n" << linha_do_indice(real);
    }
    // Every PDF in the folder belongs to one successful result.
    std::size_t pdfs = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(saida)) ++pdfs;
    EXPECT_EQ(pdfs, ok);
}
