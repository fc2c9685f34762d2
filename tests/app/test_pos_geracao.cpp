// The post-run actions: open the output folder, merge everything into one PDF, print all.
#include "janela_teste.hpp"
#include "support/leitura_pdf.hpp"

namespace talvora::teste {
namespace {

namespace fs = std::filesystem;

class PosGeracao : public JanelaTeste {
protected:
    void SetUp() override {
        JanelaTeste::SetUp();
        rodar({"n1.xml", "ruim-2.xml", "n3.xml", "ruim-4.xml", "n5.xml"});
        ASSERT_EQ(resumo(), "3 de 5 arquivo(s) gerado(s) com sucesso.");
    }
    std::string saida(const std::string& nome = {}) const {
        return nome.empty() ? em_tmp("saida") : utf8_de_caminho(caminho_de_utf8(em_tmp("saida")) / nome);
    }
};

TEST_F(PosGeracao, AbrirPastaDeSaidaUsaOCampoComoEstaAgora) {
    janela->pasta_saida->setText(QString::fromStdString(" " + saida() + "\t"));
    janela->abrir_pasta_saida();
    fs::create_directories(tmp / "outra");
    janela->pasta_saida->setText(QString::fromStdString(em_tmp("outra")));
    janela->abrir_pasta_saida();
    for (const std::string& sem_pasta : {em_tmp("nao-existe"), std::string("   "), std::string()}) {
        janela->pasta_saida->setText(QString::fromStdString(sem_pasta));
        janela->abrir_pasta_saida();
    }
    EXPECT_EQ(dialogos.caminhos_abertos, (std::vector<std::string>{saida(), em_tmp("outra")}));
    EXPECT_TRUE(dialogos.caixas.empty());
}

TEST_F(PosGeracao, UnirPerguntaComAContagemEAbreOResultado) {
    const std::string destino = em_tmp("unidos/Todos os DANFEs.pdf");
    fs::create_directories(tmp / "unidos");
    dialogos.destinos.push_back(destino);
    dialogos.respostas.push_back(true);
    janela->unir_em_pdf_unico();

    ASSERT_EQ(dialogos.pedidos_salvar.size(), 1u);
    const PedidoSalvar& pedido = dialogos.pedidos_salvar[0];
    EXPECT_EQ(pedido.titulo, "Salvar PDF único");
    EXPECT_EQ(pedido.pasta_inicial, saida());
    EXPECT_EQ(pedido.nome_proposto, "Todos os DANFEs.pdf");
    EXPECT_EQ(pedido.extensao, ".pdf");
    EXPECT_EQ(pedido.filtro.rotulo, "Arquivo PDF");
    EXPECT_EQ(pedido.filtro.padrao, "*.pdf");
    EXPECT_EQ(dialogos.caixas,
              (std::vector<Caixa>{
                  {"pergunta", "Talvora", "PDF único gerado com 3 documento(s):\n" + destino + "\n\nAbrir agora?"}}));
    EXPECT_EQ(dialogos.caminhos_abertos, std::vector<std::string>{destino});

    // The merged file holds the three generated PDFs, in input order.
    const InfoPdf info = info_pdf(caminho_de_utf8(destino));
    EXPECT_EQ(info.paginas, 3);
    for (int pagina = 1; pagina <= 3; ++pagina)
        EXPECT_NE(texto_pdf(caminho_de_utf8(destino), pagina).find("n" + std::to_string(2 * pagina - 1)),
                  std::string::npos)
            << pagina;
}

TEST_F(PosGeracao, UnirSemAbrirECancelado) {
    dialogos.destinos.push_back(em_tmp("unido.pdf"));
    dialogos.respostas.push_back(false);
    janela->unir_em_pdf_unico();
    EXPECT_TRUE(fs::exists(tmp / "unido.pdf"));
    EXPECT_TRUE(dialogos.caminhos_abertos.empty());

    dialogos.caixas.clear();
    dialogos.destinos.push_back(std::nullopt);
    janela->unir_em_pdf_unico();
    EXPECT_TRUE(dialogos.caixas.empty());
}

TEST_F(PosGeracao, UnirComCampoVazioComecaNaPastaDoPrimeiroPdf) {
    janela->pasta_saida->setText(QStringLiteral(" "));
    dialogos.destinos.push_back(std::nullopt);
    janela->unir_em_pdf_unico();
    ASSERT_EQ(dialogos.pedidos_salvar.size(), 1u);
    EXPECT_EQ(dialogos.pedidos_salvar[0].pasta_inicial, saida());

    // And with another folder named in the field, the dialog starts there.
    janela->pasta_saida->setText(QString::fromStdString(em_tmp("outra")));
    dialogos.destinos.push_back(std::nullopt);
    janela->unir_em_pdf_unico();
    EXPECT_EQ(dialogos.pedidos_salvar[1].pasta_inicial, em_tmp("outra"));
}

TEST_F(PosGeracao, UnirFalhaComUmPdfApagado) {
    fs::remove(caminho_de_utf8(saida("n3.pdf")));
    dialogos.destinos.push_back(em_tmp("unido.pdf"));
    janela->unir_em_pdf_unico();
    ASSERT_EQ(dialogos.caixas.size(), 1u);
    const Caixa& caixa = dialogos.caixas[0];
    EXPECT_EQ(caixa.tipo, "erro");
    EXPECT_EQ(caixa.titulo, "Talvora");
    const std::string prefixo = "Não foi possível unir os PDFs:\n";
    EXPECT_TRUE(caixa.texto.starts_with(prefixo)) << caixa.texto;
    EXPECT_GT(caixa.texto.size(), prefixo.size());
    EXPECT_NE(caixa.texto.find("n3.pdf"), std::string::npos) << caixa.texto;
    EXPECT_TRUE(dialogos.caminhos_abertos.empty());
    EXPECT_EQ(botoes(), (std::vector<bool>{true, true, true, true}));
}

#ifndef _WIN32
TEST_F(PosGeracao, ImprimirForaDoWindowsPerguntaEDepoisExplica) {
    dialogos.respostas.push_back(true);
    janela->imprimir_todos();
    EXPECT_EQ(dialogos.caixas,
              (std::vector<Caixa>{
                  {"pergunta", "Talvora",
                   "Isso vai enviar 3 documento(s) para a impressora padrão, em um único trabalho de impressão. "
                   "Continuar?"},
                  {"erro", "Talvora", "Não foi possível imprimir:\nImpressão automática só é suportada no Windows."}}));
    EXPECT_EQ(botoes(), (std::vector<bool>{true, true, true, true}));
}
#endif

TEST_F(PosGeracao, ImprimirRespondendoNaoNaoEnviaNada) {
    int impressoes = 0;
    Motor m = motor();
    m.imprimir_varios = [&](const std::vector<std::string>&) { ++impressoes; };
    abrir_janela(m);
    rodar({"a.xml", "b.xml"});
    dialogos.caixas.clear();
    dialogos.respostas.push_back(false);
    janela->imprimir_todos();
    EXPECT_EQ(impressoes, 0);
    ASSERT_EQ(dialogos.caixas.size(), 1u);
    EXPECT_EQ(dialogos.caixas[0].tipo, "pergunta");

    dialogos.respostas.push_back(true);
    janela->imprimir_todos();
    EXPECT_EQ(impressoes, 1);
    EXPECT_EQ(dialogos.caixas.back(), (Caixa{"informacao", "Talvora", "Enviado para a impressora padrão."}));
}

TEST_F(PosGeracao, SemPdfsGeradosUnirEImprimirNaoFazemNada) {
    selecionar({em_tmp("n1.xml")});
    janela->unir_em_pdf_unico();
    janela->imprimir_todos();
    EXPECT_TRUE(dialogos.caixas.empty());
    EXPECT_TRUE(dialogos.pedidos_salvar.empty());
}

}  // namespace
}  // namespace talvora::teste
