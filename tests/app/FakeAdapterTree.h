#pragma once

#include <QString>
#include <QTemporaryDir>

// A device folder, a sysfs tree of USB serial adapters and a process table of their own, in a temporary
// folder; the port list looks there while the tree exists.
class FakeAdapterTree
{
public:
    FakeAdapterTree();
    ~FakeAdapterTree();

    // An adapter ttyUSBn whose node leads to target (a pseudo-terminal, or a path that does not exist);
    // productLine is the first line of its USB product file (no file when null).
    void addAdapter(const QString &name, const QString &target, const char *productLine);
    void removeAdapter(const QString &name);
    // A process pid that holds the adapter's node open as descriptor fd.
    void holdOpen(int pid, int fd, const QString &name);

    QString devicePath(const QString &name) const;
    QString root() const { return dir.path(); }

private:
    QTemporaryDir dir;
    QString oldDeviceFolder, oldUsbSerialDevicesFolder, oldProcessFolder;
};
