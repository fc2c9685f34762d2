// Event files as the loader meets them: every form they come in loads as the same event, its
// answer found or not; a note stays a note whatever events it carries, and a file that is
// neither keeps its rejection.
#include <gtest/gtest.h>

#include <filesystem>

#include "evento_fiscal.hpp"
#include "support/corpus.hpp"
#include "support/fixtures.hpp"
#include "support/pasta_temporaria.hpp"

using namespace talvora;
using namespace talvora::teste;

namespace {

ArquivoFiscal carregar_texto(const std::string& xml) {
    PastaTemporaria pasta;
    const std::string caminho = (pasta / "evento.xml").string();
    escrever_arquivo(caminho, xml);
    return carregar_arquivo_fiscal(caminho);
}

EventoFiscal evento_de(const std::string& xml) {
    ArquivoFiscal a = carregar_texto(xml);
    if (!std::holds_alternative<EventoFiscal>(a)) throw std::runtime_error("carregado como nota");
    return std::get<EventoFiscal>(std::move(a));
}

EventoFixture com(FormaEvento forma, std::string tipo = "110110", std::string c_stat = "135") {
    EventoFixture e;
    e.forma = forma;
    e.tp_evento = std::move(tipo);
    e.c_stat = std::move(c_stat);
    return e;
}

}  // namespace

TEST(EventoFiscal, CadaFormaDoArquivo) {
    struct Caso {
        const char* nome;
        EventoFixture evento;
        bool tem_evento, respondido, registrado;
    };
    EventoFixture outra_chave = com(FormaEvento::processado);
    outra_chave.ch_resposta = "35240312345678000195550010000009991000009999";
    const Caso casos[] = {
        {"procEventoNFe registrado", com(FormaEvento::processado), true, true, true},
        {"procEventoNFe não vinculado (136)", com(FormaEvento::processado, "110110", "136"), true, true, true},
        {"cancelamento fora de prazo (155)", com(FormaEvento::processado, "110111", "155"), true, true, true},
        {"rejeitado (573)", com(FormaEvento::processado, "110111", "573"), true, true, false},
        {"resposta de outra nota", outra_chave, true, false, false},
        {"evento avulso", com(FormaEvento::avulso, "110110", ""), true, false, false},
        {"pedido SOAP", com(FormaEvento::pedido_soap, "110111", ""), true, false, false},
        {"pedido e resposta", com(FormaEvento::pedido_e_resposta, "110111"), true, true, true},
        {"só a resposta", com(FormaEvento::so_resposta, "110111"), false, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const EventoFiscal e = evento_de(gerar_evento(c.evento));
        EXPECT_EQ(e.tipo, c.evento.tp_evento);
        EXPECT_EQ(e.chave, c.evento.chave);
        EXPECT_EQ(e.sequencia, "1");
        EXPECT_EQ(e.tem_evento, c.tem_evento);
        EXPECT_EQ(e.respondido, c.respondido);
        EXPECT_EQ(e.registrado, c.registrado);
        if (c.respondido) {
            EXPECT_EQ(e.protocolo, "135240000000099");
        }
        if (!c.tem_evento) continue;
        EXPECT_EQ(e.autor, "12345678000195");
        EXPECT_EQ(e.data, "2024-03-06T10:00:00-03:00");
        if (e.tipo == "110110") {
            EXPECT_EQ(e.correcao, "ONDE SE LE VOLUME 1 LEIA-SE VOLUME 2");
            EXPECT_TRUE(e.condicoes_uso.starts_with("A Carta de Correção é disciplinada")) << e.condicoes_uso;
        } else {
            EXPECT_EQ(e.justificativa, "PEDIDO CANCELADO PELO CLIENTE");
            EXPECT_EQ(e.protocolo_nota, "135240000000001");
        }
    }
}

TEST(EventoFiscal, NotaComEventosContinuaNota) {
    NotaFixture nota = nfe_com_itens(1);
    EventoFixture cancelamento = com(FormaEvento::processado, "110111");
    const std::string proc = gerar_evento(cancelamento);
    nota.extra_raiz = proc.substr(proc.find("<procEventoNFe"));
    const ArquivoFiscal a = carregar_texto(gerar_xml(nota));
    ASSERT_TRUE(std::holds_alternative<DocumentoFiscal>(a));
    EXPECT_EQ(std::get<DocumentoFiscal>(a).situacao.uso, SituacaoUso::Cancelada);
}

TEST(EventoFiscal, SemNotaNemEventoContinuaRecusado) {
    const std::string ns = "http://www.portalfiscal.inf.br/nfe";
    for (const std::string& xml :
         std::vector<std::string>{"<inutNFe xmlns=\"" + ns + "\"><infInut/></inutNFe>",
                                  "<evento versao=\"1.00\"><infEvento/></evento>",  // no namespace
                                  "<evento xmlns=\"" + ns + "\"/>"}) {
        SCOPED_TRACE(xml);
        try {
            carregar_texto(xml);
            ADD_FAILURE() << "aceito";
        } catch (const XmlInvalido& e) {
            EXPECT_STREQ(e.what(), "Não parece ser um XML de NFe/NFCe (tag infNFe não encontrada)");
        }
    }
}

TEST(EventoFiscal, NumeroESerieDaChave) {
    EXPECT_EQ(numero_da_chave("35180803102452000172550010000476051695511860"), "47605");
    EXPECT_EQ(serie_da_chave("35180803102452000172550010000476051695511860"), "1");
    EXPECT_EQ(numero_da_chave("35180803102452000172550000000000001695511860"), "0");
    EXPECT_EQ(serie_da_chave("35180803102452000172550000000000001695511860"), "0");
    EXPECT_EQ(numero_da_chave("3518080310245200017255001000047605169551186"), "");  // 43 digits
    EXPECT_EQ(numero_da_chave("3518080310245200017255001000047605169551186X"), "");
}

TEST(EventoFiscal, NomesDosEventos) {
    EXPECT_EQ(nome_evento("110110"), "carta de correção");
    EXPECT_EQ(nome_evento("110111"), "cancelamento");
    EXPECT_EQ(nome_evento("210240"), "operação não realizada");
    EXPECT_EQ(nome_evento("999999"), "evento 999999");
}

// The corpus's event files: a correction letter as a bare evento, and a cancellation request
// inside the web-service message that carried it; neither with an answer.
TEST(EventoFiscal, ArquivosDoCorpus) {
    const auto do_corpus = [](std::string_view nome) {
        for (const std::filesystem::path& p : arquivos_corpus())
            if (p.filename() == nome) return std::get<EventoFiscal>(carregar_arquivo_fiscal(p.string()));
        throw std::runtime_error("fora do corpus: " + std::string(nome));
    };
    const EventoFiscal carta = do_corpus("35180803102452000172550010000476051695511860-01-cce.xml");
    EXPECT_EQ(carta.tipo, "110110");
    EXPECT_EQ(carta.correcao, "VOLUME: 4 VOLUMES");
    EXPECT_FALSE(carta.respondido);
    const EventoFiscal cancelamento = do_corpus("exemplo_xml_sefazCancela.xml");
    EXPECT_EQ(cancelamento.tipo, "110111");
    EXPECT_EQ(cancelamento.chave, "35150300822602000124550010009923461099234656");
    EXPECT_EQ(cancelamento.justificativa, "Preenchimento incorreto dos dados");
    EXPECT_FALSE(cancelamento.registrado);
}
