#pragma once

#include "app/reader/ReaderOperation.h"
#include "platform/MessageDialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Creates the program's five windows as the main program does and removes them again; every message
// box is recorded and answered with the next queued answer (OK when none is queued). On Linux the port
// list looks into an empty tree of its own, so that an adapter plugged into the machine never takes part;
// on Windows it reads the registry, which the Windows tests set up themselves.
// What a reader button says when no serial port is open.
inline const QString NoReaderText =
    QStringLiteral("Není připojena žádná čtečka\r\nVyberte USB zařízení na stránce Sériový port");

// Calls what a handler calls, inside an operation as the handler holds one (the link sends nothing
// outside an operation): for checks that call a window's routine directly.
template <typename Call> decltype(auto) asHandler(Call &&call)
{
    const ReaderOperation operation = ReaderOperation::begin();
    return call();
}

// Every request the windows make while it lives goes out inside an operation: a frame kept back
// outside one fails the check that made it.
class AppFixture
{
public:
    AppFixture();
    ~AppFixture();

    QList<platform::MessageBoxRequest> boxes;
    QList<platform::ModalResult> answers;

    // The texts of the boxes shown so far.
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const platform::MessageBoxRequest &box : boxes)
            texts << box.text;
        return texts;
    }

private:
    platform::MessageBoxHandler previousHandler;
    int32_t keptBackAtStart = 0;
    QTemporaryDir emptyTree;
    QString oldDeviceFolder, oldUsbSerialDevicesFolder, oldProcessFolder;
};
