// Identifying the reader, the login and the way back into a reader whose password is lost.
#include "KardimoPN512Unit.h"

#include "ProgressUnit.h"
#include "ui_KardimoPN512Unit.h"
#include "ui_ProgressUnit.h"

#include "link/crypt.h"
#include "link/hardware.h"
#include "platform/MessageDialogs.h"
#include "platform/RandomBytes.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int32_t PasswordBlockSize = 16;

// Boxes show an Abort button unless the caller passes other buttons.
void errorBox(const QString &text, platform::MsgDlgButtons buttons = platform::mbAbort)
{
    platform::MessageDlg(text, platform::MsgDlgType::Error, buttons);
}

// Gives the user the main window back before a message of a failed operation.
void endOperation(QWidget *form)
{
    form->setEnabled(true);
    ProgressForm->hide();
}

} // namespace

bool ReaderConnected()
{
    if (UARTCONFIGURED())
        return true;
    platform::MessageDlg(QStringLiteral("Není připojena žádná čtečka\r\nVyberte USB zařízení na stránce Sériový port"),
                         platform::MsgDlgType::Error, platform::mbOK);
    return false;
}

// On success the reader is in configuration mode, the window is disabled and the progress window
// is shown. The caller must end with STOPCONFIG and endOperation. Every false return after the
// first check has already given the window back.
bool TKardimoPN512Form::DEVICEINIT(QWidget *form, int32_t address, int32_t expectedType)
{
    if (!UARTCONFIGURED()) {
        errorBox(QStringLiteral("Chyba při práci se zařízením\r\nZařízení může být nepřipojeno\r\nZkuste vybrat jiné USB zařízení"));
        return false;
    }
    ProgressForm->ui->Gauge2->setVisible(false);
    ProgressForm->ui->Gauge1->SetProgress(0);
    ProgressForm->show();
    form->setEnabled(false);
    // The progress window gets painted before the link calls block.
    QCoreApplication::processEvents();
    CLEARFTBUFFERS();

    const int32_t type = GETDEVTYPE(address);
    // A type of zero or below means no device answered at this address.
    if (type <= 0) {
        endOperation(form);
        errorBox(QStringLiteral("Zařízení s číslem %1 neodpovídá").arg(address));
        return false;
    }
    if (type == expectedType) {
        if (INITCONFIG(address) != LINK_DONE) {
            endOperation(form);
            errorBox(QStringLiteral("Chyba při inicializaci konfiguračního režimu"));
            return false;
        }
        return true;
    }
    endOperation(form);
    // The type found is shown as four uppercase hex digits, so 0x1A appears as 001A.
    errorBox(QStringLiteral("Zařízení není typ ") + QString::fromStdString(NAZEVZARIZENI(expectedType))
             + QStringLiteral(". DType=") + QStringLiteral("%1").arg(type, 4, 16, QLatin1Char('0')).toUpper());
    return false;
}

// Returns answer byte 6 when access is granted, and 0 on any failure. With showErrors false, no
// box is shown and the window stays disabled.
int32_t TKardimoPN512Form::PRISTUP(int32_t address, const QString &password, bool showErrors)
{
    const auto fail = [&](const char *text) {
        if (showErrors) {
            endOperation(this);
            errorBox(QString::fromUtf8(text));
        }
        return 0;
    };

    // Short command 3 asks for a random number. The answer must echo 3 in byte 6, and its bytes
    // 7..14 become KLIC.
    VYSLIBYTE(address, 3, 0);
    TPOLE frame{};
    if (!WAITFORMESSAGE(4, uint32_t(address), 200, frame) || frame[6] != 3)
        return fail("Chyba při inicializaci náhodného čísla");
    std::copy(frame.begin() + 7, frame.begin() + 15, KLIC.begin());
    BlocksSinceLogin.clear(); // the reader's key has changed

    // The password, then two zero bytes, then random bytes, as far as the 16 bytes have room.
    std::array<uint8_t, PasswordBlockSize> block{};
    const QByteArray bytes = ShownHeslo.bytesFor(password).left(PasswordBlockSize);
    std::copy(bytes.begin(), bytes.end(), block.begin());
    // A 10-byte password leaves bytes 10..11 zero and fills 12..15 at random. A 15-byte password
    // gets one zero byte and no random bytes. A 16-byte password gets neither.
    const int32_t padding = std::min<int32_t>(2, PasswordBlockSize - int32_t(bytes.size()));
    const int32_t randomFrom = int32_t(bytes.size()) + padding;
    if (randomFrom < PasswordBlockSize)
        platform::RandomBytes(block.data() + randomFrom, size_t(PasswordBlockSize - randomFrom));
    ENCRYPTHKX(KLIC.data(), block.data(), 8, PasswordBlockSize, 160);

    // Byte 9 = 17 counts the code byte 5 and the 16-byte block. The total of 24 is that count plus
    // 7, as in LOADDEVICEDATA.
    TPOLE packet{};
    packet[4] = 4;
    packet[5] = uint8_t(address);
    packet[6] = 255;
    packet[8] = 0;
    packet[9] = 17;
    packet[10] = 5;
    std::copy(block.begin(), block.end(), packet.begin() + 11);
    PREPARESTDPAKET(packet.data(), 0, 24);
    ZAPISFTPOLE(packet);

    if (!WAITFORMESSAGE(3, uint32_t(address), 200, frame))
        return fail("Chyba při pokusu o přístup");
    if (frame[5] != 5)
        return fail("Přístup zamítnut");
    // The password and the session key are kept only after the reader accepts the login.
    PosledniHeslo = password;
    std::copy(KLIC.begin(), KLIC.begin() + 8, KlicRelace.begin());
    return frame[6];
}

void TKardimoPN512Form::PristupBtnClick()
{
    const platform::ModalResult answer = platform::MessageDlg(
        QStringLiteral("Zpřístupnit"),
        QStringLiteral("Opravdu chcete vymazat šifrovací tabulku a tím zpřístupnit zařízení?\r\nSpojte pomocí jumperu na "
                       "programovacím konektoru J1 vývody 3 a 4, když jsou spojeny, klikněte na ANO"),
        platform::MsgDlgType::Warning, platform::mbYes | platform::mbNo);
    if (answer != platform::ModalResult::Yes)
        return;

    ProgressForm->setWindowTitle(QStringLiteral("Inicializuji"));
    if (!DEVICEINIT(KardimoPN512Form, UART_DEVID, KARDIMO_PN512_DEVICE_TYPE))
        return;
    ProgressForm->setWindowTitle(QStringLiteral("Odstraňuji"));
    // Configuration mode is left whether or not the default configuration was written.
    if (DEFAULTCONFIG(UART_DEVID) != LINK_DONE) {
        endOperation(KardimoPN512Form);
        errorBox(QStringLiteral("Chyba při nastavení výchozí konfigurace"), platform::mbOK);
    }
    STOPCONFIG(UART_DEVID);
    endOperation(KardimoPN512Form);
}
