// The serial port page, Windows build: the serial ports listed in the registry, and opening the chosen
// one.
#include "app/windows/KardimoPN512Unit.h"

#include "ui_KardimoPN512Unit.h"

#include "link/hardware.h"
#include "link/serial_win32.h"
#include "platform/MessageDialogs.h"

#include <QThread>
#include <QTimer>

#include <vector>

#include <windows.h>

namespace {

constexpr uint32_t ReaderBaudRate = 57600;

struct SerialPortEntry
{
    QString valueName; // the device behind the port, such as \Device\Serial0
    QString portName;  // the port, such as COM3
};

// The values of HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM in their order; empty when the key
// cannot be opened (no serial port at all).
std::vector<SerialPortEntry> registryPorts()
{
    std::vector<SerialPortEntry> entries;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return entries;
    DWORD count = 0, longestName = 0, longestData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName, &longestData,
                         nullptr, nullptr) == ERROR_SUCCESS) {
        std::vector<wchar_t> name(longestName + 1);
        std::vector<BYTE> data(longestData + sizeof(wchar_t));
        for (DWORD i = 0; i < count; ++i) {
            DWORD nameLength = DWORD(name.size());
            DWORD dataSize = DWORD(data.size() - sizeof(wchar_t));
            DWORD type = 0;
            if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &dataSize) !=
                ERROR_SUCCESS)
                continue;
            if (type != REG_SZ)
                continue;
            // The data need not end with its terminator.
            const auto *text = reinterpret_cast<const char16_t *>(data.data());
            qsizetype length = qsizetype(dataSize / sizeof(wchar_t));
            while (length > 0 && text[length - 1] == u'\0')
                --length;
            entries.push_back(
                {QString::fromWCharArray(name.data(), qsizetype(nameLength)), QString::fromUtf16(text, length)});
        }
    }
    RegCloseKey(key);
    return entries;
}

void portError(const QString &text)
{
    platform::MessageDlg(text, platform::MsgDlgType::Error, platform::mbAbort);
}

} // namespace

void TKardimoPN512Form::DeviceListTimerTimer()
{
    QComboBox *select = ui->DeviceSelect;
    const QString old = select->currentText();
    detachDeviceSelectChange();

    const std::vector<SerialPortEntry> entries = registryPorts();
    QStringList items;
    NazvyPortu.clear();
    for (const SerialPortEntry &entry : entries) {
        NazvyPortu << entry.portName;
        items << entry.portName + QStringLiteral(" (") + entry.valueName + QLatin1Char(')');
    }

    if (items.size() != select->count()) {
        select->clear();
        select->clearEditText();
        select->addItems(items);
        const int index = select->findText(old, Qt::MatchExactly | Qt::MatchCaseSensitive);
        const bool found = index >= 0;
        if (found)
            select->setCurrentIndex(index);
        else if (select->count() > 0)
            select->setCurrentIndex(0);
        else
            select->setCurrentIndex(-1);
        if (!found)
            DeviceSelectChange();
    }
    attachDeviceSelectChange();
}

void TKardimoPN512Form::DeviceSelectChange()
{
    if (FTASSIGNED())
        CLOSEFTDI();
    // No port is open from here until the new one is: the line says so also when the opening fails.
    ui->InfoLabel->setText(QStringLiteral("Hardware: nepřipojen"));

    // The port is the text up to its first blank: "COM3 (\Device\Serial0)" opens \\.\COM3.
    const QString text = ui->DeviceSelect->currentText();
    // Without a port named there is nothing to open.
    if (text.isEmpty()) {
        ui->InfoLabel->setText(QStringLiteral("Hardware: nepřipojen"));
        DeviceListTimer->start();
        return;
    }
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString port = blank > 0 ? text.left(blank) : text;
    bool inUse = false;
    SERIALUSB = serial::Open((QStringLiteral("\\\\.\\") + port).toLocal8Bit().toStdString(), &inUse);
    if (SERIALUSB == NO_PORT) {
        portError(inUse ? QStringLiteral("Zařízení ") + port + QStringLiteral(" je již používáno jiným programem")
                        : QStringLiteral("Chyba otevírání sériového portu ") + text);
        DeviceListTimer->start();
        return;
    }
    ui->InfoLabel->setText(QStringLiteral("Hardware: nepřipojen"));
    serial::SetLine(SERIALUSB, ReaderBaudRate);
    QThread::msleep(200);
    CLEARFTBUFFERS();
    DeviceListTimer->stop();
    QThread::msleep(50);
    ZJISTIINFO();
    DeviceListTimer->start();
}
