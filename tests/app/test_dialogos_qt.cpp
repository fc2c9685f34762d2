// The program's real opener: a failure xdg-open reports after it started reaches the window
// on the GUI thread, with its reason.
#include "janela_teste.hpp"

#include "dialogos_qt.hpp"
#include "support/ambiente.hpp"

#include <QThread>

#include <cstdlib>

namespace talvora::teste {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// The shell fails at once on a path that is not there; its reason still reaches the window's
// thread.
TEST(DialogosQt, FalhaDoAbridorChegaNaThreadDaJanela) {
    PastaTemporaria pasta;
    DialogosQt dialogos;
    std::vector<std::string> motivos;
    bool na_thread_da_janela = false;
    dialogos.abrir_caminho((pasta / "não existe").string(), [&](const std::string& motivo) {
        motivos.push_back(motivo);
        na_thread_da_janela = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    ASSERT_TRUE(esperar([&] { return !motivos.empty(); }));
    EXPECT_EQ(motivos.size(), 1u);
    EXPECT_TRUE(na_thread_da_janela);
}
#else
TEST(DialogosQt, FalhaDoAbridorChegaNaThreadDaJanela) {
    PastaTemporaria bin;
    // xdg-open as on a machine with no file manager and no browser.
    escrever_arquivo(bin / "xdg-open", "#!/bin/sh\nexit 3\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    VariavelTemporaria caminho("PATH", bin.caminho().string() + ":" + (path ? path : ""));

    DialogosQt dialogos;
    std::vector<std::string> motivos;
    bool na_thread_da_janela = false;
    dialogos.abrir_caminho(bin.caminho().string(), [&](const std::string& motivo) {
        motivos.push_back(motivo);
        na_thread_da_janela = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    ASSERT_TRUE(esperar([&] { return !motivos.empty(); }));
    EXPECT_EQ(motivos, std::vector<std::string>{"nenhum programa para abri-lo foi encontrado no sistema (gerenciador "
                                                "de arquivos, leitor de PDF ou navegador)"});
    EXPECT_TRUE(na_thread_da_janela);

    // An address goes through the same opener.
    motivos.clear();
    dialogos.abrir_endereco("https://exemplo.com.br/", [&](const std::string& motivo) { motivos.push_back(motivo); });
    ASSERT_TRUE(esperar([&] { return !motivos.empty(); }));
    EXPECT_EQ(motivos.size(), 1u);
}
#endif

}  // namespace
}  // namespace talvora::teste
