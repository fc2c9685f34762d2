#pragma once
// The results table: a flat three-column list (no tree column) whose natural height
// shows a given number of rows, and a double-click signal that carries no position
// (the handler works on the selection).
#include <QTreeWidget>

namespace talvora {

class TabelaResultados : public QTreeWidget {
    Q_OBJECT
public:
    explicit TabelaResultados(int linhas_visiveis, QWidget* pai = nullptr);
    QSize sizeHint() const override;

signals:
    // A double-click with the first mouse button anywhere in the list's area.
    void duploClique();

protected:
    void mouseDoubleClickEvent(QMouseEvent* evento) override;

private:
    int _linhas_visiveis;
};

}  // namespace talvora
