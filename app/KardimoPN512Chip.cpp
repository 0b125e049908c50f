// The chip page's data, the blocks loaded into the reader before a chip command, the command buttons and
// the poll for the reader's answer.
#include "KardimoPN512Unit.h"

#include "ui_KardimoPN512Unit.h"
#include "ui_ProgressUnit.h"

#include "ProgressUnit.h"

#include "link/crypt.h"
#include "link/hardware.h"
#include "platform/RandomBytes.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace {

using platform::MsgDlgType;

// Chip-command codes (the parameter of short command 44).
constexpr int32_t ChipFormat = 252;
// The command codes are passed to the reader as the parameter of StartChipCommand.
constexpr int32_t ChipDeleteApplication = 218;
constexpr int32_t ChipDeleteFile = 223;
constexpr int32_t ChipChangeCardKey = 51;
constexpr int32_t ChipReadRecord = 187;
constexpr int32_t ChipReadName = 176;
constexpr int32_t ChipCreateRecord = 202;
constexpr int32_t ChipChangeRecord = 225;
constexpr int32_t ChipChangeName = 226;

// Short commands and frame codes of the chip work.
constexpr int32_t StartChipCommand = 44;
constexpr int32_t CancelChipCommand = 46;
// LoadDataBlock goes into frame byte 6 of each block sent by LOADDEVICEDATA, and the reader's
// answer must echo it in byte 5.
constexpr uint8_t LoadDataBlock = 45;
constexpr uint8_t ChipAnswer = 44;
constexpr uint8_t NameFrame = 1;

// The time window of a chip command in milliseconds; it is also Gauge1's maximum.
constexpr int32_t ChipWindowMs = 10000;
constexpr uint32_t AnswerWaitMs = 100;
constexpr int NameWaits = 5;
constexpr uint32_t LoadAckMs = 200;

constexpr int MifareItem = 0;
constexpr int DesfireItem = 1;
constexpr int TextMode = 0;

constexpr int32_t PermissionRows = 120;
// When UrovenPristupu equals this level, LOADDEVICEDATA adds an 8-byte salt and enciphers the
// data. It also writes this level into frame byte 8; otherwise that byte is 0.
constexpr uint8_t EncipheredLevel = 2;

// The MIFARE transport key fills an empty key given as text.
template <size_t N>
void mifareTransportKey(std::array<uint8_t, N> &slot)
{
    // Only bytes 0..5 are set, so N must be at least 6, and the rest of the slot keeps what it
    // held.
    std::fill(slot.begin(), slot.begin() + 6, uint8_t(0xFF));
}

// A DES key doubled: bytes 0..7 repeated as bytes 8..15.
template <size_t N>
void doubleDesKey(std::array<uint8_t, N> &slot)
{
    // The source range 0..7 and the target range 8..15 do not overlap, so a plain copy works. N
    // must be at least 16.
    std::copy(slot.begin(), slot.begin() + 8, slot.begin() + 8);
}

// The MIFARE sector trailer built from the 12 bytes entered: key A, the access bits FF 07 80 FF, key B.
template <size_t N>
void mifareTrailer(std::array<uint8_t, N> &slot)
{
    // Key B is saved first because the access bits overwrite bytes 6..9, which held the start of
    // key B. The result is key A in bytes 0..5, the access bits in 6..9 and key B in 10..15.
    uint8_t keyB[6];
    std::copy(slot.begin() + 6, slot.begin() + 12, keyB);
    const uint8_t accessBits[4] = {0xFF, 0x07, 0x80, 0xFF};
    std::copy(accessBits, accessBits + 4, slot.begin() + 6);
    std::copy(keyB, keyB + 6, slot.begin() + 10);
}

// Calls a handler for one event type of a watched object.
class EventHook : public QObject
{
public:
    // The hook becomes a child of the watched object, so it is deleted with that widget. This is
    // why connectChipHandlers creates the hooks with new and keeps no pointer to them.
    EventHook(QObject *watched, QEvent::Type type, std::function<void()> handler)
        : QObject(watched)
        , type_(type)
        , handler_(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == type_)
            handler_();
        // The base filter returns false, so the event still reaches the widget after the handler
        // has run.
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type type_;
    std::function<void()> handler_;
};

} // namespace

void TKardimoPN512Form::connectChipHandlers()
{
    new EventHook(ui->JCCardNameEdit, QEvent::FocusIn, [this] { JCCardNameEditEnter(); });
    new EventHook(ui->JednoduchyCipSheet, QEvent::MouseButtonPress, [this] { JednoduchyCipSheetMouseDown(); });
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, &TKardimoPN512Form::PageControl1Change);
    connect(ui->PridatDoSeznamuCB, &QCheckBox::toggled, this, &TKardimoPN512Form::PridatDoSeznamuCBChange);
}

