#include "banner_atualizacao.hpp"

#include <QKeyEvent>
#include <QMouseEvent>

namespace talvora {

BannerAtualizacao::BannerAtualizacao(const QString& texto, QWidget* pai) : QLabel(texto, pai) {
    setTextFormat(Qt::PlainText);  // the version comes from the server
    setAlignment(Qt::AlignCenter);
    setFont(QFont(QStringLiteral("Segoe UI"), 9));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // 6 pixels above and below the text: 5 of padding and a 1-pixel border, drawn only while
    // the banner has the focus, so the keyboard user sees where it is.
    setStyleSheet(
        QStringLiteral("QLabel { background-color: #fff3cd; color: #7a5c00; padding: 5px 0px; "
                       "border: 1px solid transparent; }"
                       "QLabel:focus { border: 1px dashed #7a5c00; }"));
}

void BannerAtualizacao::mousePressEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton) emit pressionado();
    QLabel::mousePressEvent(evento);
}

void BannerAtualizacao::keyPressEvent(QKeyEvent* evento) {
    switch (evento->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            emit pressionado();
            evento->accept();
            return;
        default:
            QLabel::keyPressEvent(evento);
    }
}

}  // namespace talvora
