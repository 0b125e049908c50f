#pragma once

#include <QString>

#include <functional>

class QWidget;

#ifndef _WIN32
// The program that shows the help pages (Linux build), where that file exists; without it the page goes
// to the desktop's own program for web pages (HelpDesktopOpener).
extern QString HELPVIEWER;
// Opens a page (an absolute path) with the desktop's program for it; false when none could be started.
// Default: QDesktopServices.
extern std::function<bool(const QString &path)> HelpDesktopOpener;
#endif

// Opens a help page on behalf of the window. The name is taken as a short string (at most 255 bytes).
// A missing file is reported in a plain box; otherwise the page is opened and the call returns at once:
// on Linux the viewer is started as a process of its own, on Windows the shell opens the page on behalf of
// the owner's window. A page that cannot be opened is reported in a plain box as well.
void HELPSHOW(QWidget *owner, const QString &fileName);

// The text of the box for a page that could not be opened.
inline QString helpNotOpenedText(const QString &fileName)
{
    return QStringLiteral("Nápovědu nelze otevřít:") + fileName;
}

#ifndef _WIN32
// The text of that box when the machine has no program to show web pages with (neither the viewer nor a
// desktop program that opens pages).
inline QString helpNoWebViewerText(const QString &fileName)
{
    return helpNotOpenedText(fileName) +
           QStringLiteral("\nNebyl nalezen žádný program pro zobrazení webových stránek.");
}
#endif
