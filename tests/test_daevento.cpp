// The printed event, read back from its PDF as a user reads it: its name, the note, the
// dates and protocol, the texts of its type, the mark of an event the authority did not
// register, and the key's barcode.
#include <gtest/gtest.h>

#include <filesystem>

#include "daevento.hpp"
#include "support/fixtures.hpp"
#include "support/leitura_pdf.hpp"
#include "support/pasta_temporaria.hpp"

using namespace talvora;
using namespace talvora::teste;

namespace {

EventoFiscal evento_de(const EventoFixture& f) {
    const std::string xml = gerar_evento(f);
    const DocumentoFiscal doc = analisar_documento("evento.xml", xml);
    return *ler_evento(doc.root.raiz(), "evento.xml");
}

// The PDF of `evento` written in `pasta`.
std::filesystem::path desenhar(const EventoFiscal& evento, const PastaTemporaria& pasta) {
    const std::filesystem::path pdf = pasta / "evento.pdf";
    escrever_arquivo(pdf, renderizar_daevento(ler_daevento(evento)));
    return pdf;
}

EventoFixture do_tipo(std::string tipo) {
    EventoFixture e;
    e.tp_evento = std::move(tipo);
    return e;
}

}  // namespace

TEST(Daevento, CadaTipoComSeusTextos) {
    struct Caso {
        EventoFixture evento;
        std::vector<std::string> presentes, ausentes;
    };
    const std::string chave = "3524 0312 3456 7800 0195 5500 1000 0001 2310 0000 1236";
    const Caso casos[] = {
        {do_tipo("110110"),
         {"CARTA DE CORREÇÃO ELETRÔNICA", "CORREÇÃO ONDE SE LE VOLUME 1 LEIA-SE VOLUME 2",
          "CONDIÇÕES DE USO A Carta de Correção é disciplinada pelo § 1º-A do art. 7º do Convênio S/N"},
         {"JUSTIFICATIVA", "EVENTO SEM PROTOCOLO DE REGISTRO"}},
        {do_tipo("110111"),
         {"CANCELAMENTO", "JUSTIFICATIVA PEDIDO CANCELADO PELO CLIENTE", "PROTOCOLO DA NOTA CANCELADA",
          "135240000000001"},
         {"CORREÇÃO", "DESCRIÇÃO"}},
        {do_tipo("110140"), {"EPEC - EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA", "DESCRIÇÃO Registro prévio"}, {}},
        {do_tipo("210200"), {"CONFIRMAÇÃO DA OPERAÇÃO", "DESCRIÇÃO O destinatário confirma"}, {}},
        {do_tipo("210210"), {"CIÊNCIA DA OPERAÇÃO", "DESCRIÇÃO O destinatário declara ter conhecimento"}, {}},
        {do_tipo("210220"), {"DESCONHECIMENTO DA OPERAÇÃO", "DESCRIÇÃO O destinatário declara desconhecer"}, {}},
        {do_tipo("210240"),
         {"OPERAÇÃO NÃO REALIZADA", "JUSTIFICATIVA PEDIDO CANCELADO PELO CLIENTE",
          "DESCRIÇÃO O destinatário declara que a operação"},
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.evento.tp_evento);
        PastaTemporaria pasta;
        const auto pdf = desenhar(evento_de(c.evento), pasta);
        const std::string texto = texto_corrido(texto_pdf(pdf));
        std::vector<std::string> presentes = c.presentes;
        for (const char* comum : {"CHAVE DE ACESSO DA NF-E", "TIPO DO EVENTO ", "DATA E HORA DO EVENTO",
                                  "06/03/2024 10:00:00", "06/03/2024 10:00:05", "135240000000099", "12.345.678/0001-95",
                                  "135 - Evento registrado e vinculado a NF-e"})
            presentes.push_back(texto_corrido(comum));
        presentes.push_back(chave);
        presentes.push_back(c.evento.tp_evento);
        for (const std::string& p : presentes) EXPECT_NE(texto.find(p), std::string::npos) << p << "\n" << texto;
        for (const std::string& a : c.ausentes) EXPECT_EQ(texto.find(a), std::string::npos) << a << "\n" << texto;
        const InfoPdf info = info_pdf(pdf);
        ASSERT_EQ(info.paginas, 1);
        EXPECT_NEAR(info.tamanhos[0].largura_pt, 595.3, 0.5);
        EXPECT_NEAR(info.tamanhos[0].altura_pt, 841.9, 0.5);
    }
}

TEST(Daevento, CodigoDeBarrasDaChave) {
    PastaTemporaria pasta;
    const auto pdf = desenhar(evento_de(do_tipo("110110")), pasta);
    EXPECT_EQ(codigos_do_topo(pdf), std::vector<std::string>{"35240312345678000195550010000001231000001236"});
}

// Without an answer 135, 136 or 155 the event is printed with the mark; the number and
// series appear only when the batch set them.
TEST(Daevento, SemProtocoloDeRegistroENotaDoLote) {
    struct Caso {
        const char* c_stat;
        bool marca;
    };
    for (const Caso c :
         {Caso{"135", false}, Caso{"136", false}, Caso{"155", false}, Caso{"573", true}, Caso{"", true}}) {
        SCOPED_TRACE(c.c_stat);
        EventoFixture f = do_tipo("110111");
        f.c_stat = c.c_stat;
        EventoFiscal ev = evento_de(f);
        ev.nota_numero = "123";
        ev.nota_serie = "1";
        PastaTemporaria pasta;
        const std::string texto = texto_corrido(texto_pdf(desenhar(ev, pasta)));
        EXPECT_EQ(texto.find("EVENTO SEM PROTOCOLO DE REGISTRO") != std::string::npos, c.marca) << texto;
        EXPECT_NE(texto.find("NÚMERO SÉRIE MODELO CNPJ/CPF DO EMITENTE 123 1 NF-e"), std::string::npos) << texto;
    }
}

TEST(Daevento, HomologacaoEDataInvalida) {
    EventoFixture f = do_tipo("110110");
    f.tp_amb = "2";
    PastaTemporaria pasta;
    EXPECT_NE(texto_corrido(texto_pdf(desenhar(evento_de(f), pasta))).find("SEM VALOR FISCAL"), std::string::npos);

    f.dh_evento = "06/03/2024";
    try {
        ler_daevento(evento_de(f));
        ADD_FAILURE() << "aceita";
    } catch (const XmlInvalido& e) {
        EXPECT_STREQ(e.what(), "data/hora inválida em dhEvento: '06/03/2024'");
    }
}

// A correction letter of the longest text the layout allows still reads whole, over pages
// if it must.
TEST(Daevento, TextoLongoContinuaNaPagina) {
    EventoFixture f = do_tipo("110110");
    f.x_correcao.clear();
    for (int i = 0; i < 400; ++i) f.x_correcao += "PALAVRA" + std::to_string(i) + " ";
    PastaTemporaria pasta;
    const auto pdf = desenhar(evento_de(f), pasta);
    const std::string texto = texto_corrido(texto_pdf(pdf));
    for (const char* p : {"PALAVRA0 ", "PALAVRA199 ", "PALAVRA399"}) EXPECT_NE(texto.find(p), std::string::npos) << p;
    EXPECT_TRUE(qpdf_ok(pdf));
}
