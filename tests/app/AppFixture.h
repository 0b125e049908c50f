#pragma once

#include "platform/MessageDialogs.h"

#include <QList>

// Creates the program's five windows as the main program does and removes them again; every message
// box is recorded and answered with the next queued answer (OK when none is queued).
class AppFixture
{
public:
    AppFixture();
    ~AppFixture();

    QList<platform::MessageBoxRequest> boxes;
    QList<platform::ModalResult> answers;

private:
    platform::MessageBoxHandler previousHandler;
};
