// The configurator: creates its five windows, shows the main one and runs until it closes.
#include "app/windows/DisplayCheck.h"
#include "app/windows/KardimoPN512Unit.h"
#include "app/windows/ProgramEnd.h"
#include "app/windows/QtTranslation.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    ExitWithoutDisplay(argc, argv);
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("KardimoPN512"));
    InstallQtCzechTranslation();
    // The program ends with its main window, also while another of its windows is shown.
    application.setQuitOnLastWindowClosed(false);

    // All five windows live for the whole run; the first one created is the main window.
    CreateWindows();
    QObject::connect(KardimoPN512Form, &TKardimoPN512Form::Closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // However the program ends, what it armed on the reader is cancelled first.
    programend::install(application);

    KardimoPN512Form->show();
    const int result = application.exec();
    // Ended some other way than by closing the main window (what the reader held is cancelled by then):
    // its closing still closes the port.
    if (KardimoPN512Form->isVisible())
        KardimoPN512Form->close();

    DeleteWindows();
    return result;
}
