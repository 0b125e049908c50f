// The serial port page, Linux build: the USB serial adapters found in the device and sysfs trees, and
// opening the chosen one.
#include "KardimoPN512Unit.h"

#include "ui_KardimoPN512Unit.h"

#include "link/hardware.h"
#include "platform/ComboBoxes.h"
#include "platform/MessageDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/ioctl.h>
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
    const QFileInfoList entries = QDir(DeviceFolder).entryInfoList(
        {QStringLiteral("ttyUSB*")}, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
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
    const QString path = QDir::cleanPath(QDir(UsbSerialDevicesFolder).absoluteFilePath(link + QStringLiteral("/../../product")));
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

    const QFileInfoList entries = QDir(UsbSerialDevicesFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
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
            if (ISDEVICEUSED(path) != -1) {
                portError(QStringLiteral("Zařízení ") + shown + QStringLiteral(" je již používáno jiným programem"));
                return;
            }
            // Not inherited by child processes (the help viewer), which would keep the port busy.
            SERIALUSB = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (SERIALUSB < 0) {
                SERIALUSB = NO_PORT;
                portError(QStringLiteral("Chyba otevírání FTDI ") + shown);
                return;
            }
            ui->InfoLabel->setText(QStringLiteral("Hardware: nepřipojen"));
            if (::fcntl(SERIALUSB, F_SETFL, 0) < 0) {
                portError(QStringLiteral("Chyba nastavení FCNTL ") + shown);
                return;
            }
            termios settings{};
            if (::ioctl(SERIALUSB, TCGETS, &settings) < 0) {
                portError(QStringLiteral("Nemohu zjistit vlastnosti ") + shown);
                return;
            }
            settings.c_cflag &= ~tcflag_t(CBAUD);
            settings.c_cflag |= B57600;
            ::cfsetispeed(&settings, B57600);
            ::cfsetospeed(&settings, B57600);
            settings.c_cflag &= ~tcflag_t(CRTSCTS | PARENB | CSTOPB | CSIZE);
            settings.c_cflag |= CLOCAL | CREAD | CS8;
            settings.c_lflag &= ~tcflag_t(ISIG | ICANON | ECHO | ECHOE | ECHOPRT | ECHOKE | FLUSHO);
            settings.c_iflag &= ~tcflag_t(INPCK | INLCR | IGNCR | ICRNL | IUCLC | IXON | IXANY | IXOFF | IMAXBEL);
            settings.c_oflag &= ~tcflag_t(OPOST);
            settings.c_cc[VTIME] = 0;
            settings.c_cc[VMIN] = 0;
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
    const QFileInfoList processes = QDir(ProcessFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &process : processes) {
        const QString pid = process.fileName();
        bool digitsOnly = !pid.isEmpty();
        for (const QChar c : pid)
            digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digitsOnly)
            continue;
        // A process whose descriptors cannot be listed or read holds nothing that we can see.
        const QDir descriptors(process.filePath() + QStringLiteral("/fd"));
        const QStringList entries = descriptors.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            if (linkTarget(descriptors.filePath(entry)) == path)
                return pid.toInt();
        }
    }
    return -1;
}
