#include "banner_atualizacao.hpp"

#include <QMouseEvent>

namespace talvora {

BannerAtualizacao::BannerAtualizacao(const QString& texto, QWidget* pai) : QLabel(texto, pai) {
    setTextFormat(Qt::PlainText);  // the version comes from the server
    setAlignment(Qt::AlignCenter);
    setFont(QFont(QStringLiteral("Segoe UI"), 9));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QLabel { background-color: #fff3cd; color: #7a5c00; padding: 6px 0px; }"));
}

void BannerAtualizacao::mousePressEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton) emit pressionado();
    QLabel::mousePressEvent(evento);
}

}  // namespace talvora
