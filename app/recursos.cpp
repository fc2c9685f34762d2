#include "recursos.hpp"

#include "caminhos.hpp"
#include "plataforma.hpp"

#include <QImageReader>
#include <QPixmap>

namespace talvora {

std::string resource_path(const std::string& nome) {
    const std::string pasta = plataforma::pasta_do_programa();
    if (pasta.empty()) return nome;
    return utf8_de_caminho(caminho_de_utf8(pasta) / caminho_de_utf8(nome));
}

QIcon carregar_icone(const std::string& caminho) {
    QIcon icone;
    QImageReader leitor(QString::fromStdString(caminho));
    const int quantas = std::max(leitor.imageCount(), 1);
    for (int i = 0; i < quantas; ++i) {
        if (i > 0 && !leitor.jumpToNextImage()) break;
        const QImage imagem = leitor.read();
        if (!imagem.isNull()) icone.addPixmap(QPixmap::fromImage(imagem));
    }
    return icone;
}

}  // namespace talvora