// ---- Data blocks ---------------------------------------------------------------------------------------

bool TKardimoPN512Form::LOADDEVICEDATA(uint32_t address, uint32_t kind, int32_t offset, const uint8_t *data,
                                       int32_t n)
{
    // The checksum is the sum of the plain data bytes plus n, cut to a byte. For example, the data
    // {200, 100} with n = 2 gives 302, which is 46. The reader must return this value in answer
    // byte 6.
    uint32_t sum = 0;
    for (int32_t i = 0; i < n; ++i)
        sum += data[i];
    const uint8_t expected = uint8_t(sum + uint32_t(n));

    const bool enciphered = UrovenPristupu == EncipheredLevel;
    const int32_t extra = enciphered ? 8 : 0;
    TPOLE packet{};
    // The frame starts at packet byte 4. Frame byte 3 is never set and stays 0 from the zeroed
    // packet.
    uint8_t *frame = packet.data() + 4;
    frame[0] = 4;
    frame[1] = uint8_t(address);
    frame[2] = 255;
    frame[4] = 0;
    // The length counts the four bytes from frame byte 6 on, plus the data and the salt. For
    // example, n = 16 enciphered gives 28. The sum must fit a byte, and an offset above 255 wraps
    // in frame byte 9.
    frame[5] = uint8_t(n + 4 + extra);
    frame[6] = LoadDataBlock;
    frame[7] = uint8_t(kind);
    frame[8] = enciphered ? EncipheredLevel : 0;
    frame[9] = uint8_t(offset);
    std::copy(data, data + n, frame + 10);
    if (enciphered) {
        uint8_t *salt = frame + 10 + n;
        for (int32_t i = 0; i < 8; ++i)
            salt[i] = uint8_t(platform::RandomBelow(255));
        // The n data bytes are enciphered in place twice, first keyed by KLIC and then by the
        // salt. The salt bytes themselves are not passed to either call.
        ENCRYPTHKX(KLIC.data(), frame + 10, 8, n, 3 * n);
        ENCRYPTHKX(salt, frame + 10, 8, n, 3 * n);
    }
    // The total is always the length byte plus 7. For example, n = 16 plain gives 27.
    PREPARESTDPAKET(packet.data(), 2, n + 11 + extra);
    ZAPISFTPOLE(packet);

    const auto failure = [](const QString &text) {
        platform::MessageDlg(text, MsgDlgType::Error, platform::mbAbort);
        return false;
    };
    // The answer is read into the same packet. Every failure shows an Abort box and returns false.
    if (!WAITFORMESSAGE(3, address, LoadAckMs, packet))
        return failure(QStringLiteral("Zařízení nepotvrdilo zápis pro ") + QString::number(kind));
    if (packet[5] != LoadDataBlock)
        return failure(QStringLiteral("Zařízení odpovědělo chybně:") + QString::number(packet[5])
                       + QStringLiteral(" mělo být:") + QString::number(LoadDataBlock));
    if (packet[6] != expected)
        return failure(QStringLiteral("Chyba kontrolního součtu (je ") + QString::number(packet[6])
                       + QStringLiteral(" má být ") + QString::number(expected) + QLatin1Char(')'));
    return true;
}

// ---- Command start and end -----------------------------------------------------------------------------

void TKardimoPN512Form::WFCDONE(platform::MsgDlgType type, const QString &text)
{
    // Clearing the command and stopping both timers ends the poll, whatever state it was in.
    PrikazAdresa = 0;
    PrikazKod = 0;
    Timer1->stop();
    Timer2->stop();
    setEnabled(true);
    ProgressForm->hide();
    // A Custom type closes the command without any box. An Error type gets an Abort button, and
    // every other type gets OK.
    if (type == MsgDlgType::Custom)
        return;
    platform::MessageDlg(text, type, type == MsgDlgType::Error ? platform::mbAbort : platform::mbOK);
}

// ---- Small handlers ------------------------------------------------------------------------------------

void TKardimoPN512Form::JCCardNameEditEnter()
{
    // Each of these four handlers hides the record-created label once the user edits or changes
    // page.
    ui->ZaznamVytvorenLabel->hide();
}

void TKardimoPN512Form::JednoduchyCipSheetMouseDown()
{
    ui->ZaznamVytvorenLabel->hide();
}

void TKardimoPN512Form::PageControl1Change()
{
    ui->ZaznamVytvorenLabel->hide();
}

void TKardimoPN512Form::PridatDoSeznamuCBChange()
{
    ui->ZaznamVytvorenLabel->hide();
}
