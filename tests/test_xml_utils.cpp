#include <gtest/gtest.h>

#include <map>
#include <system_error>

#include "support/fixtures.hpp"
#include "support/pasta_temporaria.hpp"
#include "xml_utils.hpp"

using namespace talvora;
using namespace talvora::teste;

namespace {

const std::string NS = "http://www.portalfiscal.inf.br/nfe";

// A minimal document: `corpo` goes inside infNFe (NF-e namespace as default).
std::string nfe(const std::string& corpo, const std::string& id = "NFe35240312345678000195650010000001231000001234") {
    return "<NFe xmlns=\"" + NS + "\"><infNFe Id=\"" + id + "\" versao=\"4.00\">" + corpo + "</infNFe></NFe>";
}

struct Arquivo {
    PastaTemporaria pasta;
    std::string caminho;
    explicit Arquivo(const std::string& conteudo, const std::string& nome = "nota.xml") {
        caminho = (pasta / nome).string();
        escrever_arquivo(caminho, conteudo);
    }
};

std::string mensagem_xml_invalido(const std::string& conteudo) {
    Arquivo a(conteudo);
    try {
        carregar_documento(a.caminho);
    } catch (const XmlInvalido& e) {
        return e.what();
    }
    return "(aceito)";
}

}  // namespace

TEST(Loader, AceitaNfceENfe) {
    NotaFixture nfce;
    Arquivo a(gerar_xml(nfce));
    const DocumentoFiscal d = carregar_documento(a.caminho);
    EXPECT_EQ(d.caminho, a.caminho);
    EXPECT_EQ(d.modelo, "65");
    EXPECT_EQ(d.chave, "35240312345678000195650010000001231000001234");
    EXPECT_EQ(d.numero, "123");
    EXPECT_EQ(nome_situacao(d.situacao.uso), "autorizada");
    EXPECT_EQ(d.xml, gerar_xml(nfce));
    EXPECT_EQ(d.root.raiz().nome_qualificado(), "{" + NS + "}nfeProc");

    Arquivo b(gerar_xml(nfe_com_itens(3)));
    EXPECT_EQ(carregar_documento(b.caminho).modelo, "55");
}

TEST(Loader, Rejeicoes) {
    const std::string sem_infnfe = "Não parece ser um XML de NFe/NFCe (tag infNFe não encontrada)";
    const std::map<std::string, std::string> casos = {
        // root itself is infNFe: the search starts below the root
        {"<infNFe xmlns=\"" + NS + "\"><ide><mod>55</mod></ide></infNFe>", sem_infnfe},
        // no namespace at all
        {"<NFe><infNFe><ide><mod>55</mod></ide></infNFe></NFe>", sem_infnfe},
        // another namespace
        {"<NFe xmlns=\"urn:x\"><infNFe><ide><mod>55</mod></ide></infNFe></NFe>", sem_infnfe},
        {nfe("<x><ide><mod>55</mod></ide></x>"), "Tag <ide> não encontrada no XML"},
        {nfe("<ide><mod>57</mod></ide>"), "Modelo de documento não suportado (mod=57)"},
        {nfe("<ide><mod></mod></ide>"), "Modelo de documento não suportado (mod=?)"},
        {nfe("<ide><mod> \t </mod></ide>"), "Modelo de documento não suportado (mod=?)"},
        {nfe("<ide/>"), "Modelo de documento não suportado (mod=?)"},
        {nfe("<ide><mod>5 5</mod></ide>"), "Modelo de documento não suportado (mod=5 5)"},
    };
    for (const auto& [xml, esperado] : casos) EXPECT_EQ(mensagem_xml_invalido(xml), esperado) << xml;
}

