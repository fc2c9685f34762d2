// The program's entry: the one window and its event loop.
#include "app.hpp"
#include "dialogos_qt.hpp"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication aplicacao(argc, argv);
    talvora::DialogosQt dialogos;
    talvora::App janela(dialogos);
    janela.show();
    const int codigo = QApplication::exec();

    // A run may still be going on a worker inside the XML parser or the PDF library, and
    // the update check may be waiting on the network. Leave without destroying the window,
    // the application or any static object under their feet: flush what was written and
    // end the process here.
    std::fflush(nullptr);
    std::_Exit(codigo);
}
