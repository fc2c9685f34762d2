// ZIP archives among the inputs: members converted as files would be, and damaged or
// malicious archives turned into one failed row each while the batch goes on. Every archive
// is made here with libzip (tests/support/arquivos_zip).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "busca_xml.hpp"
#include "formatting.hpp"
#include "processor.hpp"
#include "relatorio_csv.hpp"
#include "support/arquivos_zip.hpp"
#include "support/corpus.hpp"
#include "support/fixtures.hpp"
#include "support/leitura_csv.hpp"
#include "support/leitura_pdf.hpp"
#include "support/pasta_temporaria.hpp"

namespace fs = std::filesystem;
using namespace talvora;
using namespace talvora::teste;

namespace {

std::string _nfce(const std::string& numero) {
    NotaFixture nota;
    nota.numero = numero;
    return gerar_xml(nota);
}

std::vector<std::string> _nomes(const std::vector<Entrada>& entradas) {
    std::vector<std::string> nomes;
    for (const Entrada& e : entradas) nomes.push_back(e.membro ? e.membro->nome : "(sem membro) " + e.caminho);
    return nomes;
}

// Every file below `pasta`, relative to it.
std::vector<std::string> _arquivos_em(const fs::path& pasta) {
    std::vector<std::string> nomes;
    for (const auto& e : fs::recursive_directory_iterator(pasta))
        nomes.push_back(fs::relative(e.path(), pasta).generic_string());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

}  // namespace

TEST(Zip, MembrosXmlNaOrdemDoArquivoComPastasEOutrosIgnorados) {
    PastaTemporaria pasta;
    const fs::path zip = pasta / "notas.zip";
    criar_zip(zip, {{"2024/03/b.xml", _nfce("2")},
                    {"leia.txt", "não é XML"},
                    {"a.xml", _nfce("1")},
                    {"2024/", ""},
                    {"2024/.oculto.xml", _nfce("9")},
                    {"2024/03/C.XML", _nfce("3")},
                    {"foto.xml.png", "png"}});
    std::vector<std::string> sem_xml;
    const std::vector<Entrada> entradas = expandir_zips({zip.string()}, &sem_xml);
    EXPECT_EQ(_nomes(entradas), (std::vector<std::string>{"2024/03/b.xml", "a.xml", "2024/03/C.XML"}));
    EXPECT_TRUE(sem_xml.empty());

    const std::vector<ResultadoItem> resultados = processar_lote(entradas, (pasta / "saida").string());
    ASSERT_EQ(resultados.size(), 3u);
    for (const ResultadoItem& r : resultados) {
        SCOPED_TRACE(fmt_entrada(r));
        EXPECT_TRUE(r.ok) << r.mensagem;
        EXPECT_EQ(r.caminho, zip.string());
        ASSERT_TRUE(r.pdf_path);
    }
    EXPECT_EQ(fmt_entrada(resultados[0]), zip.string() + " › 2024/03/b.xml");
    EXPECT_EQ(fs::path(*resultados[0].pdf_path).filename(), "b.pdf");
    EXPECT_EQ(fs::path(*resultados[2].pdf_path).filename(), "C.pdf");
    EXPECT_NE(texto_corrido(texto_pdf(*resultados[1].pdf_path)).find("NFC-e Nº 1 "), std::string::npos);
    EXPECT_NE(texto_corrido(texto_pdf(*resultados[0].pdf_path)).find("NFC-e Nº 2 "), std::string::npos);
}

TEST(Zip, SemXmlNaoAcrescentaNadaEAvisa) {
    PastaTemporaria pasta;
    const fs::path zip = pasta / "fotos.zip";
    criar_zip(zip, {{"a.png", "png"}});
    std::vector<std::string> sem_xml;
    EXPECT_TRUE(expandir_zips({zip.string()}, &sem_xml).empty());
    EXPECT_EQ(sem_xml, std::vector<std::string>{zip.string()});
}

// The corpus as one archive, nested in folders, gives the rows and PDFs its files give.
TEST(Zip, CorpusZipadoDaOMesmoQueOsArquivos) {
    PastaTemporaria pasta;
    std::vector<MembroTeste> membros;
    std::vector<std::string> arquivos;
    for (const fs::path& arquivo : arquivos_corpus()) {
        arquivos.push_back(arquivo.string());
        membros.push_back({"mes/" + fs::relative(arquivo, TALVORA_CORPUS_DIR).generic_string(), ler_arquivo(arquivo)});
    }
    const fs::path zip = pasta / "corpus.zip";
    criar_zip(zip, membros);
    const std::vector<ResultadoItem> dos_arquivos =
        processar_lote(entradas_de(arquivos), (pasta / "arquivos").string());
    const std::vector<ResultadoItem> do_zip = processar_lote(expandir_zips({zip.string()}), (pasta / "zip").string(),
                                                             {}, OpcoesLote{.dados_das_notas = true});
    ASSERT_EQ(do_zip.size(), dos_arquivos.size());
    for (std::size_t i = 0; i < do_zip.size(); ++i) {
        SCOPED_TRACE(arquivos[i]);
        EXPECT_EQ(do_zip[i].membro, membros[i].nome);
        EXPECT_FALSE(dos_arquivos[i].nota) << "guardou os dados da nota sem que fossem pedidos";
        EXPECT_EQ(do_zip[i].ok, dos_arquivos[i].ok);
        EXPECT_EQ(do_zip[i].mensagem, dos_arquivos[i].mensagem);
        EXPECT_EQ(do_zip[i].pdf_path.has_value(), dos_arquivos[i].pdf_path.has_value());
        if (do_zip[i].pdf_path && dos_arquivos[i].pdf_path) {
            EXPECT_EQ(fs::path(*do_zip[i].pdf_path).filename(), fs::path(*dos_arquivos[i].pdf_path).filename());
            EXPECT_EQ(ler_arquivo(*do_zip[i].pdf_path), ler_arquivo(*dos_arquivos[i].pdf_path));
        }
    }

    // The listing: one line per document, its columns, and totals that the DANFEs print.
    const auto linhas = ler_csv(montar_relacao_notas(do_zip));
    ASSERT_EQ(linhas.size(), do_zip.size() + 1);
    EXPECT_EQ(linhas[0],
              (std::vector<std::string>{"Chave de acesso", "Modelo", "Série", "Número", "Emissão",
                                        "CNPJ/CPF do emitente", "Emitente", "CNPJ/CPF do destinatário", "Destinatário",
                                        "Valor total", "Situação", "Arquivo", "PDF", "Mensagem"}));
    std::size_t danfes = 0;
    for (std::size_t i = 0; i < do_zip.size(); ++i) {
        const ResultadoItem& r = do_zip[i];
        const std::vector<std::string>& l = linhas[i + 1];
        SCOPED_TRACE(fmt_entrada(r));
        ASSERT_EQ(l.size(), 14u);
        EXPECT_EQ(l[11], fmt_entrada(r));
        EXPECT_EQ(l[12], r.pdf_path ? fs::path(*r.pdf_path).filename().string() : "");
        EXPECT_EQ(l[13], r.ok ? "" : r.mensagem);
        if (!r.nota) {
            EXPECT_EQ(l[0] + l[1] + l[9] + l[10], "");
            continue;
        }
        const bool chave_numerica = r.nota->chave.find_first_not_of("0123456789") == std::string::npos;
        EXPECT_EQ(l[0], chave_numerica ? "=\"" + r.nota->chave + "\"" : r.nota->chave);
        EXPECT_EQ(l[1], r.nota->modelo);
        EXPECT_EQ(l[10], r.nota->situacao);
        EXPECT_EQ(l[9].find('.'), std::string::npos) << l[9];
        if (!r.ok || r.nota->modelo != "55" || l[9].find_first_not_of("0123456789,") != std::string::npos) continue;
        // The DANFE prints the total as 1.234,56; the listing as 1234,56.
        std::string valor = l[9];
        std::replace(valor.begin(), valor.end(), ',', '.');
        const std::string texto = texto_corrido(texto_pdf(*r.pdf_path));
        EXPECT_NE(texto.find(fmt_money(valor)), std::string::npos) << valor;
        ++danfes;
    }
    EXPECT_GT(danfes, 10u);
}

// Each damaged or malicious archive or member gives one failed row naming it; a good member
// beside it still converts.
TEST(Zip, DefeitosDaoUmaLinhaDeErroCadaEOLoteSegue) {
    PastaTemporaria pasta;
    const std::string boa = _nfce("1");
    const fs::path cifrado = pasta / "cifrado.zip", truncado = pasta / "truncado.zip",
                   corrompido = pasta / "corrompido.zip", bomba = pasta / "bomba.zip", mentira = pasta / "mentira.zip",
                   enorme = pasta / "enorme.zip";
    criar_zip(cifrado, {{"secreta.xml", boa, true}, {"aberta.xml", boa}});
    criar_zip(truncado, {{"a.xml", boa}, {"b.xml", _nfce("2")}});
    fs::resize_file(truncado, fs::file_size(truncado) - 30);
    // Deflate of one repeated byte reaches about 1,000 times: far beyond any XML.
    criar_zip(bomba, {{"zeros.xml", std::string(4u << 20, '0')}, {"grande.xml", std::string(17u << 20, ' ')}});
    criar_zip(mentira, {{"mentira.xml", boa}});
    declarar_tamanho(mentira, "mentira.xml", 100);
    // 2 members that declare 600 MB each: more than an archive may hold, refused before reading.
    criar_zip(enorme, {{"a.xml", boa}, {"b.xml", boa}});
    declarar_tamanho(enorme, "a.xml", 600u << 20);
    declarar_tamanho(enorme, "b.xml", 600u << 20);
    {
        // One byte of the compressed data changed: the checksum does not agree.
        criar_zip(corrompido, {{"a.xml", boa}});
        std::string bytes = ler_arquivo(corrompido);
        bytes[30 + 5 + 40] ^= 0x55;
        escrever_arquivo(corrompido, bytes);
    }

    const std::vector<Entrada> entradas =
        expandir_zips({cifrado.string(), truncado.string(), corrompido.string(), bomba.string(), mentira.string(),
                       enorme.string(), (pasta / "falta.zip").string()});
    const std::vector<ResultadoItem> r = processar_lote(entradas, (pasta / "saida").string());
    const auto z = [](const fs::path& p) { return "'" + p.string() + "'"; };
    const std::vector<std::pair<bool, std::string>> esperados = {
        {false, "Erro ao ler ZIP: 'secreta.xml' em " + z(cifrado) +
                    " está protegido por senha; extraia-o com a senha e selecione os XML"},
        {true, "DANFCE gerado"},
        {false, "Erro ao ler ZIP: " + z(truncado) +
                    " não é um arquivo ZIP, ou está incompleto (o diretório do fim do arquivo não foi encontrado)"},
        {false, "Erro ao ler ZIP: 'a.xml' em " + z(corrompido)},
        {false, "Erro ao ler ZIP: 'zeros.xml' em " + z(bomba) + " se expande "},
        {false,
         "Erro ao ler ZIP: 'grande.xml' em " + z(bomba) + " tem 17,0 MB descompactado, mais que o limite de 16,0 MB"},
        {false, "Erro ao ler ZIP: 'mentira.xml' em " + z(mentira) +
                    " tem mais dados do que o tamanho que declara: o arquivo ZIP está corrompido ou foi adulterado"},
        {false,
         "Erro ao ler ZIP: " + z(enorme) + " tem mais de 1024,0 MB de XML descompactado, o limite de um arquivo ZIP"},
        {false, "Erro ao ler ZIP: " + z(pasta / "falta.zip") + " não foi possível abrir ou ler o arquivo"},
    };
    ASSERT_EQ(r.size(), esperados.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(fmt_entrada(r[i]));
        EXPECT_EQ(r[i].ok, esperados[i].first);
        EXPECT_EQ(r[i].mensagem.substr(0, esperados[i].second.size()), esperados[i].second) << r[i].mensagem;
    }
    EXPECT_NE(r[3].mensagem.find("está corrompido"), std::string::npos) << r[3].mensagem;
    EXPECT_NE(r[4].mensagem.find("(bomba ZIP)"), std::string::npos) << r[4].mensagem;
    EXPECT_EQ(_arquivos_em(pasta / "saida"), std::vector<std::string>{"aberta.pdf"});
}

// A member's name is only a name: its folders, a way up or a root never leave the output
// folder, and characters Windows refuses in a name become '_'.
TEST(Zip, NomeDeMembroNuncaSaiDaPastaDeSaida) {
    PastaTemporaria pasta;
    const fs::path zip = pasta / "hostil.zip";
    const std::string boa = _nfce("1");
    criar_zip(zip, {{"../fora.xml", boa},
                    {"/abs/fora.xml", boa},
                    {"a\\..\\..\\win.xml", boa},
                    {"C:nota.xml", boa},
                    {"dois:pontos?.xml", boa}});
    fs::create_directories(pasta / "dentro");
    const std::vector<ResultadoItem> r =
        processar_lote(expandir_zips({zip.string()}), (pasta / "dentro/saida").string());
    ASSERT_EQ(r.size(), 5u);
    for (const ResultadoItem& item : r) EXPECT_TRUE(item.ok) << fmt_entrada(item) << ": " << item.mensagem;
    EXPECT_EQ(_arquivos_em(pasta / "dentro"),
              (std::vector<std::string>{"saida", "saida/dois_pontos_.pdf", "saida/fora (2).pdf", "saida/fora.pdf",
                                        "saida/nota.pdf", "saida/win.pdf"}));
    EXPECT_EQ(_arquivos_em(pasta.caminho()),
              (std::vector<std::string>{"dentro", "dentro/saida", "dentro/saida/dois_pontos_.pdf",
                                        "dentro/saida/fora (2).pdf", "dentro/saida/fora.pdf", "dentro/saida/nota.pdf",
                                        "dentro/saida/win.pdf", "hostil.zip"}));
    EXPECT_FALSE(fs::exists("/abs/fora.pdf"));
}

// The folder search finds archives beside the XML files, in the same sorted order.
TEST(Zip, BuscaNaPastaAchaZips) {
    PastaTemporaria pasta;
    fs::create_directories(pasta / "lote");
    criar_zip(pasta / "lote/b.zip", {{"x.xml", _nfce("1")}, {"y.xml", _nfce("2")}});
    escrever_arquivo(pasta / "lote/a.xml", _nfce("3"));
    escrever_arquivo(pasta / "lote/c.xml", _nfce("4"));
    const std::vector<Entrada> entradas = expandir_zips(buscar_xmls((pasta / "lote").string()));
    std::vector<std::string> vistos;
    for (const Entrada& e : entradas) vistos.push_back(fmt_entrada(e));
    const fs::path lote = pasta / "lote";
    const std::string zip = (lote / "b.zip").string();
    EXPECT_EQ(vistos, (std::vector<std::string>{(lote / "a.xml").string(), zip + " › x.xml", zip + " › y.xml",
                                                (lote / "c.xml").string()}));
}
