// Draws the window after a run, and again with the update banner, into PNG files:
//   capturar_janela FOLDER
// Run it under Xvfb (xvfb-run -a) or on the offscreen platform.
#include "app.hpp"
#include "banner_atualizacao.hpp"
#include "caminhos.hpp"
#include "dialogos_roteiro.hpp"
#include "motor_falso.hpp"
#include "support/ferramentas_pdf.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace talvora;

namespace {

void esperar(const std::function<bool()>& condicao) {
    QElapsedTimer relogio;
    relogio.start();
    while (!condicao() && relogio.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A run over invoices with realistic names, some of them broken.
void rodar(App& janela, teste::DialogosRoteiro& dialogos, const teste::PastaTemporaria& tmp) {
    std::vector<std::string> arquivos;
    const char* nomes[] = {
        "35240312345678000195650010000001231000001234-procNFe.xml",
        "35240312345678000195650010000001241000001240-procNFe.xml",
        "nota fiscal março (ruim).xml",
        "35240398765432000110550010000456781000045678-nfe.xml",
        "ruim-vazio.xml",
        "NFCe 000123 Padaria São João.xml",
    };
    for (const char* nome : nomes) {
        const std::string caminho = utf8_de_caminho(tmp / "notas" / caminho_de_utf8(nome));
        std::filesystem::create_directories(tmp / "notas");
        teste::escrever_arquivo(caminho_de_utf8(caminho), "<NFe/>");
        arquivos.push_back(caminho);
    }
    dialogos.arquivos.push_back(arquivos);
    janela.selecionar_arquivos();
    janela.gerar();
    esperar([&] { return !janela.processando; });
}

bool salvar(QWidget& janela, const std::string& caminho) {
    QCoreApplication::processEvents();
    const bool ok = janela.grab().save(QString::fromStdString(caminho), "PNG");
    std::printf("%s %s\n", ok ? "escrito" : "FALHOU", caminho.c_str());
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication aplicacao(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: capturar_janela PASTA\n");
        return 2;
    }
    const std::string destino = argv[1];
    teste::PastaTemporaria tmp;
    teste::DialogosRoteiro dialogos;
    teste::ConversorFalso conversor;
    teste::AtualizacaoFalsa sem_novidade;
    teste::AtualizacaoFalsa com_novidade;
    com_novidade.responder(R"({"versao": "1.2.0", "url": "https://exemplo.com.br/baixar"})");

    bool ok = true;
    {
        App janela(dialogos, Motor{conversor.funcao(), {}, {}, sem_novidade.funcao()});
        janela.show();
        rodar(janela, dialogos, tmp);
        ok &= salvar(janela, destino + "/janela-apos-rodada.png");
    }
    {
        App janela(dialogos, Motor{conversor.funcao(), {}, {}, com_novidade.funcao()});
        janela.show();
        esperar([&] { return !janela.findChildren<BannerAtualizacao*>().isEmpty(); });
        rodar(janela, dialogos, tmp);
        ok &= salvar(janela, destino + "/janela-com-banner.png");
        janela.resize(janela.minimumSize());
        ok &= salvar(janela, destino + "/janela-minima.png");
    }
    return ok ? 0 : 1;
}
