// Events beside their notes in one batch, as an ERP export or a mailbox folder holds them:
// each event file gets its own PDF and row, and a registered cancellation marks its note's
// PDF, row and listing line as an embedded one would, whatever the order of the files, in
// folders and in a ZIP alike. Without the event files the same notes print as authorised.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "busca_xml.hpp"
#include "processor.hpp"
#include "relatorio_csv.hpp"
#include "support/arquivos_zip.hpp"
#include "support/fixtures.hpp"
#include "support/leitura_pdf.hpp"
#include "support/pasta_temporaria.hpp"

namespace fs = std::filesystem;
using namespace talvora;
using namespace talvora::teste;

namespace {

// The key of a note of this test: issuer, model, series 1 and number `numero`.
std::string chave(const std::string& modelo, int numero) {
    char n[10];
    std::snprintf(n, sizeof n, "%09d", numero);
    return "35240312345678000195" + modelo + "001" + n + "1" + "00001234" + "5";
}

NotaFixture nota(const std::string& modelo, int numero) {
    NotaFixture n = modelo == "55" ? nfe_com_itens(2) : NotaFixture{};
    n.numero = std::to_string(numero);
    n.chave = chave(modelo, numero);
    return n;
}

EventoFixture evento(const std::string& modelo, int numero, std::string tipo, std::string c_stat = "135",
                     std::string seq = "1", FormaEvento forma = FormaEvento::processado) {
    EventoFixture e;
    e.chave = chave(modelo, numero);
    e.tp_evento = std::move(tipo);
    e.c_stat = std::move(c_stat);
    e.n_seq = std::move(seq);
    e.forma = forma;
    return e;
}

struct Arquivo {
    std::string nome;  // file name (with the folder under which it stands)
    std::string xml;
    std::string mensagem;              // the row it gives in the batch with the events
    std::string mensagem_sem_eventos;  // in the batch of the notes alone; empty for an event
    std::string situacao;              // the listing's status of a note; empty for an event
    std::string cartas;                // the listing's correction letters of a note
    bool cancelada = false;
};

Arquivo de_nota(std::string nome, std::string xml, std::string mensagem, std::string mensagem_sem_eventos,
                std::string situacao, std::string cartas) {
    const bool cancelada = situacao == "cancelada";
    return Arquivo{
        std::move(nome),   std::move(xml), std::move(mensagem), std::move(mensagem_sem_eventos), std::move(situacao),
        std::move(cartas), cancelada};
}

Arquivo de_evento(std::string nome, std::string xml, std::string mensagem) {
    return Arquivo{std::move(nome), std::move(xml), std::move(mensagem), "", "", "", false};
}

// Notes 101 and 103 cancelled by files of their own (a procEventoNFe, and a request beside
// its answer), 102 with two correction letters, 104 whose cancellation was rejected, and a
// correction letter for a note outside the batch.
std::vector<Arquivo> notas() {
    return {
        de_nota("notas/101-nfe.xml", gerar_xml(nota("55", 101)), "DANFE gerado  (nota CANCELADA)", "DANFE gerado",
                "cancelada", ""),
        de_nota("notas/102-nfe.xml", gerar_xml(nota("55", 102)), "DANFE gerado", "DANFE gerado", "autorizada", "1, 2"),
        de_nota("notas/103-nfce.xml", gerar_xml(nota("65", 103)), "DANFCE gerado  (nota CANCELADA)", "DANFCE gerado",
                "cancelada", ""),
        de_nota("notas/104-nfe.xml", gerar_xml(nota("55", 104)), "DANFE gerado", "DANFE gerado", "autorizada", ""),
    };
}

std::vector<Arquivo> eventos() {
    return {
        de_evento("eventos/101-procEventoNFe.xml", gerar_evento(evento("55", 101, "110111")),
                  "Evento gerado (cancelamento da nota 101)"),
        de_evento("eventos/102-cce-2.xml", gerar_evento(evento("55", 102, "110110", "135", "2")),
                  "Evento gerado (carta de correção da nota 102)"),
        de_evento("eventos/102-cce-1.xml", gerar_evento(evento("55", 102, "110110", "136", "1")),
                  "Evento gerado (carta de correção da nota 102)"),
        de_evento("eventos/103-canc.xml",
                  gerar_evento(evento("65", 103, "110111", "155", "1", FormaEvento::pedido_e_resposta)),
                  "Evento gerado (cancelamento da nota 103)"),
        de_evento("eventos/104-canc-rejeitado.xml", gerar_evento(evento("55", 104, "110111", "573")),
                  "Evento gerado (cancelamento da nota 104, sem protocolo de registro)"),
        de_evento("eventos/999-cce.xml", gerar_evento(evento("55", 999, "110110")),
                  "Evento gerado (carta de correção da nota 999, que não está no lote)"),
    };
}

std::vector<Arquivo> juntar(std::vector<Arquivo> a, const std::vector<Arquivo>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

enum class Onde { pastas, zip };

// The files written where `onde` says, in order, and the batch's inputs in that order.
std::vector<Entrada> preparar(const std::vector<Arquivo>& arquivos, Onde onde, const fs::path& pasta) {
    if (onde == Onde::pastas) {
        std::vector<std::string> caminhos;
        for (const Arquivo& a : arquivos) {
            fs::create_directories((pasta / a.nome).parent_path());
            escrever_arquivo(pasta / a.nome, a.xml);
            caminhos.push_back((pasta / a.nome).string());
        }
        return entradas_de(caminhos);
    }
    std::vector<MembroTeste> membros;
    for (const Arquivo& a : arquivos) membros.push_back({a.nome, a.xml});
    fs::create_directories(pasta);
    criar_zip(pasta / "exportacao.zip", membros);
    return expandir_zips({(pasta / "exportacao.zip").string()});
}

// Converts `arquivos` and checks every row, PDF and listing line; returns the text of each
// PDF by the input's name.
std::map<std::string, std::string> converter_e_conferir(const std::vector<Arquivo>& arquivos, Onde onde,
                                                        unsigned threads, bool com_eventos) {
    PastaTemporaria pasta;
    const std::vector<Entrada> entradas = preparar(arquivos, onde, pasta / "entrada");
    std::vector<std::string> relatados;
    const auto resultados = processar_lote(
        entradas, (pasta / "saida").string(), [&](const ResultadoItem& r) { relatados.push_back(fmt_entrada(r)); },
        OpcoesLote{threads, nullptr, true});
    EXPECT_EQ(resultados.size(), arquivos.size());
    std::vector<std::string> esperados_em_ordem;
    for (const Entrada& e : entradas) esperados_em_ordem.push_back(fmt_entrada(e));
    EXPECT_EQ(relatados, esperados_em_ordem) << "resultados fora da ordem das entradas";

    const std::string relacao = montar_relacao_notas(resultados);
    std::map<std::string, std::string> textos;
    for (std::size_t i = 0; i < resultados.size() && i < arquivos.size(); ++i) {
        const ResultadoItem& r = resultados[i];
        const Arquivo& a = arquivos[i];
        SCOPED_TRACE(a.nome);
        EXPECT_EQ(r.mensagem, com_eventos ? a.mensagem : a.mensagem_sem_eventos);
        if (!r.ok || !r.pdf_path) {
            ADD_FAILURE() << "ERRO: " << r.mensagem;
            continue;
        }
        const std::string texto = texto_corrido(texto_pdf(*r.pdf_path));
        textos[a.nome] = texto;
        if (a.situacao.empty()) {
            EXPECT_FALSE(r.nota) << "um evento não é uma linha de nota na relação";
            EXPECT_NE(texto.find("DOCUMENTO AUXILIAR DE EVENTO"), std::string::npos) << texto;
            continue;
        }
        const bool cancelada = com_eventos && a.cancelada;
        EXPECT_EQ(texto.find("CANCELADA") != std::string::npos, cancelada) << texto;
        if (!r.nota) {
            ADD_FAILURE() << "sem os dados da nota";
            continue;
        }
        EXPECT_EQ(r.nota->situacao, cancelada ? "cancelada" : "autorizada");
        std::string cartas;
        for (const std::string& seq : r.nota->cartas_correcao) cartas += (cartas.empty() ? "" : ", ") + seq;
        EXPECT_EQ(cartas, com_eventos ? a.cartas : "");
        // The listing's line of the note: its status, then its letters.
        const std::string linha = ";" + r.nota->situacao + ";" + cartas + ";" + fmt_entrada(r) + ";";
        EXPECT_NE(relacao.find(linha), std::string::npos) << relacao;
    }
    return textos;
}

struct Caso {
    const char* nome;
    Onde onde;
    bool eventos_primeiro;
    unsigned threads;
};

class EventosNoLote : public testing::TestWithParam<Caso> {};

}  // namespace

TEST_P(EventosNoLote, CanceladasMarcadasCadaEventoComSeuPdf) {
    const Caso& c = GetParam();
    const auto arquivos = c.eventos_primeiro ? juntar(eventos(), notas()) : juntar(notas(), eventos());
    const auto textos = converter_e_conferir(arquivos, c.onde, c.threads, true);
    // The printed events name their notes when the batch holds them.
    EXPECT_NE(textos.at("eventos/101-procEventoNFe.xml").find("NÚMERO SÉRIE MODELO CNPJ/CPF DO EMITENTE 101 1 NF-e"),
              std::string::npos);
    EXPECT_NE(textos.at("eventos/102-cce-2.xml").find("CARTA DE CORREÇÃO ELETRÔNICA"), std::string::npos);
    EXPECT_NE(textos.at("eventos/104-canc-rejeitado.xml").find("EVENTO SEM PROTOCOLO DE REGISTRO"), std::string::npos);
    EXPECT_NE(textos.at("eventos/999-cce.xml").find("NÚMERO SÉRIE MODELO CNPJ/CPF DO EMITENTE NF-e"),
              std::string::npos);
}

TEST_P(EventosNoLote, SemOsEventosAsNotasSaemAutorizadas) {
    const Caso& c = GetParam();
    converter_e_conferir(notas(), c.onde, c.threads, false);
}

INSTANTIATE_TEST_SUITE_P(Casos, EventosNoLote,
                         testing::Values(Caso{"PastasNotasPrimeiro", Onde::pastas, false, 4},
                                         Caso{"PastasEventosPrimeiro", Onde::pastas, true, 4},
                                         Caso{"PastasEventosPrimeiroUmaThread", Onde::pastas, true, 1},
                                         Caso{"ZipNotasPrimeiro", Onde::zip, false, 4},
                                         Caso{"ZipEventosPrimeiro", Onde::zip, true, 1}),
                         [](const testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

// A cancellation in a file of its own marks the note exactly as the same answer carried in
// the note's file: the same row and the same printed text.
TEST(EventosNoLote, ComoUmCancelamentoEmbutido) {
    PastaTemporaria pasta;
    fs::create_directories(pasta / "embutida");
    fs::create_directories(pasta / "lote");
    NotaFixture embutida = nota("55", 101);
    const std::string proc = gerar_evento(evento("55", 101, "110111"));
    embutida.extra_raiz = proc.substr(proc.find("<procEventoNFe"));
    escrever_arquivo(pasta / "embutida" / "101.xml", gerar_xml(embutida));
    escrever_arquivo(pasta / "lote" / "101-canc.xml", proc);
    escrever_arquivo(pasta / "lote" / "101.xml", gerar_xml(nota("55", 101)));
    const auto sozinha =
        processar_lote(entradas_de({(pasta / "embutida" / "101.xml").string()}), (pasta / "saida1").string());
    const auto lote =
        processar_lote(entradas_de({(pasta / "lote" / "101-canc.xml").string(), (pasta / "lote" / "101.xml").string()}),
                       (pasta / "saida2").string());
    ASSERT_EQ(sozinha.size(), 1u);
    ASSERT_EQ(lote.size(), 2u);
    ASSERT_TRUE(sozinha[0].ok && lote[1].ok);
    EXPECT_EQ(lote[1].mensagem, sozinha[0].mensagem);
    EXPECT_EQ(texto_pdf(*lote[1].pdf_path), texto_pdf(*sozinha[0].pdf_path));
}
