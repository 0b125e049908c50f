#pragma once
// The serial ports listed in HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM, set by a test: the list as
// it was is put aside and comes back when the fixture ends.

#include <QList>
#include <QPair>
#include <QString>

class RegistryPorts
{
public:
    // Starts from an empty list.
    RegistryPorts();
    ~RegistryPorts();

    // An adapter plugged in: the value device (such as \Device\Serial0) with the port name (COM3).
    bool add(const QString &device, const QString &port);
    // The adapter pulled out.
    bool remove(const QString &device);

private:
    QList<QPair<QString, QString>> saved;
};
