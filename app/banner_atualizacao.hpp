#pragma once
// The update banner: a label that reports a press of the first mouse button.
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
};

}  // namespace talvora
