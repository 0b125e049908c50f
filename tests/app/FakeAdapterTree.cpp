/*
 * Builds a fake device folder, USB serial sysfs tree and process table inside a temporary folder,
 * and points the program's global folder variables at them for as long as the object lives. The
 * constructor saves the old values first and the destructor puts them back. addAdapter makes the
 * device node link, a sysfs device folder with an optional product file, and the usb-serial entry
 * that leads to it. holdOpen adds a process descriptor link to a node, and removeAdapter drops the
 * node and usb-serial links but keeps the device folder.
 */
#include "FakeAdapterTree.h"

#include "app/windows/KardimoPN512Unit.h"

#include <QDir>
#include <QFile>

// The initializer list copies the globals before the body overwrites them, so the destructor can
// restore them.
FakeAdapterTree::FakeAdapterTree()
    : oldDeviceFolder(DeviceFolder)
    , oldUsbSerialDevicesFolder(UsbSerialDevicesFolder)
    , oldProcessFolder(ProcessFolder)
{
    QDir root(dir.path());
    root.mkpath(QStringLiteral("dev"));
    root.mkpath(QStringLiteral("sys/bus/usb-serial/devices"));
    root.mkpath(QStringLiteral("proc/self-named/fd"));
    DeviceFolder = root.filePath(QStringLiteral("dev"));
    UsbSerialDevicesFolder = root.filePath(QStringLiteral("sys/bus/usb-serial/devices"));
    // ProcessFolder is the proc folder itself, so holdOpen's proc/<pid>/fd folders land under it.
    ProcessFolder = root.filePath(QStringLiteral("proc"));
}

FakeAdapterTree::~FakeAdapterTree()
{
    DeviceFolder = oldDeviceFolder;
    UsbSerialDevicesFolder = oldUsbSerialDevicesFolder;
    ProcessFolder = oldProcessFolder;
}

void FakeAdapterTree::addAdapter(const QString &name, const QString &target, const char *productLine)
{
    QDir root(dir.path());
    // The node is a symbolic link, which may dangle when target does not exist.
    QFile::link(target, devicePath(name));
    // sysfs: devices/usbN/N-1/N-1:1.0/<name>, the product file of the USB device two levels above it.
    const QString usb = QStringLiteral("devices/usb-%1/1-1").arg(name);
    root.mkpath(usb + QStringLiteral("/1-1:1.0/") + name);
    if (productLine) {
        QFile product(root.filePath(usb + QStringLiteral("/product")));
        product.open(QIODevice::WriteOnly);
        // A second line follows the product line, so a reader must keep only the first.
        product.write(QByteArray(productLine) + "\nsecond line\n");
    }
    // The relative link climbs four levels from sys/bus/usb-serial/devices to the root; for
    // ttyUSB0 it resolves to devices/usb-ttyUSB0/1-1/1-1:1.0/ttyUSB0.
    QFile::link(QStringLiteral("../../../../") + usb + QStringLiteral("/1-1:1.0/") + name,
                root.filePath(QStringLiteral("sys/bus/usb-serial/devices/") + name));
}

void FakeAdapterTree::removeAdapter(const QString &name)
{
    // The sysfs device folder and its product file stay behind.
    QFile::remove(devicePath(name));
    QFile::remove(QDir(dir.path()).filePath(QStringLiteral("sys/bus/usb-serial/devices/") + name));
}

void FakeAdapterTree::holdOpen(int pid, int fd, const QString &name)
{
    QDir root(dir.path());
    const QString folder = QStringLiteral("proc/%1/fd").arg(pid);
    root.mkpath(folder);
    QFile::link(devicePath(name), root.filePath(folder + QStringLiteral("/%1").arg(fd)));
}

QString FakeAdapterTree::devicePath(const QString &name) const
{
    return QDir(dir.path()).filePath(QStringLiteral("dev/") + name);
}
