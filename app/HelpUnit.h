#pragma once

#include <QString>

class QWidget;

// The program that shows the help pages (Linux build).
extern QString HELPVIEWER;

// Opens a help page on behalf of the window. The name is taken as a short string (at most 255 bytes).
// A missing file is reported in a plain box; otherwise the viewer is started as a process of its own and
// the call returns at once.
void HELPSHOW(QWidget *owner, const QString &fileName);
