#include "traducoes.hpp"

#include "plataforma.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace talvora {

bool instalar_traducoes(QCoreApplication& aplicacao) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QString pastas[] = {
        QString::fromStdString(plataforma::pasta_do_programa()),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    for (const QString& pasta : pastas) {
        if (pasta.isEmpty()) continue;
        auto* traducao = new QTranslator(&aplicacao);
        if (traducao->load(QStringLiteral("qtbase_pt_BR"), pasta) && QCoreApplication::installTranslator(traducao))
            return true;
        delete traducao;
    }
    return false;
}

}  // namespace talvora
