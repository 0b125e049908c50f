/*
 * Creates and shows the main window, runs the event loop, then deletes the window and returns the
 * loop's exit code.
 */
#include "KardimoPN512Unit.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The application object must exist before any widget is created.
    QApplication application(argc, argv);
    KardimoPN512Form = new TKardimoPN512Form;
    KardimoPN512Form->show();
    const int result = application.exec();
    delete KardimoPN512Form;
    return result;
}
