// The serial port page, Linux build: the USB serial adapters found in the device and sysfs trees, and
// opening the chosen one.
#include "app/windows/KardimoPN512Unit.h"

#include "ui_KardimoPN512Unit.h"

#include "link/hardware.h"
#include "link/serial_posix.h"
#include "platform/ComboBoxes.h"
#include "platform/MessageDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

QString DeviceFolder = QStringLiteral("/dev");
QString UsbSerialDevicesFolder = QStringLiteral("/sys/bus/usb-serial/devices");
QString ProcessFolder = QStringLiteral("/proc");

namespace {

void portError(const QString &text)
{
    platform::MessageDlg(text, platform::MsgDlgType::Error, platform::mbAbort);
}

// The target of a symbolic link, empty when the path is no link or cannot be read.
QString linkTarget(const QString &path)
{
    const QByteArray local = QFile::encodeName(path);
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(local.constData(), target.data(), size_t(target.size()));
    if (length <= 0)
        return QString();
    target.truncate(length);
    return QFile::decodeName(target);
}

// The number of adapter nodes: entries "ttyUSB*" of the device folder that are not folders.
qsizetype adapterNodeCount()
{
    const QFileInfoList entries =
        QDir(DeviceFolder)
            .entryInfoList({QStringLiteral("ttyUSB*")},
                           QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    qsizetype count = 0;
    for (const QFileInfo &entry : entries) {
        if (!entry.isDir())
            ++count;
    }
    return count;
}

// The first line of the adapter's USB product text, or nothing when it cannot be read.
std::optional<QString> productText(const QString &link)
{
    const QString path =
        QDir::cleanPath(QDir(UsbSerialDevicesFolder).absoluteFilePath(link + QStringLiteral("/../../product")));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray line = file.readLine();
    if (line.isEmpty() && file.error() != QFileDevice::NoError)
        return std::nullopt;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

void TKardimoPN512Form::DeviceListTimerTimer()
{
    QComboBox *select = ui->DeviceSelect;
    if (adapterNodeCount() == select->count())
        return;

    const QString old = select->currentText();
    bool found = false;
    detachDeviceSelectChange();
    // Only the list is rebuilt; the box keeps its text.
    select->clear();
    select->setEditText(old);
    NazvyPortu.clear();

    const QFileInfoList entries =
        QDir(UsbSerialDevicesFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        const QString link = linkTarget(entry.filePath());
        if (link.isEmpty())
            continue;
        // An adapter whose product text cannot be read is listed by its device name alone.
        const std::optional<QString> product = productText(link);
        const QString item = product ? *product + QStringLiteral(" (") + name + QLatin1Char(')') : name;
        select->addItem(item);
        NazvyPortu << name;
        if (item == old)
            found = true;
    }
    select->setEditText(old);

    if (found) {
        select->setCurrentIndex(select->findText(old, Qt::MatchExactly | Qt::MatchCaseSensitive));
    } else {
        ui->InfoLabel->setText(QStringLiteral("Hardware: nepřipojen"));
        if (FTASSIGNED())
            CLOSEFTDI();
        if (select->currentText().isEmpty() && select->count() > 0) {
            select->setCurrentIndex(0);
            DeviceSelectChange();
        }
    }
    attachDeviceSelectChange();
}

void TKardimoPN512Form::DeviceSelectChange()
{
    if (FTASSIGNED())
        CLOSEFTDI();
    // No port is open from here until the new one is: the line says so also when the opening fails.
    ui->InfoLabel->setText(QStringLiteral("Hardware: nepřipojen"));

    const int index = platform::comboItemIndex(ui->DeviceSelect);
    // Without a chosen item there is no port to open.
    if (index >= 0 && index < NazvyPortu.size()) {
        const QString name = NazvyPortu[index];
        const QString path = DeviceFolder + QLatin1Char('/') + name;
        const QString shown = QStringLiteral("/dev/") + name;
        [&] {
            const QString inUse =
                QStringLiteral("Zařízení ") + shown + QStringLiteral(" je již používáno jiným programem");
            if (ISDEVICEUSED(path) != -1) {
                portError(inUse);
                return;
            }
            // Not inherited by child processes (the help viewer), which would keep the port busy.
            SERIALUSB = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (SERIALUSB < 0) {
                const int error = errno;
                SERIALUSB = NO_PORT;
                // EBUSY: another program holds the terminal in exclusive mode.
                portError(error == EBUSY ? inUse : QStringLiteral("Chyba otevírání FTDI ") + shown);
                return;
            }
            // Held before anything reaches the line: of two copies of the program that open the adapter at
            // one moment (both found it free), one gets it and the other leaves it untouched.
            if (serial::Hold(SERIALUSB) == serial::THold::InUse) {
                // Closed as it was found: the terminal's exclusive mode is the other copy's.
                ::close(SERIALUSB);
                SERIALUSB = NO_PORT;
                portError(inUse);
                return;
            }
            ui->InfoLabel->setText(QStringLiteral("Hardware: nepřipojen"));
            // Non-blocking stays: no read or write may wait beyond its time, whatever another program does
            // to the terminal.
            if (::fcntl(SERIALUSB, F_SETFL, O_NONBLOCK) < 0) {
                portError(QStringLiteral("Chyba nastavení FCNTL ") + shown);
                return;
            }
            termios settings{};
            if (::ioctl(SERIALUSB, TCGETS, &settings) < 0) {
                portError(QStringLiteral("Nemohu zjistit vlastnosti ") + shown);
                return;
            }
            serial::SetReaderLine(settings);
            if (::tcsetattr(SERIALUSB, TCSANOW, &settings) < 0) {
                portError(QStringLiteral("Chyba nastavení parametrů linky ") + shown);
                return;
            }
            QThread::msleep(200);
            ::ioctl(SERIALUSB, TCFLSH, TCIFLUSH);
            DeviceListTimer->stop();
            QThread::msleep(50);
            ZJISTIINFO();
        }();
    }
    DeviceListTimer->start();
}

int32_t TKardimoPN512Form::ISDEVICEUSED(const QString &path) const
{
    // The device, not its name: a process holds the adapter when a descriptor of it leads to the same
    // device, under whatever name it opened it (another node, another mount namespace); a process that holds
    // another device under the same name does not.
    struct stat adapter = {};
    if (::stat(QFile::encodeName(path).constData(), &adapter) != 0)
        return -1;
    const auto sameDevice = [&adapter](const struct stat &held) {
        const bool device = S_ISCHR(adapter.st_mode) || S_ISBLK(adapter.st_mode);
        if (device)
            return (held.st_mode & S_IFMT) == (adapter.st_mode & S_IFMT) && held.st_rdev == adapter.st_rdev;
        return held.st_dev == adapter.st_dev && held.st_ino == adapter.st_ino;
    };
    const QFileInfoList processes = QDir(ProcessFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &process : processes) {
        const QString pid = process.fileName();
        bool digitsOnly = !pid.isEmpty();
        for (const QChar c : pid)
            digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digitsOnly)
            continue;
        // A process whose descriptors cannot be listed or followed holds nothing that we can see.
        const QDir descriptors(process.filePath() + QStringLiteral("/fd"));
        const QStringList entries =
            descriptors.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            // stat follows the descriptor's link to what the process has open.
            struct stat held = {};
            if (::stat(QFile::encodeName(descriptors.filePath(entry)).constData(), &held) == 0 && sameDevice(held))
                return pid.toInt();
        }
    }
    return -1;
}
