#pragma once
// The update banner: a label that reports a press of the first mouse button, and of Enter,
// Return or Space while it has the keyboard focus (it takes focus with Tab).
#include <QLabel>

namespace talvora {

class BannerAtualizacao : public QLabel {
    Q_OBJECT
public:
    explicit BannerAtualizacao(const QString& texto, QWidget* pai = nullptr);

signals:
    void pressionado();

protected:
    void mousePressEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
};

}  // namespace talvora
