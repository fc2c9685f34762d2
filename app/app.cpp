#include "app.hpp"

#include "banner_atualizacao.hpp"
#include "busca_xml.hpp"
#include "caminhos.hpp"
#include "constantes.hpp"
#include "recursos.hpp"
#include "tabela_resultados.hpp"
#include "text_utils.hpp"

#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace talvora {

namespace {

constexpr int MARGEM = 10;
constexpr int INTERVALO_FILA_MS = 80;
constexpr int LINHAS_VISIVEIS = 14;
constexpr int COLUNA_ARQUIVO = 0;
constexpr int COLUNA_STATUS = 1;
constexpr int COLUNA_MENSAGEM = 2;
constexpr int PAPEL_ID_LINHA = Qt::UserRole;
const char* const COR_OK = "#1a7f37";
const char* const COR_ERRO = "#c0392b";

QString _q(const std::string& texto) { return QString::fromStdString(texto); }

std::string _contagem(std::size_t n) { return std::to_string(n); }

// A row of the vertical stack: the window's side margins and the given space above and
// below; buttons in it sit 8 pixels apart.
QHBoxLayout* _faixa(QVBoxLayout* pilha, int acima, int abaixo, int esticar = 0) {
    auto* faixa = new QHBoxLayout;
    faixa->setContentsMargins(MARGEM, acima, MARGEM, abaixo);
    faixa->setSpacing(8);
    pilha->addLayout(faixa, esticar);
    return faixa;
}

QLabel* _rotulo(const QString& texto, const QString& cor = {}) {
    auto* rotulo = new QLabel(texto);
    rotulo->setTextFormat(Qt::PlainText);
    if (!cor.isEmpty()) rotulo->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(cor));
    return rotulo;
}

// True for a web address. The version file's page is opened only when it is one: any other
// scheme (file:, a custom handler) would have the shell open or run something other than a
// page in the browser, so it gives way to the product's page.
bool _pagina_web(const std::string& endereco) {
    const QUrl url(_q(endereco), QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    return url.isValid() && (esquema == QLatin1String("https") || esquema == QLatin1String("http")) &&
           !url.host().isEmpty();
}

}  // namespace

App::App(Dialogos& dialogos, Motor motor, QWidget* pai) : QWidget(pai), _dialogos(dialogos), _motor(std::move(motor)) {
    setWindowTitle(QString::fromUtf8(APP_TITLE));
    resize(760, 540);
    setMinimumSize(680, 460);

    const QIcon icone = carregar_icone(resource_path("icon.ico"));
    if (!icone.isNull()) setWindowIcon(icone);

    _montar_widgets();
    _iniciar_checagem_atualizacao();
}

