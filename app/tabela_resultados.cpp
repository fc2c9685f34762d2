#include "tabela_resultados.hpp"

#include "caminhos.hpp"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace talvora {

namespace {

QString _q(const std::string& texto) { return QString::fromStdString(texto); }

// Names compare as people read them: letter case and accents aside, numbers by value
// (nota 2 before nota 10).
const QCollator& _colacao() {
    static const QCollator colacao = [] {
        QCollator c(QLocale(QLocale::Portuguese, QLocale::Brazil));
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return colacao;
}

// One row: the result it shows and its place in the order of arrival, which breaks ties
// when sorting and is restored when the sort is cleared.
class _Linha final : public QTreeWidgetItem {
public:
    static constexpr int TIPO = QTreeWidgetItem::UserType + 1;

    _Linha(std::uint64_t ordem_de_chegada, ResultadoItem r)
        : QTreeWidgetItem(TIPO), chegada(ordem_de_chegada), resultado(std::move(r)) {
        const std::string arquivo = nome_de(resultado.caminho);
        setText(COLUNA_ARQUIVO, _q(resultado.membro ? arquivo + SEPARADOR_MEMBRO + *resultado.membro : arquivo));
        setText(COLUNA_STATUS, resultado.ok ? QStringLiteral("OK") : QStringLiteral("ERRO"));
        if (resultado.pdf_path) setText(COLUNA_PDF, _q(nome_de(*resultado.pdf_path)));
        setText(COLUNA_MENSAGEM, _q(resultado.mensagem));
        setTextAlignment(COLUNA_STATUS, Qt::AlignCenter);
        // Long names and messages are elided in their cells; the tooltip gives them whole.
        setToolTip(COLUNA_ARQUIVO, _q(fmt_entrada(resultado)));
        if (resultado.pdf_path) setToolTip(COLUNA_PDF, _q(*resultado.pdf_path));
        setToolTip(COLUNA_MENSAGEM, _q(resultado.mensagem));
    }

    bool operator<(const QTreeWidgetItem& outro) const override {
        const auto* linha = outro.type() == TIPO ? static_cast<const _Linha*>(&outro) : nullptr;
        if (!linha) return QTreeWidgetItem::operator<(outro);
        // No column sorted (the sort cleared): rows go where they arrived.
        const int coluna = treeWidget() ? treeWidget()->sortColumn() : -1;
        if (coluna < 0) return chegada < linha->chegada;
        const int ordem = coluna == COLUNA_STATUS ? text(coluna).compare(outro.text(coluna))
                                                  : _colacao().compare(text(coluna), outro.text(coluna));
        return ordem != 0 ? ordem < 0 : chegada < linha->chegada;
    }

    const std::uint64_t chegada;
    const ResultadoItem resultado;
};

const _Linha* _como_linha(const QTreeWidgetItem* item) {
    return item && item->type() == _Linha::TIPO ? static_cast<const _Linha*>(item) : nullptr;
}

void _colorir(QTreeWidgetItem& item, const QColor& cor) {
    for (int coluna = 0; coluna < NUMERO_DE_COLUNAS; ++coluna) item.setForeground(coluna, cor);
}

}  // namespace

TabelaResultados::TabelaResultados(int linhas_visiveis, QWidget* pai)
    : QTreeWidget(pai), _linhas_visiveis(linhas_visiveis) {
    setColumnCount(NUMERO_DE_COLUNAS);
    // A sort is only applied once a heading is clicked; until then rows stay in arrival order.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    header()->setSortIndicatorClearable(true);
    setSortingEnabled(true);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setStretchLastSection(true);
    connect(header(), &QHeaderView::sortIndicatorChanged, this,
            [this](int coluna, Qt::SortOrder) { _restaurar_ordem_de_chegada(coluna); });
}

QSize TabelaResultados::sizeHint() const {
    // One row as the style draws an item of text, so the hint holds before any row exists.
    QStyleOptionViewItem opcao;
    initViewItemOption(&opcao);
    opcao.features |= QStyleOptionViewItem::HasDisplay;
    opcao.text = QStringLiteral("Xg");
    const int linha = std::max(fontMetrics().height(),
                               style()->sizeFromContents(QStyle::CT_ItemViewItem, &opcao, QSize(), this).height());
    const int moldura = 2 * frameWidth();
    int largura = 0;
    for (int coluna = 0; coluna < columnCount(); ++coluna) largura += columnWidth(coluna);
    return QSize(largura + moldura, header()->sizeHint().height() + _linhas_visiveis * linha + moldura);
}

void TabelaResultados::adicionar(const ResultadoItem& resultado) {
    auto* linha = new _Linha(_chegadas++, resultado);
    _colorir(*linha, resultado.ok ? _cor_ok : _cor_erro);
    addTopLevelItem(linha);
    if (_so_erros && resultado.ok) linha->setHidden(true);
}

void TabelaResultados::definir_cores(const QColor& ok, const QColor& erro) {
    _cor_ok = ok;
    _cor_erro = erro;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (const _Linha* linha = _como_linha(item)) _colorir(*item, linha->resultado.ok ? ok : erro);
    }
}

