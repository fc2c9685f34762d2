// The texts and the CSV report that tell how a batch went.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relatorio_csv.hpp"
#include "resumo_lote.hpp"

using namespace talvora;

TEST(RelatorioCsv, CabecalhoEUmaLinhaPorResultado) {
    const std::string csv = montar_csv_resultados({
        {"/notas/a.xml", true, "DANFCE gerado", "/saida/a (2).pdf"},
        {"/notas/b.xml", false, "XML inválido: não é uma NF-e.", std::nullopt},
    });
    EXPECT_EQ(csv,
              "\xEF\xBB\xBF"
              "Arquivo;Status;PDF;Mensagem\r\n"
              "/notas/a.xml;OK;/saida/a (2).pdf;DANFCE gerado\r\n"
              "/notas/b.xml;ERRO;;XML inválido: não é uma NF-e.\r\n");
    EXPECT_EQ(montar_csv_resultados({}),
              "\xEF\xBB\xBF"
              "Arquivo;Status;PDF;Mensagem\r\n");
}

TEST(RelatorioCsv, CamposQuePrecisamDeAspas) {
    const struct {
        std::string mensagem;
        std::string campo;
    } casos[] = {
        {"simples", "simples"},
        {"a;b", "\"a;b\""},
        {"disse \"não\"", "\"disse \"\"não\"\"\""},
        {"linha 1\nlinha 2", "\"linha 1\nlinha 2\""},
        {"fim\r", "\"fim\r\""},
        {" à esquerda", "\" à esquerda\""},
        {"à direita\t", "\"à direita\t\""},
        {"no meio fica", "no meio fica"},
        {"", ""},
    };
    for (const auto& caso : casos) {
        const std::string csv = montar_csv_resultados({{"x.xml", false, caso.mensagem, std::nullopt}});
        const std::string linha = csv.substr(csv.find("\r\n") + 2);
        EXPECT_EQ(linha, "x.xml;ERRO;;" + caso.campo + "\r\n") << caso.mensagem;
    }
}

TEST(ResumoLote, Textos) {
    EXPECT_EQ(fmt_resumo(7, 9), "7 de 9 arquivo(s) gerado(s) com sucesso.");
    EXPECT_EQ(fmt_resumo(0, 3000), "0 de 3000 arquivo(s) gerado(s) com sucesso.");
    EXPECT_EQ(fmt_resumo_cancelado(7, 9, 3),
              "Geração cancelada: 7 de 9 arquivo(s) gerado(s) com sucesso; 3 arquivo(s) não processado(s).");
    EXPECT_EQ(fmt_erros(355), "355 arquivo(s) com erro.");
}

TEST(ResumoLote, ProgressoComMilharesAgrupados) {
    const struct {
        std::size_t feitos, total;
        const char* texto;
    } casos[] = {
        {0, 0, "0 de 0"},
        {0, 5, "0 de 5"},
        {999, 1000, "999 de 1.000"},
        {1234, 3006, "1.234 de 3.006"},
        {1000000, 2500000, "1.000.000 de 2.500.000"},
    };
    for (const auto& caso : casos) EXPECT_EQ(fmt_progresso(caso.feitos, caso.total), caso.texto);
}

// The listing's values as a spreadsheet must take them: digits kept as text, the decimal
// comma, no text run as a formula, the message only of a failed row.
TEST(RelacaoNotas, ValoresComoUmaPlanilhaBrasileiraOsLe) {
    ResultadoItem ok{"/n/notas.zip", true, "DANFE gerado", "/p/a.pdf", "2024/a.xml"};
    ok.nota = std::make_shared<const DadosNota>(
        DadosNota{"35240312345678000195550010000001231000001234", "55", "1", "123", "2024-03-05T14:07:09-03:00",
                  "01234567000189", "=HIPERLINK(\"x\")", "12345678909", "Fulano; Cia", "1234.50", "cancelada"});
    ResultadoItem falhou{"/n/ruim.xml", false, "Erro ao ler XML: vazio", std::nullopt};
    const std::string csv = montar_relacao_notas({ok, falhou});
    EXPECT_EQ(csv,
              "\xEF\xBB\xBF"
              "Chave de acesso;Modelo;Série;Número;Emissão;CNPJ/CPF do emitente;Emitente;CNPJ/CPF do destinatário;"
              "Destinatário;Valor total;Situação;Arquivo;PDF;Mensagem\r\n"
              "\"=\"\"35240312345678000195550010000001231000001234\"\"\";55;1;123;2024-03-05T14:07:09-03:00;"
              "\"=\"\"01234567000189\"\"\";\"'=HIPERLINK(\"\"x\"\")\";\"=\"\"12345678909\"\"\";\"Fulano; Cia\";"
              "1234,50;cancelada;/n/notas.zip › 2024/a.xml;a.pdf;\r\n"
              ";;;;;;;;;;;/n/ruim.xml;;Erro ao ler XML: vazio\r\n");
}