void App::_montar_widgets() {
    _pilha = new QVBoxLayout(this);
    _pilha->setContentsMargins(0, 0, 0, 0);
    _pilha->setSpacing(0);

    auto* cabecalho = new QVBoxLayout;
    cabecalho->setContentsMargins(MARGEM, 10, MARGEM, 0);
    cabecalho->setSpacing(0);
    auto* titulo = _rotulo(QString::fromUtf8(APP_TITLE));
    titulo->setFont(QFont(QStringLiteral("Segoe UI"), 15, QFont::Bold));
    cabecalho->addWidget(titulo);
    cabecalho->addWidget(_rotulo(QString::fromUtf8(APP_TAGLINE), QStringLiteral("#5a6b73")));
    _pilha->addLayout(cabecalho);

    auto* separador = new QFrame;
    separador->setFrameShape(QFrame::HLine);
    separador->setFrameShadow(QFrame::Sunken);
    _faixa(_pilha, 8, 0)->addWidget(separador);

    // The update banner, once found, goes here: directly above topo_frame.
    topo_frame = new QWidget;
    auto* topo = new QHBoxLayout(topo_frame);
    topo->setContentsMargins(MARGEM, 6, MARGEM, 6);
    topo->setSpacing(8);
    auto* btn_arquivos = new QPushButton(QStringLiteral("Selecionar XML(s)..."));
    auto* btn_pasta = new QPushButton(QStringLiteral("Selecionar pasta (lote)..."));
    auto* btn_limpar = new QPushButton(QString::fromUtf8("Limpar seleção"));
    connect(btn_arquivos, &QPushButton::clicked, this, &App::selecionar_arquivos);
    connect(btn_pasta, &QPushButton::clicked, this, &App::selecionar_pasta);
    connect(btn_limpar, &QPushButton::clicked, this, &App::limpar_selecao);
    topo->addWidget(btn_arquivos);
    topo->addWidget(btn_pasta);
    topo->addWidget(btn_limpar);
    topo->addStretch();
    _pilha->addWidget(topo_frame);

    lbl_selecionados = _rotulo(QStringLiteral("Nenhum arquivo selecionado"));
    _faixa(_pilha, 0, 0)->addWidget(lbl_selecionados);

    auto* saida = _faixa(_pilha, 6, 6);
    saida->addWidget(_rotulo(QString::fromUtf8("Pasta de saída:")));
    pasta_saida = new QLineEdit;
    saida->addWidget(pasta_saida, 1);
    auto* btn_escolher = new QPushButton(QStringLiteral("Escolher..."));
    connect(btn_escolher, &QPushButton::clicked, this, &App::escolher_saida);
    saida->addWidget(btn_escolher);

    auto* acoes = _faixa(_pilha, 6, 6);
    btn_gerar = new QPushButton(QStringLiteral("Gerar PDF(s)"));
    btn_abrir_saida = new QPushButton(QString::fromUtf8("Abrir pasta de saída"));
    btn_unir = new QPushButton(QString::fromUtf8("Unir em PDF único..."));
    btn_imprimir = new QPushButton(QStringLiteral("Imprimir todos..."));
    connect(btn_gerar, &QPushButton::clicked, this, &App::gerar);
    connect(btn_abrir_saida, &QPushButton::clicked, this, &App::abrir_pasta_saida);
    connect(btn_unir, &QPushButton::clicked, this, &App::unir_em_pdf_unico);
    connect(btn_imprimir, &QPushButton::clicked, this, &App::imprimir_todos);
    for (QPushButton* botao : {btn_gerar, btn_abrir_saida, btn_unir, btn_imprimir}) acoes->addWidget(botao);
    for (QPushButton* botao : {btn_abrir_saida, btn_unir, btn_imprimir}) botao->setEnabled(false);
    acoes->addStretch();

    progress = new QProgressBar;
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
    _faixa(_pilha, 0, 0)->addWidget(progress);

    tree = new TabelaResultados(LINHAS_VISIVEIS);
    tree->setColumnCount(3);
    tree->setHeaderLabels({QStringLiteral("Arquivo"), QStringLiteral("Status"), QStringLiteral("Mensagem")});
    tree->headerItem()->setTextAlignment(COLUNA_STATUS, Qt::AlignCenter);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Invoice files are named by their access key and differ in the last digits: cut long
    // texts in the middle so both ends stay readable.
    tree->setTextElideMode(Qt::ElideMiddle);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setColumnWidth(COLUNA_ARQUIVO, 280);
    tree->setColumnWidth(COLUNA_STATUS, 80);
    tree->setColumnWidth(COLUNA_MENSAGEM, 320);
    connect(tree, &TabelaResultados::duploClique, this, &App::_abrir_pdf_da_linha);
    _faixa(_pilha, 4, 0, 1)->addWidget(tree);

    lbl_resumo = _rotulo(QString());
    _faixa(_pilha, 4, 0)->addWidget(lbl_resumo);

    auto* rodape = new QHBoxLayout;
    rodape->setContentsMargins(0, 2, MARGEM, 8);
    rodape->addStretch();
    auto* assinatura =
        _rotulo(_q(std::string(APP_TITLE) + " v" + APP_VERSION + " — " + APP_FABRICANTE), QStringLiteral("#9aa5ab"));
    assinatura->setFont(QFont(QStringLiteral("Segoe UI"), 8));
    rodape->addWidget(assinatura);
    _pilha->addLayout(rodape);
}

// ---- selection ----

void App::selecionar_arquivos() {
    std::vector<std::string> caminhos =
        _dialogos.abrir_arquivos("Selecionar XML(s) de NFe/NFCe", FiltroArquivo{"Arquivos XML", "*.xml"});
    if (!caminhos.empty()) _definir_arquivos(std::move(caminhos));
}

void App::selecionar_pasta() {
    const std::optional<std::string> pasta = _dialogos.escolher_pasta("Selecionar pasta com XMLs");
    if (!pasta) return;
    std::vector<std::string> caminhos = buscar_xmls(*pasta);
    if (caminhos.empty()) {
        _dialogos.aviso(APP_TITLE, "Nenhum arquivo .xml encontrado nessa pasta.");
        return;
    }
    _definir_arquivos(std::move(caminhos));
}

void App::_definir_arquivos(std::vector<std::string> caminhos) {
    arquivos = std::move(caminhos);
    lbl_selecionados->setText(_q(_contagem(arquivos.size()) + " arquivo(s) selecionado(s)"));
    if (pasta_saida->text().isEmpty()) pasta_saida->setText(_q(irma_na_pasta(arquivos.front(), "DANFE")));
    _descartar_rodada();
}

void App::limpar_selecao() {
    arquivos.clear();
    lbl_selecionados->setText(QStringLiteral("Nenhum arquivo selecionado"));
    _descartar_rodada();
}

