// The serial port page: what both builds share (the reader's type and version, reopening, the probe);
// KardimoPN512Ports_posix.cpp and KardimoPN512Ports_win32.cpp find and open the ports.
#include "app/windows/KardimoPN512Unit.h"

#include "app/reader/ReaderOperation.h"
#include "ui_KardimoPN512Unit.h"

#include "link/hardware.h"

namespace {

constexpr int32_t ReaderDeviceType = KARDIMO_PN512_DEVICE_TYPE;

} // namespace

void TKardimoPN512Form::attachDeviceSelectChange()
{
    // The empty handle guards against connecting twice, so each text change runs
    // DeviceSelectChange once; detachDeviceSelectChange resets it so the next call reconnects.
    if (!DeviceSelectChangeConnection)
        DeviceSelectChangeConnection = connect(ui->DeviceSelect, &QComboBox::currentTextChanged, this, [this] {
            // Reopening the port talks to the reader.
            const ReaderOperation operation = ReaderOperation::begin();
            // When no operation can begin, the change is dropped and the port is not reopened.
            if (operation)
                DeviceSelectChange();
        });
}

void TKardimoPN512Form::detachDeviceSelectChange()
{
    disconnect(DeviceSelectChangeConnection);
    // Cleared so that attachDeviceSelectChange sees no connection and makes a new one.
    DeviceSelectChangeConnection = {};
}

void TKardimoPN512Form::ZJISTIINFO()
{
    QString text = QStringLiteral("Hardware: nepřipojen");
    // Any other answer, including no answer or another device type, leaves the line at
    // "nepřipojen".
    if (GETDEVTYPE(UART_DEVID) == ReaderDeviceType) {
        int32_t a = 0, b = 0, c = 0;
        // When the version query fails, the line says the reader is present but its version is
        // unknown.
        if (GETVERSION(UART_DEVID, a, b, c) == LINK_DONE)
            text = QStringLiteral("Hardware: Kardimo PN512, verze %1.%2.%3").arg(a).arg(b).arg(c);
        else
            text = QStringLiteral("Hardware: verze nezjištěna");
    }
    ui->InfoLabel->setText(text);
}

void TKardimoPN512Form::RefreshUARTBtnClick()
{
    const ReaderOperation operation = ReaderOperation::begin();
    if (operation)
        DeviceSelectChange();
}

void TKardimoPN512Form::ExistButtonClick()
{
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    // The reader's type also indexes the table of device names.
    VENKORDEVICEEXISTS(UART_DEVID, ReaderDeviceType, NAZVYZARIZENIPOLE[ReaderDeviceType]);
}
