// The window icon beside the program, and a window that opens without it.
#include "janela_teste.hpp"

#include "plataforma.hpp"
#include "recursos.hpp"

namespace talvora::teste {
namespace {

TEST(Recursos, ResourcePathFicaAoLadoDoExecutavel) {
    const std::string pasta = plataforma::pasta_do_programa();
    ASSERT_FALSE(pasta.empty());
    EXPECT_EQ(caminho_de_utf8(resource_path("icon.ico")), caminho_de_utf8(pasta) / "icon.ico");
}

TEST(Recursos, IconeDoRepositorioTemOsQuatroTamanhos) {
    const QIcon icone = carregar_icone(TALVORA_APP_DIR "/icon.ico");
    ASSERT_FALSE(icone.isNull());
    QList<QSize> tamanhos = icone.availableSizes();
    for (int lado : {16, 32, 48, 256}) EXPECT_TRUE(tamanhos.contains(QSize(lado, lado))) << lado;
    // Not a blank square: the corners are transparent, the middle is drawn.
    const QImage grande = icone.pixmap(256).toImage();
    EXPECT_EQ(qAlpha(grande.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(grande.pixel(128, 128)), 255);
}

TEST(Recursos, IconeAusenteOuQuebradoDaNulo) {
    PastaTemporaria tmp;
    escrever_arquivo(tmp / "icon.ico", "isto não é um ícone");
    EXPECT_TRUE(carregar_icone(utf8_de_caminho(tmp / "icon.ico")).isNull());
    EXPECT_TRUE(carregar_icone(utf8_de_caminho(tmp / "nao-existe.ico")).isNull());
}

// The tests' executable has no icon beside it, yet the window opens.
using SemIcone = JanelaTeste;
TEST_F(SemIcone, JanelaAbreMesmoAssim) {
    ASSERT_FALSE(std::filesystem::exists(caminho_de_utf8(resource_path("icon.ico"))));
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Talvora"));
}

}  // namespace
}  // namespace talvora::teste