void App::escolher_saida() {
    if (const std::optional<std::string> pasta = _dialogos.escolher_pasta("Selecionar pasta de saída"))
        pasta_saida->setText(_q(*pasta));
}

void App::_limpar_resultados() {
    tree->clear();
    _pdf_por_linha.clear();
    _pdfs_gerados.clear();
    lbl_resumo->clear();
}

void App::_descartar_rodada() {
    // "Abrir pasta de saída", Gerar and the progress bar keep their state.
    _limpar_resultados();
    btn_unir->setEnabled(false);
    btn_imprimir->setEnabled(false);
}

std::string App::_pasta_saida_aparada() const { return std::string(aparar(pasta_saida->text().toStdString())); }

// ---- the run ----

void App::gerar() {
    if (processando) return;
    if (arquivos.empty()) {
        _dialogos.aviso(APP_TITLE, "Selecione ao menos um arquivo XML.");
        return;
    }
    std::string pasta = _pasta_saida_aparada();
    if (pasta.empty()) {
        _dialogos.aviso(APP_TITLE, "Informe a pasta de saída.");
        return;
    }

    _limpar_resultados();
    progress->setRange(0, static_cast<int>(arquivos.size()));
    progress->setValue(0);
    for (QPushButton* botao : {btn_gerar, btn_abrir_saida, btn_unir, btn_imprimir}) botao->setEnabled(false);
    processando = true;

    try {
        std::thread(&App::_processar_em_thread, fila_resultados, _motor.processar_lote, arquivos, std::move(pasta))
            .detach();
    } catch (const std::exception&) {
        // No worker (no thread, or no memory for its copies), so no end marker will come:
        // end the run now, as a run without rows.
        _finalizar_processamento();
        return;
    }
    QTimer::singleShot(INTERVALO_FILA_MS, this, &App::_checar_fila);
}

void App::_processar_em_thread(std::shared_ptr<FilaResultados> fila, Motor::ConverterLote converter,
                               std::vector<std::string> arquivos, std::string pasta_saida) {
    try {
        converter(arquivos, pasta_saida, [&fila](const ResultadoItem& resultado) { fila->colocar(resultado); });
    } catch (...) {
        // Only the output folder's creation fails a batch; the window shows it as a run
        // without rows. Nothing may escape a detached thread.
    }
    try {
        fila->colocar(FimDoLote{});
    } catch (...) {}
}

void App::_checar_fila() {
    // Many results can wait at once (a folder of broken files fails fast): add them with
    // the window's repainting held back (the progress bar would otherwise repaint itself
    // at once for nearly every row), so one poll stays short.
    bool fim = false;
    bool adicionou = false;
    while (std::optional<ItemFila> item = fila_resultados->tirar()) {
        if (std::holds_alternative<FimDoLote>(*item)) {
            fim = true;
            break;
        }
        if (!adicionou) setUpdatesEnabled(false);
        adicionou = true;
        _adicionar_resultado(std::get<ResultadoItem>(*item));
    }
    if (adicionou) setUpdatesEnabled(true);

    if (fim)
        _finalizar_processamento();
    else if (processando)
        QTimer::singleShot(INTERVALO_FILA_MS, this, &App::_checar_fila);
}

void App::_adicionar_resultado(const ResultadoItem& resultado) {
    const std::uint64_t id = _proxima_linha++;
    auto* linha =
        new QTreeWidgetItem({_q(nome_de(resultado.caminho)),
                             resultado.ok ? QStringLiteral("OK") : QStringLiteral("ERRO"), _q(resultado.mensagem)});
    linha->setData(COLUNA_ARQUIVO, PAPEL_ID_LINHA, QVariant::fromValue<qulonglong>(id));
    linha->setTextAlignment(COLUNA_STATUS, Qt::AlignCenter);
    // Long names and messages are elided in their cells; the tooltip gives them whole.
    linha->setToolTip(COLUNA_ARQUIVO, _q(resultado.caminho));
    linha->setToolTip(COLUNA_MENSAGEM, _q(resultado.mensagem));
    const QColor cor(resultado.ok ? COR_OK : COR_ERRO);
    for (int coluna = 0; coluna < 3; ++coluna) linha->setForeground(coluna, cor);
    tree->addTopLevelItem(linha);

    _pdf_por_linha[id] = resultado.pdf_path;
    if (resultado.ok && resultado.pdf_path) _pdfs_gerados.push_back(*resultado.pdf_path);
    progress->setValue(progress->value() + 1);
}

void App::_finalizar_processamento() {
    processando = false;
    btn_gerar->setEnabled(true);

    const int total = tree->topLevelItemCount();
    int ok = 0;
    for (int i = 0; i < total; ++i)
        if (tree->topLevelItem(i)->text(COLUNA_STATUS) == QLatin1String("OK")) ++ok;
    lbl_resumo->setText(_q(_contagem(ok) + " de " + _contagem(total) + " arquivo(s) gerado(s) com sucesso."));
    if (ok > 0)
        for (QPushButton* botao : {btn_abrir_saida, btn_unir, btn_imprimir}) botao->setEnabled(true);
}

