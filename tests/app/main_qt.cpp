// The window's tests run under one QApplication, on the offscreen platform unless the
// environment asks for another (for example xcb under Xvfb), with Qt's texts in
// Portuguese as the program has them.
#include "traducoes.hpp"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication aplicacao(argc, argv);
    talvora::instalar_traducoes(aplicacao);
    return RUN_ALL_TESTS();
}
