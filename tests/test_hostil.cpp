// Hostile inputs through the converter: each one gives exactly one OK or ERRO row, in a
// bounded time and memory, and nothing a document points to outside itself (a local file
// named by an external entity, a DTD, an XInclude) ever reaches a PDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "processor.hpp"
#include "support/fixtures.hpp"
#include "support/leitura_pdf.hpp"
#include "support/pasta_temporaria.hpp"
#include "support/processos.hpp"

namespace fs = std::filesystem;
using namespace talvora;
using namespace talvora::teste;

namespace {

// The content of the local file that hostile documents try to pull in.
constexpr const char* SEGREDO = "SEGREDO-LOCAL-7f3a91";

// Overlong, surrogate, truncated, stray continuation and out-of-range bytes: not UTF-8.
const std::string LIXO_UTF8 = "\xC0\xAF\xED\xA0\x80\xE2\x82\x80\xBF\xF8\xFF";

// Loose bounds that only a runaway input crosses: they catch hangs and unbounded memory,
// not slowness.
constexpr auto TEMPO_MAXIMO = std::chrono::seconds(60);
constexpr long CRESCIMENTO_MAXIMO_KB = 1536L * 1024;  // 1.5 GB of peak resident memory

std::string substituir_todos(std::string texto, const std::string& marca, const std::string& por) {
    for (std::size_t pos = texto.find(marca); pos != std::string::npos; pos = texto.find(marca, pos + por.size()))
        texto.replace(pos, marca.size(), por);
    return texto;
}

// A DOCTYPE (or anything else) right after the XML declaration of a fixture document.
std::string com_prologo(const std::string& xml, const std::string& prologo) {
    const std::size_t fim_declaracao = xml.find("?>") + 2;
    return xml.substr(0, fim_declaracao) + prologo + xml.substr(fim_declaracao);
}

// The file: URI of a local path, as a document names an outside file (file:///C:/... on Windows).
std::string uri_arquivo(const fs::path& caminho) {
    const std::string generico = caminho.generic_string();
    return (generico.starts_with("/") ? "file://" : "file:///") + generico;
}

// Applies `f` to every free-text field of the note: names, address, codes, descriptions,
// units and notes. Numbers, dates, the key and the QR Code keep their values.
void cada_texto_livre(NotaFixture& n, const std::function<void(std::string&)>& f) {
    for (std::string* s : {&n.nat_op, &n.numero, &n.serie, &n.emit_nome, &n.emit_cnpj, &n.emit_ie, &n.emit_lgr,
                           &n.emit_nro, &n.emit_bairro, &n.emit_mun, &n.emit_uf, &n.emit_cep, &n.infcpl, &n.n_prot})
        f(*s);
    if (n.url_chave) f(*n.url_chave);
    if (n.dest) {
        f(n.dest->nome);
        f(n.dest->cpf);
    }
    for (auto& item : n.itens)
        for (std::string* s : {&item.codigo, &item.descricao, &item.ncm, &item.cfop, &item.unidade, &item.inf_ad_prod})
            f(*s);
}

NotaFixture nfce_com_consumidor() {
    NotaFixture nota;
    nota.dest = DestFixture{"12345678901", "", "CONSUMIDOR FINAL"};
    nota.infcpl = "OBRIGADO";
    return nota;
}

NotaFixture nfe() {
    NotaFixture nota = nfe_com_itens(2);
    nota.infcpl = "OBRIGADO";
    return nota;
}

// The local file, as text and as a DTD that would define &vaza; as that text. Returns the
// text file's path; the DTD is the same path with ".dtd" appended.
fs::path escrever_segredo(const fs::path& pasta) {
    const fs::path segredo = pasta / "segredo.txt";
    escrever_arquivo(segredo, SEGREDO);
    escrever_arquivo(segredo.string() + ".dtd", std::string("<!ENTITY vaza \"") + SEGREDO + "\">");
    return segredo;
}

// The secret pulled in through a general entity in the item, the issuer and the notes.
std::string com_entidade_externa(NotaFixture nota, const fs::path& segredo) {
    nota.itens[0].descricao = "@ENT@";
    nota.emit_nome = "@ENT@";
    nota.infcpl = "@ENT@";
    const std::string xml = substituir_todos(gerar_xml(nota), "@ENT@", "&seg;");
    return com_prologo(xml, "<!DOCTYPE nfeProc [<!ENTITY seg SYSTEM \"" + uri_arquivo(segredo) + "\">]>");
}

// Text that wraps and text that cannot: words, and one unbroken run.
std::string texto_de(std::size_t n, bool com_espacos) {
    const std::string pedaco = com_espacos ? "PALAVRA " : "X";
    std::string s;
    while (s.size() < n) s += pedaco;
    s.resize(n);
    return s;
}

enum class Esperado { ok, erro, qualquer };

struct Caso {
    const char* nome;
    // Writes the input into `pasta` (the secret lies beside it) and returns its path.
    std::function<fs::path(const fs::path& pasta, const fs::path& segredo)> gerar;
    Esperado esperado;
    const char* inicio_mensagem;  // for an ERRO row, how its message starts; nullptr: any
    std::function<void(const ResultadoItem&)> conferir_mais = {};
};

void PrintTo(const Caso& caso, std::ostream* saida) { *saida << caso.nome; }

fs::path escrever(const fs::path& pasta, const std::string& nome, const std::string& conteudo) {
    escrever_arquivo(pasta / nome, conteudo);
    return pasta / nome;
}

const std::vector<Caso>& casos() {
    static const std::vector<Caso> lista = {
        {"BillionLaughs",
         [](const fs::path& p, const fs::path&) {
             std::string dtd = "<!DOCTYPE nfeProc [<!ENTITY lol0 \"lol\">";
             for (int i = 1; i <= 9; ++i) {
                 dtd += "<!ENTITY lol" + std::to_string(i) + " \"";
                 for (int j = 0; j < 10; ++j) dtd += "&lol" + std::to_string(i - 1) + ";";
                 dtd += "\">";
             }
             NotaFixture nota;
             nota.itens[0].descricao = "@ENT@";
             return escrever(p, "risos.xml",
                             com_prologo(substituir_todos(gerar_xml(nota), "@ENT@", "&lol9;"), dtd + "]>"));
         },
         Esperado::erro, "XML mal formado: "},
        {"ExplosaoQuadratica",
         [](const fs::path& p, const fs::path&) {
             // 50,000 references to a 50,000-character entity: 2.5 GB once expanded.
             std::string refs;
             for (int i = 0; i < 50'000; ++i) refs += "&a;";
             NotaFixture nota;
             nota.itens[0].descricao = "@ENT@";
             const std::string dtd = "<!DOCTYPE nfeProc [<!ENTITY a \"" + std::string(50'000, 'a') + "\">]>";
             return escrever(p, "quadratica.xml", com_prologo(substituir_todos(gerar_xml(nota), "@ENT@", refs), dtd));
         },
         Esperado::erro, "XML mal formado: "},
        {"EntidadeExternaNfce",
         [](const fs::path& p, const fs::path& s) {
             return escrever(p, "ext65.xml", com_entidade_externa(nfce_com_consumidor(), s));
         },
         Esperado::ok, nullptr},
        {"EntidadeExternaNfe",
         [](const fs::path& p, const fs::path& s) { return escrever(p, "ext55.xml", com_entidade_externa(nfe(), s)); },
         Esperado::ok, nullptr},
        {"EntidadeDeParametroExterna",
         [](const fs::path& p, const fs::path& s) {
             // The DTD beside the secret would define &vaza; as the secret.
             NotaFixture nota;
             nota.itens[0].descricao = "@ENT@";
             const std::string xml = substituir_todos(gerar_xml(nota), "@ENT@", "&vaza;");
             return escrever(
                 p, "param.xml",
                 com_prologo(xml, "<!DOCTYPE nfeProc [<!ENTITY % p SYSTEM \"" + uri_arquivo(s) + ".dtd\"> %p;]>"));
         },
         Esperado::qualquer, nullptr},
        {"DtdExterno",
         [](const fs::path& p, const fs::path& s) {
             NotaFixture nota;
             nota.itens[0].descricao = "@ENT@";
             const std::string xml = substituir_todos(gerar_xml(nota), "@ENT@", "&vaza;");
             return escrever(p, "dtd.xml",
                             com_prologo(xml, "<!DOCTYPE nfeProc SYSTEM \"" + uri_arquivo(s) + ".dtd\">"));
         },
         Esperado::ok, nullptr},
        {"XInclude",
         [](const fs::path& p, const fs::path& s) {
             NotaFixture nota = nfce_com_consumidor();
             nota.itens[0].descricao = "@INC@";
             const std::string inclusao = "<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"" +
                                          uri_arquivo(s) + "\" parse=\"text\"/>";
             return escrever(p, "xinclude.xml", substituir_todos(gerar_xml(nota), "@INC@", "ITEM" + inclusao));
         },
         Esperado::ok, nullptr},
        {"Arquivo200MB",
         [](const fs::path& p, const fs::path&) {
             // A receipt followed, inside nfeProc, by 200 MB of elements of another namespace: far
             // above the size of any real NF-e, refused unread.
             NotaFixture nota;
             const std::string xml = gerar_xml(nota);
             const std::size_t fim = xml.rfind("</nfeProc>");
             const fs::path caminho = p / "grande.xml";
             std::ofstream out(caminho, std::ios::binary);
             out << xml.substr(0, fim);
             const std::string bloco = "<anexo xmlns=\"urn:outro\">" + std::string(1000, 'A') + "</anexo>\n";
             for (std::size_t escrito = 0; escrito < 200u * 1024 * 1024; escrito += bloco.size()) out << bloco;
             out << xml.substr(fim);
             return caminho;
         },
         Esperado::erro, "Erro ao ler XML: não foi possível ler '"},
        {"Aninhamento100000",
         [](const fs::path& p, const fs::path&) {
             std::string abre, fecha;
             for (int i = 0; i < 100'000; ++i) {
                 abre += "<a>";
                 fecha += "</a>";
             }
             std::string xml = gerar_xml(NotaFixture{});
             xml = com_prologo(xml, "<x xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + abre);
             return escrever(p, "fundo.xml", xml + fecha + "</x>");
         },
         Esperado::erro, "XML mal formado: "},
        {"Atributo1MBNfce",
         [](const fs::path& p, const fs::path&) {
             NotaFixture nota;
             nota.chave = std::string(1024 * 1024, '7');
             return escrever(p, "atributo65.xml", gerar_xml(nota));
         },
         Esperado::qualquer, nullptr},
        {"Atributo1MBNfe",
         [](const fs::path& p, const fs::path&) {
             NotaFixture nota = nfe();
             nota.chave = std::string(1024 * 1024, '7');
             return escrever(p, "atributo55.xml", gerar_xml(nota));
         },
         Esperado::qualquer, nullptr},
        {"BytesNulos",
         [](const fs::path& p, const fs::path&) {
             NotaFixture nota = nfce_com_consumidor();
             cada_texto_livre(nota, [](std::string& s) { s = std::string("A\0B", 3) + s + std::string(1, '\0'); });
             return escrever(p, "nulos.xml", gerar_xml(nota));
         },
         Esperado::erro, "XML mal formado: "},
        {"Utf8InvalidoNfce",
         [](const fs::path& p, const fs::path&) {
             // In every text and in an attribute: the file is read as Latin-1.
             NotaFixture nota = nfce_com_consumidor();
             cada_texto_livre(nota, [](std::string& s) { s = LIXO_UTF8 + s + LIXO_UTF8; });
             const std::string xml =
                 substituir_todos(gerar_xml(nota), "versao=\"4.00\"", "versao=\"4.00" + LIXO_UTF8 + "\"");
             return escrever(p, "utf8-65.xml", xml);
         },
         Esperado::ok, nullptr},
        {"Utf8InvalidoNfe",
         [](const fs::path& p, const fs::path&) {
             NotaFixture nota = nfe();
             cada_texto_livre(nota, [](std::string& s) { s = LIXO_UTF8 + s + LIXO_UTF8; });
             return escrever(p, "utf8-55.xml", gerar_xml(nota));
         },
         Esperado::ok, nullptr},
        {"Det20000",
         [](const fs::path& p, const fs::path&) {
             NotaFixture nota;
             nota.itens.assign(20'000, ItemFixture{});
             nota.itens.back().descricao = "ULTIMO ITEM";
             return escrever(p, "itens.xml", gerar_xml(nota));
         },
         Esperado::ok, nullptr,
         [](const ResultadoItem& r) {
             // Many pages, and the last item is there with its number and code.
             EXPECT_GT(info_pdf(*r.pdf_path).paginas, 10);
             EXPECT_NE(texto_pdf(*r.pdf_path).find("20000 001 ULTIMO ITEM"), std::string::npos);
         }},
        {"Textos10000Nfce",
         [](const fs::path& p, const fs::path&) {
             NotaFixture nota = nfce_com_consumidor();
             bool espacos = false;
             cada_texto_livre(nota, [&](std::string& s) { s = texto_de(10'000, espacos = !espacos); });
             return escrever(p, "textos65.xml", gerar_xml(nota));
         },
         Esperado::ok, nullptr},
        {"Textos10000Nfe",
         [](const fs::path& p, const fs::path&) {
             NotaFixture nota = nfe();
             bool espacos = false;
             cada_texto_livre(nota, [&](std::string& s) { s = texto_de(10'000, espacos = !espacos); });
             return escrever(p, "textos55.xml", gerar_xml(nota));
         },
         Esperado::ok, nullptr},
        {"QrCode10000",
         [](const fs::path& p, const fs::path&) {
             NotaFixture nota;
             nota.qr_code = texto_de(10'000, false);
             return escrever(p, "qrcode.xml", gerar_xml(nota));
         },
         Esperado::erro, "Erro ao gerar PDF: "},
    };
    return lista;
}

class EntradaHostil : public testing::TestWithParam<Caso> {
protected:
    PastaTemporaria entrada;
    PastaTemporaria saida;
    const fs::path segredo = escrever_segredo(entrada.caminho());
};

// The output as a user meets it: one row for the input; an OK row with a sound PDF that
// shows nothing from outside the document; an ERRO row with a message and no PDF.
void conferir_linha(const ResultadoItem& r, const std::string& caminho, Esperado esperado, const char* inicio) {
    EXPECT_EQ(r.caminho, caminho);
    EXPECT_FALSE(r.mensagem.empty());
    if (esperado != Esperado::qualquer) {
        EXPECT_EQ(r.ok, esperado == Esperado::ok) << r.mensagem;
    }
    if (!r.ok) {
        EXPECT_FALSE(r.pdf_path.has_value());
        if (inicio) {
            EXPECT_TRUE(r.mensagem.starts_with(inicio)) << r.mensagem;
        }
        return;
    }
    ASSERT_TRUE(r.pdf_path.has_value());
    std::string relatorio;
    EXPECT_TRUE(qpdf_ok(*r.pdf_path, &relatorio)) << relatorio;
    EXPECT_EQ(texto_pdf(*r.pdf_path).find(SEGREDO), std::string::npos) << "o conteúdo do arquivo local chegou ao PDF";
}

TEST_P(EntradaHostil, UmaLinhaEmTempoEMemoriaLimitados) {
    const Caso& caso = GetParam();
    const std::string caminho = caso.gerar(entrada.caminho(), segredo).string();

    const long rss_antes = teste::pico_memoria_kb();
    const auto inicio = std::chrono::steady_clock::now();
    const auto resultados = processar_lote({caminho}, saida.caminho().string());
    const auto duracao = std::chrono::steady_clock::now() - inicio;
    const long crescimento_kb = teste::pico_memoria_kb() - rss_antes;

    ASSERT_EQ(resultados.size(), 1u);
    RecordProperty("linha", (resultados[0].ok ? "OK: " : "ERRO: ") + resultados[0].mensagem.substr(0, 200));
    conferir_linha(resultados[0], caminho, caso.esperado, caso.inicio_mensagem);
    if (caso.conferir_mais && resultados[0].ok) caso.conferir_mais(resultados[0]);
    EXPECT_LT(duracao, TEMPO_MAXIMO) << "a conversão parece não terminar";
    EXPECT_LT(crescimento_kb, CRESCIMENTO_MAXIMO_KB) << "pico de memória cresceu " << crescimento_kb / 1024 << " MB";
}

INSTANTIATE_TEST_SUITE_P(Casos, EntradaHostil, testing::ValuesIn(casos()),
                         [](const testing::TestParamInfo<Caso>& caso) { return std::string(caso.param.nome); });

// Inputs kept from findings, each with the row it must give.
TEST(EntradaHostilRegressoes, CadaArquivoGuardadoDaSuaLinha) {
    struct Regressao {
        const char* arquivo;
        const char* inicio_mensagem;
    };
    const Regressao regressoes[] = {
        // UTF-16 without a byte-order mark: its bytes are valid UTF-8 (NULs included) or, with
        // an accented letter, Latin-1; never decoded as UTF-16, whatever the parser could guess.
        {"utf16le_sem_bom_ascii.xml", "XML mal formado: "},
        {"utf16be_sem_bom_ascii.xml", "XML mal formado: "},
        {"utf16le_sem_bom.xml", "Erro ao ler XML: "},
        {"utf16le_com_bom.xml", "Erro ao ler XML: "},
    };
    PastaTemporaria saida;
    for (const Regressao& r : regressoes) {
        const std::string caminho = std::string(TALVORA_FIXTURES_DIR "/hostil/") + r.arquivo;
        const auto resultados = processar_lote({caminho}, saida.caminho().string());
        ASSERT_EQ(resultados.size(), 1u);
        SCOPED_TRACE(r.arquivo);
        conferir_linha(resultados[0], caminho, Esperado::erro, r.inicio_mensagem);
    }
}

// Every hostile input of the set up to 1 MB and every kept regression input in one batch, followed by an ordinary receipt: one row each, in order, and the batch goes
// on to convert the last one.
TEST(EntradaHostilLote, LoteInteiroSegueAteONormal) {
    PastaTemporaria entrada, saida;
    const fs::path segredo = escrever_segredo(entrada.caminho());

    std::vector<std::string> caminhos;
    for (const Caso& caso : casos()) {
        if (std::string(caso.nome) == "Arquivo200MB") continue;
        const fs::path caminho = caso.gerar(entrada.caminho(), segredo);
        if (fs::file_size(caminho) <= 1024 * 1024) caminhos.push_back(caminho.string());
    }
    std::vector<fs::path> regressoes;
    for (const auto& e : fs::directory_iterator(TALVORA_FIXTURES_DIR "/hostil")) regressoes.push_back(e.path());
    std::sort(regressoes.begin(), regressoes.end());
    for (const auto& r : regressoes) caminhos.push_back(r.string());
    caminhos.push_back(escrever(entrada.caminho(), "normal.xml", gerar_xml(NotaFixture{})).string());

    const auto resultados = processar_lote(entradas_de(caminhos), saida.caminho().string());
    ASSERT_EQ(resultados.size(), caminhos.size());
    for (std::size_t i = 0; i < caminhos.size(); ++i) {
        SCOPED_TRACE(caminhos[i]);
        conferir_linha(resultados[i], caminhos[i], Esperado::qualquer, nullptr);
    }
    EXPECT_TRUE(resultados.back().ok) << resultados.back().mensagem;
    EXPECT_EQ(resultados.back().mensagem, "DANFCE gerado");
}

}  // namespace
