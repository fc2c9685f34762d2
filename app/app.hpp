#pragma once
// The program's one window: selection of the inputs (dialogs, or files and folders dropped
// on it) and of the output folder, the background run with its results table, the
// post-run actions (merging and printing on a background thread), the export of the
// results and the update banner. Every member is owned and touched by the GUI thread; the
// run's worker reaches the window only through `fila_resultados`, the other threads only
// through one queued call each.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "dialogos.hpp"
#include "fila_resultados.hpp"
#include "motor.hpp"
#include "preferencias.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSettings;
class QShortcut;
class QVBoxLayout;

namespace talvora {

class BannerAtualizacao;
class TabelaResultados;

class App : public QWidget {
    Q_OBJECT
public:
    // `dialogos` and `preferencias` (the remembered folders and size; none: nothing is
    // remembered) must outlive the window. Starts the update check as its last step.
    explicit App(Dialogos& dialogos, Motor motor = motor_padrao(), QSettings* preferencias = nullptr,
                 QWidget* pai = nullptr);

    // Commands of the buttons and keys.
    void selecionar_arquivos();
    void selecionar_pasta();
    void limpar_selecao();
    void escolher_saida();
    void gerar();
    void cancelar();
    void abrir_pasta_saida();
    void unir_em_pdf_unico();
    void imprimir_todos();
    void exportar_csv();
    void exportar_relacao();
    // What dropping files and folders on the window does: files named *.xml as they are,
    // ZIP archives as their XML members, folders searched as "Selecionar pasta" searches
    // them, in the order given.
    void soltar_caminhos(const std::vector<std::string>& caminhos);

    std::vector<Entrada> arquivos;     // files, and members of the ZIP archives selected
    QLineEdit* pasta_saida = nullptr;  // the output field; its text is the output folder
    std::shared_ptr<FilaResultados> fila_resultados = std::make_shared<FilaResultados>();
    bool processando = false;

    QWidget* topo_frame = nullptr;
    QLabel* lbl_selecionados = nullptr;
    QPushButton* btn_gerar = nullptr;
    QPushButton* btn_abrir_saida = nullptr;
    QPushButton* btn_unir = nullptr;
    QPushButton* btn_imprimir = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* lbl_tarefa = nullptr;         // what a merge or print in progress is doing
    QPushButton* btn_cancelar = nullptr;  // shown during a run
    QCheckBox* chk_so_erros = nullptr;
    QPushButton* btn_exportar = nullptr;
    QPushButton* btn_relacao = nullptr;  // the listing of the invoices, after a run
    TabelaResultados* tree = nullptr;
    QLabel* lbl_resumo = nullptr;
    QLabel* lbl_erros = nullptr;  // the count of failed rows, under the summary

protected:
    void changeEvent(QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    void dragEnterEvent(QDragEnterEvent* evento) override;
    void dropEvent(QDropEvent* evento) override;

private:
    friend struct AcessoApp;  // the tests' way to the steps below

    void _montar_widgets();
    void _aplicar_cores();
    void _definir_arquivos(std::vector<Entrada> entradas);
    void _limpar_resultados();
    void _descartar_rodada();
    void _travar_selecao(bool travar);
    std::string _pasta_saida_aparada() const;
    std::optional<std::string> _motivo_para_recusar_saida(const std::string& pasta) const;
    void _mostrar_progresso(std::size_t feitos, std::size_t total);
    void _atualizar_exportar();
    // Why a merge or an export must not write `destino` (motivo_de_recusa, with the inputs
    // and the PDFs of the run protected), as the error box says it; nothing when it may.
    std::optional<std::string> _recusa_de_destino(const std::string& destino) const;
    // Asks where to save a CSV (proposing `nome_proposto`) and writes what `montar` gives; a
    // failure is told as "Não foi possível exportar <o_que>".
    void _exportar(const std::string& titulo, const std::string& nome_proposto, const std::string& o_que,
                   const std::function<std::string()>& montar);

    // Body of the run's worker thread: touches nothing but what it is given.
    static void _processar_em_thread(std::shared_ptr<FilaResultados> fila, Motor::ConverterLote converter,
                                     std::vector<Entrada> arquivos, std::string pasta_saida,
                                     std::shared_ptr<const std::atomic<bool>> cancelado);
    void _checar_fila();
    void _adicionar_resultado(const ResultadoItem& resultado);
    void _finalizar_processamento(const std::optional<std::string>& falha);
    void _abrir_pdf_da_linha();
    // `o_que` names the thing for the warning shown when the system cannot open it.
    void _abrir_arquivo(const std::string& caminho, const std::string& o_que);

    // A merge or print on its background thread: every command is off meanwhile and the
    // progress bar shows a busy indicator.
    void _iniciar_tarefa(const std::string& descricao);
    void _terminar_tarefa();
    void _enviar_para_impressora(const std::vector<std::string>& pdfs);

    void _iniciar_checagem_atualizacao();
    // Body of the update thread: `janela` is only carried back to the GUI thread.
    static void _checar_atualizacao_thread(QPointer<App> janela, Motor::VerificarAtualizacao verificar);
    void _mostrar_banner_atualizacao(const InfoAtualizacao& info);

    Dialogos& _dialogos;
    Motor _motor;
    Preferencias _preferencias;
    QVBoxLayout* _pilha = nullptr;
    std::vector<QPushButton*> _comandos;  // every button that starts a command
    QShortcut* _atalho_abrir = nullptr;   // Ctrl+O
    // What changes the selection: off while a batch runs, whose results cover what it took.
    std::vector<QPushButton*> _comandos_de_selecao;
    QLabel* _subtitulo = nullptr;
    QLabel* _rodape = nullptr;

    std::vector<std::string> _pdfs_gerados;
    std::optional<QString> _saida_preenchida;  // the output folder the program itself put in the field
    // The running (or last) batch: its size, the results received, its cancellation.
    std::size_t _lote_total = 0;
    std::size_t _lote_recebidos = 0;
    std::shared_ptr<std::atomic<bool>> _cancelado;

    bool _ocupado = false;                                // a merge or print is in progress
    std::shared_ptr<std::atomic<bool>> _uniao_cancelada;  // of the merge in progress
    // Closing was asked for while a run or a merge was stopping: the window closes once it has.
    bool _fechar_ao_terminar = false;
    std::vector<bool> _habilitados_antes;
    int _progresso_antes[3] = {0, 0, 0};  // minimum, maximum, value
    QString _texto_progresso_antes;

    BannerAtualizacao* _banner_atualizacao = nullptr;
};

}  // namespace talvora
