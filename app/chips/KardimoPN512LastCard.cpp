// The reader's report of the last chip put on it: asked for by the button "Poslední ID čipu" and, without
// any message, by the chip list and the card wizard (TSeznamCipuForm::ZISKEJIDCIPU).
#include "app/chiplist/SeznamCipuUnit.h"
#include "app/reader/ReaderOperation.h"
#include "app/windows/KardimoPN512Unit.h"

#include "ui_KardimoPN512Unit.h"

#include "link/KardimoPN512Defs.h"
#include "link/crypt.h"
#include "link/hardware.h"
#include "link/protocol.h"
#include "platform/MessageDialogs.h"

#include <QElapsedTimer>
#include <QLineEdit>

using namespace protocol;

namespace {

// Frames are awaited in slices of ReportWaitMs until ReportWindowMs has passed since the
// acknowledgement. The time is checked before each slice, so the last slice may end a little after
// the window.
constexpr qint64 ReportWindowMs = 500;
constexpr uint32_t ReportWaitMs = 100;

// Each byte becomes two uppercase hex digits, so {0x0A, 0xFF} gives "0AFF". A count of zero or
// less gives an empty string.
QString hexBytes(const uint8_t *bytes, int32_t count)
{
    QString text;
    for (int32_t i = 0; i < count; ++i)
        text += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

// Reads the type and ID out of a report frame (its code in byte 6, the inner length in byte 5).
void readReport(TPOLE &frame, int32_t &type, QString &id)
{
    // A plain card report has its ID right after the code, n - 1 bytes from byte 7; with n = 5
    // that is bytes 7 to 10. A confirmation report skips byte 7, carries the type in byte 8 only
    // when n > 2, and has n - 3 ID bytes from byte 9.
    const int32_t n = frame[5];
    id.clear();
    // An unknown code leaves type 0 and an empty ID.
    type = 0;
    switch (frame[6]) {
    case CardReport:
        // This frame holds no type byte, so 255 is set in its place.
        type = 255;
        id = hexBytes(frame.data() + 7, n - 1);
        break;
    case ConfirmationReport:
        type = n > 2 ? frame[8] : 0;
        id = hexBytes(frame.data() + 9, n - 3);
        break;
    case EncipheredReport:
    // The data from byte 9 is deciphered with the frame's own bytes from byte 25, then a second
    // time with KLIC for the doubly enciphered code. The type is read only afterwards, from the
    // first deciphered byte.
    case DoublyEncipheredReport: {
        uint8_t *data = frame.data() + 9;
        uint8_t *salt = frame.data() + 25;
        DECRYPTHKX(salt, data, 8, 16, 48);
        if (frame[6] == DoublyEncipheredReport)
            DECRYPTHKX(KLIC.data(), data, 8, 16, 48);
        type = frame[9];
        id = QString::fromStdString(KARTA2STR(data));
        break;
    }
    default:
        break;
    }
}

} // namespace

LastCardOutcome requestLastCard(TKardimoPN512Form &form, int32_t address, bool showErrors, int32_t &level,
                                int32_t &type, QString &id)
{
    // A caller that shows errors is checked with ReaderConnected; a silent caller needs only the
    // configured port.
    if (showErrors ? !ReaderConnected() : !UARTCONFIGURED())
        return LastCardOutcome::NoPort;
    // The access level is written back to the caller even when it is 0.
    level = form.PRISTUP(address, form.ui->HesloEdit->text(), showErrors);
    if (level == 0)
        return LastCardOutcome::LoginFailed;
    if (!VYSLIBYTE(address, LastCardCommand, 0))
        return LastCardOutcome::NotAcknowledged;

    // The window starts only after the command has been acknowledged.
    QElapsedTimer start;
    start.start();
    TPOLE frame{};
    for (;;) {
        if (start.elapsed() > ReportWindowMs)
            return LastCardOutcome::NoAnswer;
        // A slice without a frame goes back to the time check.
        if (!WAITFORMESSAGE(0, uint32_t(address), ReportWaitMs, frame))
            continue;
        if (frame[0] == ShortCommandType && frame[5] == KeyExpiredCommand && frame[6] == KeyExpiredValue)
            return LastCardOutcome::KeyExpired;
        const uint8_t code = frame[6];
        // Any other frame is skipped rather than failing, so unrelated traffic does not end the
        // wait.
        if (frame[0] != DataFrameType || (code != CardReport && code != EncipheredReport &&
                                          code != DoublyEncipheredReport && code != ConfirmationReport))
            continue;
        readReport(frame, type, id);
        return LastCardOutcome::Report;
    }
}

void TKardimoPN512Form::PosledniIDBtnClick()
{
    // When begin() yields a false value, the click does nothing.
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    int32_t type = 0;
    QString id;
    const auto error = [](const char *text) {
        platform::MessageDlg(QString::fromUtf8(text), platform::MsgDlgType::Error, platform::mbAbort);
    };
    // The level of this login is stored in UrovenPristupu.
    switch (requestLastCard(*this, UART_DEVID, true, UrovenPristupu, type, id)) {
    case LastCardOutcome::NoPort:
    // No message is added here for these two outcomes.
    case LastCardOutcome::LoginFailed:
        return;
    case LastCardOutcome::NotAcknowledged:
        error("Nepotvrzen příkaz pro zjištění čipu");
        return;
    case LastCardOutcome::NoAnswer:
        error("Nepřišla odpověď čipu");
        return;
    case LastCardOutcome::KeyExpired:
        error("Vypršela platnost klíče");
        return;
    case LastCardOutcome::Report:
        platform::MessageDlg(QStringLiteral("Poslední přiložený čip"),
                             QStringLiteral("Typ=") + QString::fromStdString(HWTYPKARTY(type)) +
                                 QStringLiteral("\r\nID=") + id,
                             platform::MsgDlgType::Information, platform::mbOK);
        return;
    }
}

// A method of the chip list that uses nothing of its window: the login and the request go through the
// main window.
bool TSeznamCipuForm::ZISKEJIDCIPU(int32_t &type, QString &id, bool loginErrors)
{
    // The ID is cleared so that every failed path leaves it empty.
    id.clear();
    if (!UARTCONFIGURED())
        return false;
    int32_t level = 0;
    // The caller's type and ID change only when a report came; otherwise type keeps its value.
    int32_t found = type;
    QString foundId;
    if (requestLastCard(*KardimoPN512Form, UART_DEVID, loginErrors, level, found, foundId) != LastCardOutcome::Report)
        return false;
    type = found;
    id = foundId;
    return true;
}
