// The program's entry: Qt's texts in Portuguese, the one window and its event loop.
#include "app.hpp"
#include "constantes.hpp"
#include "dialogos_qt.hpp"
#include "traducoes.hpp"

#include <QApplication>
#include <QSettings>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication aplicacao(argc, argv);
    talvora::instalar_traducoes(aplicacao);
    // The user's own settings store (the registry on Windows, ~/.config elsewhere).
    QSettings preferencias(QString::fromUtf8(talvora::APP_FABRICANTE), QString::fromUtf8(talvora::APP_TITLE));
    talvora::DialogosQt dialogos;
    talvora::App janela(dialogos, talvora::motor_padrao(), &preferencias);
    janela.show();
    const int codigo = QApplication::exec();

    // A run may still be going on a worker inside the XML parser or the PDF library, and
    // the update check may be waiting on the network. Leave without destroying the window,
    // the application or any static object under their feet: write the settings, flush what
    // was written and end the process here.
    preferencias.sync();
    std::fflush(nullptr);
    std::_Exit(codigo);
}
