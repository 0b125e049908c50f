#pragma once

#include <QString>

class QWidget;

#ifndef _WIN32
// The program that shows the help pages (Linux build).
extern QString HELPVIEWER;
#endif

// Opens a help page on behalf of the window. The name is taken as a short string (at most 255 bytes).
// A missing file is reported in a plain box; otherwise the page is opened and the call returns at once:
// on Linux the viewer is started as a process of its own, on Windows the shell opens the page on behalf of
// the owner's window.
void HELPSHOW(QWidget *owner, const QString &fileName);