TEST(Loader, MalFormado) {
    for (const std::string conteudo : {"", "<NFe>", "<a></b>", "texto solto"}) {
        const std::string msg = mensagem_xml_invalido(conteudo);
        EXPECT_EQ(msg.rfind("XML mal formado: ", 0), 0u) << msg;
        EXPECT_GT(msg.size(), std::string("XML mal formado: ").size());
    }
    EXPECT_NE(mensagem_xml_invalido("<a>\n</b>").find("linha 2"), std::string::npos);
    // The first fault is the one reported, not what the parser met after it.
    const std::string primeiro = mensagem_xml_invalido("<a>\n<b>\n</a>\n");
    EXPECT_NE(primeiro.find("mismatch"), std::string::npos) << primeiro;
    EXPECT_NE(primeiro.find("linha 3"), std::string::npos) << primeiro;
    // A prefix bound to no namespace.
    const std::string prefixo = mensagem_xml_invalido(nfe("<ide><mod>55</mod><x:y/></ide>"));
    EXPECT_EQ(prefixo.rfind("XML mal formado: ", 0), 0u) << prefixo;
}

TEST(Loader, PrefixoENamespacePadraoSaoIguais) {
    const std::string xml = "<n:nfeProc xmlns:n=\"" + NS +
                            "\"><n:NFe><n:infNFe Id=\"NFe123\"><n:ide><n:mod>65</n:mod>"
                            "<n:nNF>9</n:nNF></n:ide></n:infNFe></n:NFe><n:protNFe><n:infProt><n:cStat>151</n:cStat>"
                            "</n:infProt></n:protNFe></n:nfeProc>";
    Arquivo a(xml);
    const auto d = carregar_documento(a.caminho);
    EXPECT_EQ(d.modelo, "65");
    EXPECT_EQ(d.chave, "123");
    EXPECT_EQ(d.numero, "9");
    EXPECT_EQ(nome_situacao(d.situacao.uso), "cancelada");
}

TEST(Loader, CamposDerivados) {
    struct Caso {
        std::string corpo, id, numero, situacao, chave;
    };
    const Caso casos[] = {
        {"<ide><mod> 65 </mod></ide>", "NFe1", "?", "desconhecida", "1"},
        {"<ide><mod>65</mod><nNF>  </nNF></ide>", "", "", "desconhecida", ""},
        {"<ide><mod>65</mod><nNF> 42 </nNF></ide><x><cStat>100</cStat></x>", "NFe", "42", "autorizada", ""},
        {"<ide><mod>65</mod><nNF/></ide><cStat>101</cStat>", "ÇÃOabc", "?", "cancelada", "ÇÃOabc"},
        {"<ide><mod>65</mod></ide><cStat>110</cStat><cStat>100</cStat>", "NFe1", "?", "denegada", "1"},
        {"<ide><mod>65</mod></ide><cStat> </cStat>", "NFe1", "?", "desconhecida", "1"},
        // Only the letters NFe fall away: a bare key keeps all its 44 digits.
        {"<ide><mod>65</mod></ide>", "35240312345678000195650010000001231000001234", "?", "desconhecida",
         "35240312345678000195650010000001231000001234"},
        {"<ide><mod>65</mod></ide>", "nfe1", "?", "desconhecida", "nfe1"},
        {"<ide><mod>65</mod></ide>", " NFe 1 ", "?", "desconhecida", "1"},
    };
    for (const auto& c : casos) {
        std::string xml = "<NFe xmlns=\"" + NS + "\"><infNFe" + (c.id.empty() ? "" : " Id=\"" + c.id + "\"") + ">" +
                          c.corpo + "</infNFe></NFe>";
        Arquivo a(xml);
        const auto d = carregar_documento(a.caminho);
        EXPECT_EQ(d.numero, c.numero) << xml;
        EXPECT_EQ(nome_situacao(d.situacao.uso), c.situacao) << xml;
        EXPECT_EQ(d.chave, c.chave) << xml;
    }
}

