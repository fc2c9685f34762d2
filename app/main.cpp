// The program's entry: Qt's texts in Portuguese, the one window and its event loop.
#include "app.hpp"
#include "constantes.hpp"
#include "dialogos_qt.hpp"
#include "segundo_plano.hpp"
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
    int codigo = 0;
    {
        // The window closes only once its run or merge has stopped.
        talvora::App janela(dialogos, talvora::motor_padrao(), &preferencias);
        janela.show();
        codigo = QApplication::exec();
    }
    if (talvora::recolher_threads()) return codigo;

    // Only the update check can still be waiting on the network (its own time-out ends it).
    // Leave without destroying the application or any static object under its feet: write
    // the settings, flush what was written and end the process here.
    preferencias.sync();
    std::fflush(nullptr);
    std::_Exit(codigo);
}
