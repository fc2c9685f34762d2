#pragma once
// The results table: one row per result, in arrival order until a heading is clicked; the
// columns sort on a click (a third click on the same heading restores the arrival order),
// the user resizes them, and an optional filter shows only the rows that failed. Its
// natural height shows a given number of rows. Each row keeps its whole result.
#include <cstdint>
#include <vector>

#include <QColor>
#include <QTreeWidget>

#include "processor.hpp"

namespace talvora {

enum ColunaResultados : int { COLUNA_ARQUIVO, COLUNA_STATUS, COLUNA_PDF, COLUNA_MENSAGEM, NUMERO_DE_COLUNAS };

class TabelaResultados : public QTreeWidget {
    Q_OBJECT
public:
    explicit TabelaResultados(int linhas_visiveis, QWidget* pai = nullptr);
    QSize sizeHint() const override;

    // Adds the row of `resultado`: the input's file name, "OK" or "ERRO", the PDF's file
    // name and the message, in the colour of its status; hidden when only errors are shown
    // and it succeeded.
    void adicionar(const ResultadoItem& resultado);
    // Text colours of the two kinds of row, for the rows there and every later one.
    void definir_cores(const QColor& ok, const QColor& erro);
    void mostrar_so_erros(bool so_erros);

    // The results of the rows the user sees (of those selected, for the second), in the
    // table's current order.
    std::vector<const ResultadoItem*> resultados_visiveis() const;
    std::vector<const ResultadoItem*> resultados_selecionados() const;
    // The results of every row, hidden ones included, in the order they arrived.
    std::vector<const ResultadoItem*> resultados_na_chegada() const;
    // The selected rows that are shown, as text to paste elsewhere: one line per row, the
    // texts of its columns as shown, separated by tabs.
    QString texto_da_selecao() const;

signals:
    // A double-click with the first mouse button anywhere in the list's area.
    void duploClique();
    // Enter or Return pressed in the list.
    void ativado();

protected:
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    // Also Ctrl+C (the system's copy keys): the selected rows go to the clipboard as text.
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void _restaurar_ordem_de_chegada(int coluna_ordenada);
    std::vector<const ResultadoItem*> _resultados(bool so_selecionados) const;

    int _linhas_visiveis;
    QColor _cor_ok;
    QColor _cor_erro;
    bool _so_erros = false;
    std::uint64_t _chegadas = 0;
};

}  // namespace talvora
