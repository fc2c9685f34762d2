// The window as it opens, and the selection of inputs and of the output folder.
#include "janela_teste.hpp"

#include "constantes.hpp"

#include <QAction>
#include <QHeaderView>
#include <QMenuBar>
#include <QShortcut>

namespace talvora::teste {
namespace {

namespace fs = std::filesystem;

QLabel* rotulo_com_texto(const QWidget& janela, const QString& texto) {
    for (QLabel* rotulo : janela.findChildren<QLabel*>())
        if (rotulo->text() == texto) return rotulo;
    return nullptr;
}

QPushButton* botao_com_texto(const QWidget& janela, const QString& texto) {
    for (QPushButton* botao : janela.findChildren<QPushButton*>())
        if (botao->text() == texto) return botao;
    return nullptr;
}

using Janela = JanelaTeste;

TEST_F(Janela, AbreComTextosTamanhosEEstadosIniciais) {
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Talvora"));
    EXPECT_EQ(janela->size(), QSize(760, 540));
    EXPECT_EQ(janela->minimumSize(), QSize(680, 460));

    for (const std::string& texto : {std::string("Talvora"), std::string("Leitor de XML de NFe/NFCe → PDF"),
                                     std::string("Nenhum arquivo selecionado"), std::string("Pasta de saída:"),
                                     "Talvora v" + std::string(APP_VERSION) + " — Quenfor"})
        EXPECT_NE(rotulo_com_texto(*janela, QString::fromStdString(texto)), nullptr) << texto;
    const struct {
        const char* texto;
        bool habilitado;
    } botoes_esperados[] = {{"Selecionar XML(s)...", true},  {"Selecionar pasta (lote)...", true},
                            {"Limpar seleção", true},        {"Escolher...", true},
                            {"Gerar PDF(s)", true},          {"Abrir pasta de saída", false},
                            {"Unir em PDF único...", false}, {"Imprimir todos...", false}};
    for (const auto& esperado : botoes_esperados) {
        QPushButton* botao = botao_com_texto(*janela, QString::fromUtf8(esperado.texto));
        ASSERT_NE(botao, nullptr) << esperado.texto;
        EXPECT_EQ(botao->isEnabled(), esperado.habilitado) << esperado.texto;
    }
    EXPECT_EQ(janela->btn_gerar->text(), QStringLiteral("Gerar PDF(s)"));
    EXPECT_EQ(janela->btn_imprimir->text(), QStringLiteral("Imprimir todos..."));
    EXPECT_EQ(janela->lbl_selecionados->text(), QStringLiteral("Nenhum arquivo selecionado"));
    EXPECT_TRUE(janela->pasta_saida->text().isEmpty());
    EXPECT_TRUE(janela->lbl_resumo->text().isEmpty());
    EXPECT_EQ(janela->progress->value(), 0);
    EXPECT_FALSE(janela->processando);
    EXPECT_TRUE(janela->arquivos.empty());

    // The three selection buttons sit in topo_frame, in order, left to right.
    QPushButton* primeiro = botao_com_texto(*janela, QStringLiteral("Selecionar XML(s)..."));
    QPushButton* terceiro = botao_com_texto(*janela, QString::fromUtf8("Limpar seleção"));
    EXPECT_EQ(primeiro->parentWidget(), janela->topo_frame);
    EXPECT_EQ(terceiro->parentWidget(), janela->topo_frame);
    EXPECT_LT(primeiro->x(), terceiro->x());

    // No menu bar, no shortcuts, no banner.
    EXPECT_TRUE(janela->findChildren<QMenuBar*>().isEmpty());
    EXPECT_TRUE(janela->findChildren<QShortcut*>().isEmpty());
    EXPECT_TRUE(janela->actions().isEmpty());
    EXPECT_TRUE(janela->findChildren<BannerAtualizacao*>().isEmpty());
}

TEST_F(Janela, TabelaDeTresColunasSemColunaDeArvore) {
    const TabelaResultados& tabela = *janela->tree;
    ASSERT_EQ(tabela.columnCount(), 3);
    EXPECT_EQ(tabela.headerItem()->text(0), QStringLiteral("Arquivo"));
    EXPECT_EQ(tabela.headerItem()->text(1), QStringLiteral("Status"));
    EXPECT_EQ(tabela.headerItem()->text(2), QStringLiteral("Mensagem"));
    EXPECT_FALSE(tabela.rootIsDecorated());
    EXPECT_FALSE(tabela.isHeaderHidden());
    EXPECT_EQ(tabela.columnWidth(0), 280);
    EXPECT_EQ(tabela.columnWidth(1), 80);
    // The last column stretches to the table's width, so it is at least as wide as asked.
    EXPECT_GE(tabela.header()->sectionSize(2), 320);

    // The natural height holds 14 rows below the heading.
    janela->tree->addTopLevelItem(
        new QTreeWidgetItem(QStringList{QStringLiteral("a.xml"), QStringLiteral("OK"), QStringLiteral("ok")}));
    const int linha = tabela.sizeHintForRow(0);
    const int cabecalho = tabela.header()->sizeHint().height();
    EXPECT_GE(tabela.sizeHint().height(), cabecalho + 14 * linha);
    EXPECT_LT(tabela.sizeHint().height(), cabecalho + 15 * linha);
    janela->tree->clear();
}

TEST_F(Janela, SelecionarArquivosPreencheSaidaSoQuandoVazia) {
    const std::vector<std::string> primeiros = {em_tmp("notas/b.xml"), em_tmp("notas/a.xml"), em_tmp("c.xml")};
    selecionar(primeiros);
    EXPECT_EQ(dialogos.titulos, std::vector<std::string>{"Selecionar XML(s) de NFe/NFCe"});
    ASSERT_EQ(dialogos.filtros.size(), 1u);
    EXPECT_EQ(dialogos.filtros[0].rotulo, "Arquivos XML");
    EXPECT_EQ(dialogos.filtros[0].padrao, "*.xml");
    EXPECT_EQ(janela->arquivos, primeiros);  // the dialog's order, not sorted
    EXPECT_EQ(janela->lbl_selecionados->text(), QStringLiteral("3 arquivo(s) selecionado(s)"));
    const std::string danfe = utf8_de_caminho(caminho_de_utf8(em_tmp("notas")) / "DANFE");
    EXPECT_EQ(janela->pasta_saida->text().toStdString(), danfe);

    // Another folder's files leave the filled field alone.
    selecionar({em_tmp("outra/x.xml")});
    EXPECT_EQ(janela->arquivos, std::vector<std::string>{em_tmp("outra/x.xml")});
    EXPECT_EQ(janela->lbl_selecionados->text(), QStringLiteral("1 arquivo(s) selecionado(s)"));
    EXPECT_EQ(janela->pasta_saida->text().toStdString(), danfe);
}

TEST_F(Janela, CampoSoComBrancosContaComoPreenchido) {
    janela->pasta_saida->setText(QStringLiteral("  "));
    selecionar({em_tmp("notas/a.xml")});
    EXPECT_EQ(janela->pasta_saida->text(), QStringLiteral("  "));
}

TEST_F(Janela, DialogosCanceladosNaoMudamNada) {
    selecionar({em_tmp("notas/a.xml")});
    janela->pasta_saida->setText(QStringLiteral("/algum/lugar"));
    dialogos.arquivos.push_back({});
    janela->selecionar_arquivos();
    dialogos.pastas.push_back(std::nullopt);
    janela->selecionar_pasta();
    dialogos.pastas.push_back(std::nullopt);
    janela->escolher_saida();
    EXPECT_EQ(janela->arquivos, std::vector<std::string>{em_tmp("notas/a.xml")});
    EXPECT_EQ(janela->lbl_selecionados->text(), QStringLiteral("1 arquivo(s) selecionado(s)"));
    EXPECT_EQ(janela->pasta_saida->text(), QStringLiteral("/algum/lugar"));
    EXPECT_TRUE(dialogos.caixas.empty());
}

TEST_F(Janela, SelecionarPastaOrdenaESugereASaidaDoPrimeiro) {
    criar_xmls({"notas/b.xml", "notas/a/x.xml", "notas/a/.oculto.xml", "notas/.velha/y.xml", "notas/leia.txt"});
    dialogos.pastas.push_back(em_tmp("notas"));
    janela->selecionar_pasta();
    EXPECT_EQ(dialogos.titulos, std::vector<std::string>{"Selecionar pasta com XMLs"});
    const std::string notas = em_tmp("notas");
    const std::vector<std::string> esperados = {utf8_de_caminho(caminho_de_utf8(notas) / "a" / "x.xml"),
                                                utf8_de_caminho(caminho_de_utf8(notas) / "b.xml")};
    EXPECT_EQ(janela->arquivos, esperados);
    EXPECT_EQ(janela->lbl_selecionados->text(), QStringLiteral("2 arquivo(s) selecionado(s)"));
    // The DANFE folder goes beside the first path in sorted order: inside notas/a.
    EXPECT_EQ(janela->pasta_saida->text().toStdString(), utf8_de_caminho(caminho_de_utf8(notas) / "a" / "DANFE"));
}

TEST_F(Janela, PastaSemXmlAvisaEMantemSelecaoETabela) {
    rodar({"a.xml", "ruim.xml"});
    const std::vector<std::string> antes = janela->arquivos;
    const std::vector<Linha> linhas_antes = linhas();
    const std::string resumo_antes = resumo();
    criar_xmls({"vazia/leia.txt", "vazia/lote.xml/nada.txt"});
    dialogos.pastas.push_back(em_tmp("vazia"));
    janela->selecionar_pasta();
    EXPECT_EQ(dialogos.caixas,
              (std::vector<Caixa>{{"aviso", "Talvora", "Nenhum arquivo .xml encontrado nessa pasta."}}));
    EXPECT_EQ(janela->arquivos, antes);
    EXPECT_EQ(linhas(), linhas_antes);
    EXPECT_EQ(resumo(), resumo_antes);
    EXPECT_EQ(botoes(), (std::vector<bool>{true, true, true, true}));
}

TEST_F(Janela, SelecionarDepoisDeUmaRodadaLimpaResultados) {
    rodar({"a.xml", "b.xml", "ruim.xml"});
    ASSERT_EQ(linhas().size(), 3u);
    selecionar({em_tmp("novo.xml")});
    EXPECT_TRUE(linhas().empty());
    EXPECT_TRUE(resumo().empty());
    EXPECT_TRUE(AcessoApp::pdfs_gerados(*janela).empty());
    // Merge and print go off; opening the folder and Gerar keep their state; the bar
    // keeps the last run's count.
    EXPECT_EQ(botoes(), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(janela->progress->maximum(), 3);
    EXPECT_EQ(janela->progress->value(), 3);
}

TEST_F(Janela, LimparSelecaoDepoisDeUmaRodada) {
    rodar({"a.xml", "ruim.xml"});
    const QString saida = janela->pasta_saida->text();
    janela->limpar_selecao();
    EXPECT_TRUE(janela->arquivos.empty());
    EXPECT_EQ(janela->lbl_selecionados->text(), QStringLiteral("Nenhum arquivo selecionado"));
    EXPECT_TRUE(linhas().empty());
    EXPECT_TRUE(resumo().empty());
    EXPECT_TRUE(AcessoApp::pdfs_gerados(*janela).empty());
    EXPECT_EQ(botoes(), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(janela->progress->maximum(), 2);
    EXPECT_EQ(janela->progress->value(), 2);
    EXPECT_EQ(janela->pasta_saida->text(), saida);
}

TEST_F(Janela, EscolherSaidaSubstituiOCampo) {
    janela->pasta_saida->setText(QStringLiteral("antiga"));
    dialogos.pastas.push_back(em_tmp("nova saída"));
    janela->escolher_saida();
    EXPECT_EQ(dialogos.titulos, std::vector<std::string>{"Selecionar pasta de saída"});
    EXPECT_EQ(janela->pasta_saida->text().toStdString(), em_tmp("nova saída"));
}

}  // namespace
}  // namespace talvora::teste
