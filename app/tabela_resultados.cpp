#include "tabela_resultados.hpp"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace talvora {

TabelaResultados::TabelaResultados(int linhas_visiveis, QWidget* pai)
    : QTreeWidget(pai), _linhas_visiveis(linhas_visiveis) {}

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

void TabelaResultados::mouseDoubleClickEvent(QMouseEvent* evento) {
    QTreeWidget::mouseDoubleClickEvent(evento);
    if (evento->button() == Qt::LeftButton) emit duploClique();
}

}  // namespace talvora
