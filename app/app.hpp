#pragma once
// The program's one window: selection of the inputs and of the output folder, the
// background run with its results table, the post-run actions and the update banner.
// Every member is owned and touched by the GUI thread; the run's worker reaches the
// window only through `fila_resultados`, the update thread only through one queued call.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "dialogos.hpp"
#include "fila_resultados.hpp"
#include "motor.hpp"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace talvora {

class BannerAtualizacao;
class TabelaResultados;

class App : public QWidget {
    Q_OBJECT
public:
    // `dialogos` must outlive the window. Starts the update check as its last step.
    explicit App(Dialogos& dialogos, Motor motor = motor_padrao(), QWidget* pai = nullptr);

    // Commands of the buttons.
    void selecionar_arquivos();
    void selecionar_pasta();
    void limpar_selecao();
    void escolher_saida();
    void gerar();
    void abrir_pasta_saida();
    void unir_em_pdf_unico();
    void imprimir_todos();

    std::vector<std::string> arquivos;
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
    TabelaResultados* tree = nullptr;
    QLabel* lbl_resumo = nullptr;

private:
    friend struct AcessoApp;  // the tests' way to the steps below

    void _montar_widgets();
    void _definir_arquivos(std::vector<std::string> caminhos);
    void _limpar_resultados();
    void _descartar_rodada();
    std::string _pasta_saida_aparada() const;

    // Body of the run's worker thread: touches nothing but the queue it is given.
    static void _processar_em_thread(std::shared_ptr<FilaResultados> fila, Motor::ConverterLote converter,
                                     std::vector<std::string> arquivos, std::string pasta_saida);
    void _checar_fila();
    void _adicionar_resultado(const ResultadoItem& resultado);
    void _finalizar_processamento();
    void _abrir_pdf_da_linha();
    void _abrir_arquivo(const std::string& caminho);

    void _iniciar_checagem_atualizacao();
    // Body of the update thread: `janela` is only carried back to the GUI thread.
    static void _checar_atualizacao_thread(QPointer<App> janela, Motor::VerificarAtualizacao verificar);
    void _mostrar_banner_atualizacao(const InfoAtualizacao& info);

    Dialogos& _dialogos;
    Motor _motor;
    QVBoxLayout* _pilha = nullptr;
    std::map<std::uint64_t, std::optional<std::string>> _pdf_por_linha;
    std::uint64_t _proxima_linha = 1;
    std::vector<std::string> _pdfs_gerados;
    BannerAtualizacao* _banner_atualizacao = nullptr;
};

}  // namespace talvora
