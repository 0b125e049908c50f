#include "app/windows/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallQtCzechTranslation()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    // "qt_cs" gathers the catalogues of every Qt module (qtbase_cs and the others).
    if (!translator->load(QStringLiteral("qt_cs"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
