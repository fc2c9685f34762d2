// The real-world files as one batch, the way a user would drop the whole folder in.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "processor.hpp"
#include "support/corpus.hpp"
#include "support/leitura_pdf.hpp"
#include "support/pasta_temporaria.hpp"

namespace fs = std::filesystem;
using namespace talvora;
using namespace talvora::teste;

TEST(Corpus, TodoOCorpusEmUmLote) {
    std::vector<std::string> entradas;
    for (const auto& p : arquivos_corpus()) entradas.push_back(p.string());
    ASSERT_FALSE(entradas.empty());

    PastaTemporaria pasta;
    const fs::path saida = pasta / "saida";
    std::vector<std::string> relatados;
    const auto resultados =
        processar_lote(entradas, saida.string(), [&](const ResultadoItem& r) { relatados.push_back(r.caminho); });

    ASSERT_EQ(resultados.size(), entradas.size());
    EXPECT_EQ(relatados, entradas);
    std::map<std::string, std::vector<std::string>> por_mensagem;
    std::size_t ok = 0;
    for (std::size_t i = 0; i < resultados.size(); ++i) {
        const ResultadoItem& r = resultados[i];
        SCOPED_TRACE(r.caminho);
        EXPECT_EQ(r.caminho, entradas[i]);
        EXPECT_FALSE(r.mensagem.empty());
        EXPECT_EQ(r.ok, r.pdf_path.has_value());
        if (r.ok) {
            ++ok;
            EXPECT_TRUE(qpdf_ok(*r.pdf_path)) << *r.pdf_path;
        }
        por_mensagem[(r.ok ? "OK    " : "ERRO  ") + r.mensagem].push_back(
            fs::relative(r.caminho, TALVORA_CORPUS_DIR).string());
    }
    // Every PDF in the folder belongs to one successful result.
    std::size_t pdfs = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(saida)) ++pdfs;
    EXPECT_EQ(pdfs, ok);

    std::cout << "corpus: " << resultados.size() << " arquivo(s), OK " << ok << ", ERRO " << resultados.size() - ok
              << "\n";
    for (const auto& [mensagem, arquivos] : por_mensagem) {
        std::cout << "  " << arquivos.size() << "x " << mensagem << "\n";
        for (const auto& a : arquivos) std::cout << "        " << a << "\n";
    }
}
