// Identifying the reader, the login and the way back into a reader whose password is lost.
#include "app/windows/KardimoPN512Unit.h"

#include "app/configuration/TransferOutcome.h"
#include "app/reader/ReaderOperation.h"
#include "app/windows/ProgressUnit.h"
#include "ui_KardimoPN512Unit.h"
#include "ui_ProgressUnit.h"

#include "link/crypt.h"
#include "link/hardware.h"
#include "link/login.h"
#include "platform/MessageDialogs.h"
#include "platform/RandomBytes.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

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

bool TKardimoPN512Form::DEVICEINIT(QWidget *form, int32_t address, int32_t expectedType)
{
    if (!UARTCONFIGURED()) {
        errorBox(QStringLiteral(
            "Chyba při práci se zařízením\r\nZařízení může být nepřipojeno\r\nZkuste vybrat jiné USB zařízení"));
        return false;
    }
    ProgressForm->ui->Gauge2->setVisible(false);
    ProgressForm->ui->Gauge1->SetProgress(0);
    ProgressForm->show();
    form->setEnabled(false);
    QCoreApplication::processEvents();
    CLEARFTBUFFERS();

    // Stopped by the user (inside a stop scope of the caller's): no reader is missing and no mode was
    // refused; the window is given back without a message, and the caller says what was stopped.
    const auto stopped = [form] {
        endOperation(form);
        return false;
    };
    const int32_t type = GETDEVTYPE(address);
    if (userStopped())
        return stopped();
    if (type <= 0) {
        endOperation(form);
        errorBox(QStringLiteral("Zařízení s číslem %1 neodpovídá").arg(address));
        return false;
    }
    if (type == expectedType) {
        const int32_t configured = INITCONFIG(address);
        if (userStopped())
            return stopped();
        if (configured != LINK_DONE) {
            endOperation(form);
            errorBox(QStringLiteral("Chyba při inicializaci konfiguračního režimu"));
            return false;
        }
        return true;
    }
    endOperation(form);
    errorBox(QStringLiteral("Zařízení není typ ") + QString::fromStdString(NAZEVZARIZENI(expectedType)) +
             QStringLiteral(". DType=") + QStringLiteral("%1").arg(type, 4, 16, QLatin1Char('0')).toUpper());
    return false;
}

int32_t TKardimoPN512Form::PRISTUP(int32_t address, const QString &password, bool showErrors)
{
    const auto fail = [&](const char *text) {
        if (showErrors) {
            endOperation(this);
            errorBox(QString::fromUtf8(text));
        }
        return 0;
    };

    const TLoginResult login =
        logInToReader(address, ShownHeslo.bytesFor(password).toStdString(), platform::RandomBytes);
    if (login.outcome == TLoginOutcome::NoChallenge)
        return fail("Chyba při inicializaci náhodného čísla");
    BlocksSinceLogin.clear(); // the reader's key has changed (or, after a stop, may have)
    // Stopped by the user: no refusal, nothing accepted (no password, key or level); the caller says what
    // was stopped.
    if (login.outcome == TLoginOutcome::Stopped)
        return 0;
    if (login.outcome == TLoginOutcome::NoVerdict)
        return fail("Chyba při pokusu o přístup");
    if (login.outcome == TLoginOutcome::Refused)
        return fail("Přístup zamítnut");
    PosledniHeslo = password;
    std::copy(KLIC.begin(), KLIC.begin() + 8, KlicRelace.begin());
    return login.level;
}

void TKardimoPN512Form::PristupBtnClick()
{
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    const platform::ModalResult answer = platform::MessageDlg(
        QStringLiteral("Zpřístupnit"),
        QStringLiteral(
            "Opravdu chcete vymazat šifrovací tabulku a tím zpřístupnit zařízení?\r\nSpojte pomocí jumperu na "
            "programovacím konektoru J1 vývody 3 a 4, když jsou spojeny, klikněte na ANO"),
        platform::MsgDlgType::Warning, platform::mbYes | platform::mbNo, platform::mbNo);
    if (answer != platform::ModalResult::Yes)
        return;

    ProgressForm->setWindowTitle(QStringLiteral("Inicializuji"));
    int32_t reset = LINK_NO_ANSWER;
    {
        // "Stop" ends the recovery at once, whatever the reader sends, and nothing goes to the reader after
        // it: above all not the reset, which clears the reader's code table. (What follows the reset is no
        // longer stopped: the progress window is hidden there before the error box.)
        const TStopScope stopScope;
        if (!DEVICEINIT(KardimoPN512Form, UART_DEVID, KARDIMO_PN512_DEVICE_TYPE))
            return;
        ProgressForm->setWindowTitle(QStringLiteral("Odstraňuji"));
        // Stopped as the identification ended: nothing was reset.
        if (userStopped() || !ProgressForm->isVisible())
            return endOperation(KardimoPN512Form);
        reset = DEFAULTCONFIG(UART_DEVID);
        if (userStopped()) {
            // Stopped while the reset was on its way: the reader may have carried it out. Configuration
            // mode is not left (nothing more is sent), as after a stopped transfer.
            endOperation(KardimoPN512Form);
            if (reset != LINK_DONE)
                platform::MessageDlg(transferoutcome::recoveryMayHaveReset(), platform::MsgDlgType::Warning,
                                     platform::mbOK);
            return;
        }
    }
    if (reset != LINK_DONE) {
        endOperation(KardimoPN512Form);
        errorBox(QStringLiteral("Chyba při nastavení výchozí konfigurace"), platform::mbOK);
    }
    STOPCONFIG(UART_DEVID);
    endOperation(KardimoPN512Form);
}