// A homologated cancellation event carried beside the note counts as its cancellation,
// whatever the protocol's own status says; the row and both renderers read it from here.
TEST(Loader, EventoDeCancelamentoHomologado) {
    const NotaFixture base = nfe_com_itens(1);
    const std::string chave = base.chave, outra = "35240312345678000195550010000009991000009990";
    const auto com_evento = [&](const std::string& evento, const std::string& c_stat = "100") {
        NotaFixture n = base;
        n.c_stat = c_stat;
        n.extra_raiz = evento;
        return gerar_xml(n);
    };
    const auto sem_declaracao = [](const std::string& xml) { return xml.substr(xml.find("?>") + 2); };
    NotaFixture sem_protocolo = base;
    sem_protocolo.com_protocolo = false;
    struct Caso {
        const char* nome;
        std::string xml;
        SituacaoUso uso;
        const char* situacao;
    };
    const Caso casos[] = {
        {"registrado (135)", com_evento(evento_processado(chave)), SituacaoUso::Cancelada, "cancelada"},
        {"fora de prazo (155)", com_evento(evento_processado(chave, "110111", "155")), SituacaoUso::Cancelada,
         "cancelada"},
        {"não vinculado (136)", com_evento(evento_processado(chave, "110111", "136")), SituacaoUso::Cancelada,
         "cancelada"},
        {"rejeitado (573)", com_evento(evento_processado(chave, "110111", "573")), SituacaoUso::Autorizada,
         "autorizada"},
        {"sem resposta", com_evento(evento_processado(chave, "110111", "")), SituacaoUso::Autorizada, "autorizada"},
        {"carta de correção", com_evento(evento_processado(chave, "110110")), SituacaoUso::Autorizada, "autorizada"},
        {"outra chave", com_evento(evento_processado(outra)), SituacaoUso::Autorizada, "autorizada"},
        {"ao lado do nfeProc", "<lote>" + sem_declaracao(com_evento("")) + evento_processado(chave) + "</lote>",
         SituacaoUso::Cancelada, "cancelada"},
        {"sem protocolo", "<lote>" + sem_declaracao(gerar_xml(sem_protocolo)) + evento_processado(chave) + "</lote>",
         SituacaoUso::Cancelada, "cancelada"},
        {"denegada", com_evento("", "302"), SituacaoUso::Denegada, "denegada"},
        {"cancelada pelo protocolo", com_evento("", "101"), SituacaoUso::Cancelada, "cancelada"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Arquivo a(c.xml);
        const DocumentoFiscal d = carregar_documento(a.caminho);
        EXPECT_EQ(nome_situacao(d.situacao.uso), c.situacao);
        EXPECT_EQ(classificar_uso(d.root.raiz()), c.uso);
    }
}

TEST(Loader, TextoDoElemento) {
    // Internal entities are expanded; documents that point outside themselves are in test_hostil.
    const std::string xml = "<!DOCTYPE r [<!ENTITY interna \"texto interno\">]><r xmlns=\"" + NS +
                            "\"><a>x<!--c-->y<![CDATA[<z>]]>&amp;<?pi?>w<b/>depois</a>"
                            "<vazio/><branco> </branco><ent>&#233;</ent><int>&interna;</int></r>";
    const ArvoreXml arv = analisar_xml(xml);
    const Elemento r = arv.raiz();
    EXPECT_EQ(r.filho("a").texto().value_or("(nada)"), "xy<z>&w");
    EXPECT_FALSE(r.filho("vazio").texto().has_value());
    EXPECT_EQ(r.filho("branco").texto().value_or("(nada)"), " ");
    EXPECT_EQ(r.filho("ent").texto_aparado(), "é");
    EXPECT_EQ(r.filho("int").texto_aparado(), "texto interno");
    EXPECT_FALSE(r.filho("inexistente"));
    EXPECT_EQ(r.filho("a").filho("b").texto(), std::nullopt);
}

TEST(Loader, DocumentoComESemDtdLidosIgual) {
    // A document with a DTD is read through another path than one without: the same body
    // must read the same either way.
    const std::string corpo = "<r xmlns=\"" + NS + "\" xmlns:n=\"" + NS +
                              "\" xmlns:o=\"urn:outro\" Id=\"a&amp;b\" o:Id=\"fora\">"
                              "<a>x<!--c-->y<![CDATA[<z>]]>&#233;<?pi?>w<b/>depois</a>"
                              "<o:a>alheio</o:a><n:a>segundo</n:a><o:c><d>fundo</d></o:c><a/>"
                              "<e><f><g>1</g></f><g>2</g></e><branco> </branco></r>";
    for (const std::string prologo : {"", "<!DOCTYPE r []>"}) {
        SCOPED_TRACE(prologo);
        const ArvoreXml arv = analisar_xml(prologo + corpo);
        const Elemento r = arv.raiz();
        EXPECT_EQ(r.nome_qualificado(), "{" + NS + "}r");
        EXPECT_EQ(r.atributo("Id").value_or("(nada)"), "a&b");
        EXPECT_FALSE(r.filho("a").atributo("Id").has_value());
        EXPECT_EQ(r.filho("a").texto().value_or("(nada)"), "xy<z>éw");
        EXPECT_EQ(r.filhos("a").size(), 3u);
        EXPECT_EQ(r.filhos("a")[1].texto().value_or("(nada)"), "segundo");
        EXPECT_FALSE(r.filhos("a")[2].texto().has_value());
        EXPECT_FALSE(r.filho("c"));
        EXPECT_EQ(r.buscar("d").texto_aparado(), "fundo");  // below an element of another namespace
        EXPECT_EQ(r.buscar("g").texto_aparado(), "1");
        EXPECT_EQ(r.filho("e").filho("g").texto_aparado(), "2");
        EXPECT_FALSE(r.filho("e").filho("f").buscar("f"));
        EXPECT_EQ(r.filho("branco").texto().value_or("(nada)"), " ");
        EXPECT_EQ(r.filho("e").espaco_nomes(), NS);
    }
}

TEST(Loader, Latin1ComAcentos) {
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                               nfe("<ide><mod>55</mod><natOp>Venda de produ\xE7\xE3o</natOp></ide>");
    Arquivo a(latin1);
    const auto d = carregar_documento(a.caminho);
    EXPECT_EQ(d.root.raiz().buscar("natOp").texto_aparado(), "Venda de produção");
    EXPECT_NE(d.xml.find("produção"), std::string::npos);
}

TEST(Loader, DeclaracaoDeCodificacaoIgnorada) {
    // Valid UTF-8 that claims to be Latin-1 is still read as UTF-8.
    Arquivo a("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + nfe("<ide><mod>55</mod><natOp>ação</natOp></ide>"));
    EXPECT_EQ(carregar_documento(a.caminho).root.raiz().buscar("natOp").texto_aparado(), "ação");
}

TEST(Loader, BomUtf8FicaNoTexto) {
    const std::string xml = "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + nfe("<ide><mod>55</mod></ide>");
    Arquivo a(xml);
    const auto d = carregar_documento(a.caminho);
    EXPECT_EQ(d.xml, xml);
    EXPECT_EQ(d.modelo, "55");
}

TEST(Loader, ErrosQueNaoSaoRejeicao) {
    // Latin-1 and malformed: the parser's own error, not XmlInvalido.
    {
        Arquivo a("<NFe>\xE9</x>");
        EXPECT_THROW(
            {
                try {
                    carregar_documento(a.caminho);
                } catch (const XmlInvalido&) {
                    FAIL() << "não deveria ser XmlInvalido";
                }
            },
            ErroAnaliseXml);
    }
    // UTF-16 with BOM: not UTF-8, so Latin-1, and then malformed.
    {
        std::string utf16 = "\xFF\xFE";
        for (char c : std::string("<NFe/>")) {
            utf16 += c;
            utf16 += '\0';
        }
        Arquivo a(utf16);
        EXPECT_THROW(carregar_documento(a.caminho), ErroAnaliseXml);
    }
    // Missing file and a folder: the system's I/O error, naming the path.
    {
        PastaTemporaria p;
        const std::string faltando = (p / "nao-existe.xml").string();
        try {
            carregar_documento(faltando);
            FAIL();
        } catch (const std::system_error& e) {
            EXPECT_NE(std::string(e.what()).find(faltando), std::string::npos);
            EXPECT_EQ(e.code().value(), ENOENT);
        }
        EXPECT_THROW(carregar_documento(p.caminho().string()), std::system_error);
    }
}