void TabelaResultados::mostrar_so_erros(bool so_erros) {
    _so_erros = so_erros;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (const _Linha* linha = _como_linha(item)) item->setHidden(so_erros && linha->resultado.ok);
    }
}

std::vector<const ResultadoItem*> TabelaResultados::_resultados(bool so_selecionados) const {
    std::vector<const ResultadoItem*> resultados;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = topLevelItem(i);
        const _Linha* linha = _como_linha(item);
        if (linha && !item->isHidden() && (!so_selecionados || item->isSelected()))
            resultados.push_back(&linha->resultado);
    }
    return resultados;
}

std::vector<const ResultadoItem*> TabelaResultados::resultados_visiveis() const { return _resultados(false); }

std::vector<const ResultadoItem*> TabelaResultados::resultados_na_chegada() const {
    std::vector<const _Linha*> linhas;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (const _Linha* linha = _como_linha(topLevelItem(i))) linhas.push_back(linha);
    std::sort(linhas.begin(), linhas.end(), [](const _Linha* a, const _Linha* b) { return a->chegada < b->chegada; });
    std::vector<const ResultadoItem*> resultados;
    resultados.reserve(linhas.size());
    for (const _Linha* linha : linhas) resultados.push_back(&linha->resultado);
    return resultados;
}

std::vector<const ResultadoItem*> TabelaResultados::resultados_selecionados() const { return _resultados(true); }

QString TabelaResultados::texto_da_selecao() const {
    QStringList linhas;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = topLevelItem(i);
        if (item->isHidden() || !item->isSelected()) continue;
        QStringList celulas;
        for (int coluna = 0; coluna < NUMERO_DE_COLUNAS; ++coluna) {
            QString celula = item->text(coluna);
            celula.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
            celulas << celula;
        }
        linhas << celulas.join(u'\t');
    }
    return linhas.join(u'\n');
}

void TabelaResultados::mouseDoubleClickEvent(QMouseEvent* evento) {
    QTreeWidget::mouseDoubleClickEvent(evento);
    if (evento->button() == Qt::LeftButton) emit duploClique();
}

void TabelaResultados::keyPressEvent(QKeyEvent* evento) {
    if (evento->matches(QKeySequence::Copy)) {
        const QString texto = texto_da_selecao();
        if (!texto.isEmpty()) QApplication::clipboard()->setText(texto);
        evento->accept();
        return;
    }
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) {
        emit ativado();
        evento->accept();
        return;
    }
    QTreeWidget::keyPressEvent(evento);
}

void TabelaResultados::_restaurar_ordem_de_chegada(int coluna_ordenada) {
    if (coluna_ordenada >= 0) return;  // a column sort: Qt orders the rows itself
    QList<QTreeWidgetItem*> linhas = invisibleRootItem()->takeChildren();
    std::stable_sort(linhas.begin(), linhas.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        const _Linha* la = _como_linha(a);
        const _Linha* lb = _como_linha(b);
        return la && lb && la->chegada < lb->chegada;
    });
    // One by one at the end: with sorting on, a list given at once would go in reversed.
    for (QTreeWidgetItem* linha : linhas) addTopLevelItem(linha);
    mostrar_so_erros(_so_erros);  // rows taken out of the view lose their hidden state
}

}  // namespace talvora