void App::_abrir_pdf_da_linha() {
    // The first selected row in table order, whatever the order it was selected in.
    const QModelIndexList selecionadas = tree->selectionModel()->selectedRows();
    if (selecionadas.isEmpty()) return;
    const QModelIndex primeira =
        *std::min_element(selecionadas.begin(), selecionadas.end(),
                          [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    const QTreeWidgetItem* linha = tree->topLevelItem(primeira.row());
    const auto achado = _pdf_por_linha.find(linha->data(COLUNA_ARQUIVO, PAPEL_ID_LINHA).toULongLong());
    if (achado == _pdf_por_linha.end() || !achado->second) return;
    if (existe_arquivo(*achado->second)) _abrir_arquivo(*achado->second);
}

void App::_abrir_arquivo(const std::string& caminho) { _dialogos.abrir_caminho(caminho); }

// ---- post-run actions ----

void App::abrir_pasta_saida() {
    const std::string pasta = _pasta_saida_aparada();
    if (!pasta.empty() && existe_pasta(pasta)) _abrir_arquivo(pasta);
}

void App::unir_em_pdf_unico() {
    if (_pdfs_gerados.empty()) return;
    std::string inicial = _pasta_saida_aparada();
    if (inicial.empty()) inicial = pasta_de(_pdfs_gerados.front());

    const std::optional<std::string> destino = _dialogos.salvar_arquivo(PedidoSalvar{
        .titulo = "Salvar PDF único",
        .pasta_inicial = inicial,
        .nome_proposto = "Todos os DANFEs.pdf",
        .extensao = ".pdf",
        .filtro = {"Arquivo PDF", "*.pdf"},
    });
    if (!destino) return;

    try {
        _motor.unir_pdfs(_pdfs_gerados, *destino);
    } catch (const std::exception& falha) {
        _dialogos.erro(APP_TITLE, std::string("Não foi possível unir os PDFs:\n") + falha.what());
        return;
    }
    if (_dialogos.perguntar(APP_TITLE, "PDF único gerado com " + _contagem(_pdfs_gerados.size()) + " documento(s):\n" +
                                           *destino + "\n\nAbrir agora?"))
        _abrir_arquivo(*destino);
}

void App::imprimir_todos() {
    if (_pdfs_gerados.empty()) return;
    if (!_dialogos.perguntar(APP_TITLE, "Isso vai enviar " + _contagem(_pdfs_gerados.size()) +
                                            " documento(s) para a impressora padrão, em um único trabalho de "
                                            "impressão. Continuar?"))
        return;
    try {
        _motor.imprimir_varios(_pdfs_gerados);
    } catch (const std::exception& falha) {
        _dialogos.erro(APP_TITLE, std::string("Não foi possível imprimir:\n") + falha.what());
        return;
    }
    _dialogos.informacao(APP_TITLE, "Enviado para a impressora padrão.");
}

// ---- update banner ----

void App::_iniciar_checagem_atualizacao() {
    if (!_motor.verificar_atualizacao) return;
    try {
        std::thread(&App::_checar_atualizacao_thread, QPointer<App>(this), _motor.verificar_atualizacao).detach();
    } catch (const std::exception&) {
        // No thread, no check: the window works without it.
    }
}

void App::_checar_atualizacao_thread(QPointer<App> janela, Motor::VerificarAtualizacao verificar) {
    std::optional<InfoAtualizacao> info;
    try {
        info = verificar(APP_VERSION);
    } catch (...) {
        return;
    }
    if (!info) return;
    // Posted to the application object, which outlives every window; the guard is read
    // only there, on the GUI thread, so a window closed meanwhile is never touched.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [janela = std::move(janela), info = std::move(*info)] {
            if (janela) janela->_mostrar_banner_atualizacao(info);
        },
        Qt::QueuedConnection);
}

void App::_mostrar_banner_atualizacao(const InfoAtualizacao& info) {
    if (_banner_atualizacao) return;

    std::string pagina = pagina_atualizacao(info);
    if (!_pagina_web(pagina)) pagina = UPDATE_HOST;

    _banner_atualizacao = new BannerAtualizacao(_q("⬆ Nova versão disponível: " + versao_para_exibir(info.versao) +
                                                   " (você está na " + APP_VERSION + ") — clique para baixar"),
                                                this);
    connect(_banner_atualizacao, &BannerAtualizacao::pressionado, this,
            [this, pagina] { _dialogos.abrir_endereco(pagina); });
    _pilha->insertWidget(_pilha->indexOf(topo_frame), _banner_atualizacao);
}

}  // namespace talvora
