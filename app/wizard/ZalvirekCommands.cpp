// The card wizard's chip work: the chip type of "Nevím" read from the reader's report of the last chip,
// "Změnit klíč karty" and "Vytvořit záznam" with the blocks they load, and the poll for their answers.
#include "app/wizard/Zalvirek.h"

#include "ui_KardimoPN512Unit.h"
#include "ui_ProgressUnit.h"
#include "ui_Zalvirek.h"

#include "app/chiplist/SeznamCipuUnit.h"
#include "app/chips/ChipKeys.h"
#include "app/chips/ChipOutcome.h"
#include "app/chips/ChipRecord.h"
#include "app/chips/KardimoPN512ChipCodes.h"
#include "app/reader/ReaderOperation.h"
#include "app/windows/ProgressUnit.h"

#include "link/KardimoPN512Defs.h"
#include "link/hardware.h"
#include "link/protocol.h"
#include "platform/MessageDialogs.h"
#include "platform/StringGrid.h"

#include <QTimer>

namespace {

using platform::MsgDlgType;

using chipcodes::AnswerWaitMs;
using chipcodes::ChipWindowMs;
using protocol::ChipAnswer;
using protocol::DataFrameType;
constexpr int32_t ChangeCardKey = protocol::ChipChangeCardKey;
constexpr int32_t CreateRecord = protocol::ChipCreateRecord;

constexpr int DetectionIntervalMs = timings::ChipTypeDetectionMs;
constexpr int CommandIntervalMs = timings::ChipPollMs;

constexpr int NameBytes = 24;
// The chip list keeps one byte less of the name than the chip.
constexpr int ListedNameBytes = 23;

// Parameter byte 3, the authentication scheme, by the item of "Způsob ověření karty".
constexpr uint8_t BasicScheme = 0x0A;
constexpr uint8_t IsoScheme = 0x1A;
constexpr uint8_t AesScheme = 0xAA;
constexpr uint8_t DesKeyType = 1;
constexpr uint8_t AesKeyType = 4;

// Key settings: "Pov. změnu klíče" and "Povolit konfiguraci".
constexpr uint8_t KeySettings = 9;
// What command 202 does: create the application and the file, and (bit 2) change the key.
constexpr uint8_t CreateApplicationAndFile = 3;
constexpr uint8_t ChangeTheKey = 4;

void errorBox(const QString &text)
{
    platform::MessageDlg(text, MsgDlgType::Error, platform::mbAbort);
}

// Said where the chip may hold a new card key that the wizard does not open it with.
const QString CardKeyUnknownText =
    QStringLiteral("Klíč karty mohl být změněn dřívějším příkazem „Změnit klíč karty“, jehož výsledek program nezná.");

// The wizard's records and keys are shown on the chip page of the main window.
QString checkButton()
{
    return chipoutcome::readChipButton();
}

QString withLine(const QString &text, const QString &line)
{
    return text + QStringLiteral("\r\n") + line;
}

} // namespace

// ---- Starting a command -------------------------------------------------------------------------------

namespace {

// Logs in for a command; the level goes to the main window, whose loads encipher by it.
bool logIn(int32_t address)
{
    if (!ReaderConnected())
        return false;
    const int32_t level = KardimoPN512Form->PRISTUP(address, KardimoPN512Form->ui->HesloEdit->text(), true);
    if (level == 0)
        return false;
    KardimoPN512Form->UrovenPristupu = level;
    return true;
}

void fillCommonParameters(TParametryCipu &parameters, const Ui::TPruvodceVytvorenimKartyForm *ui)
{
    parameters[0] = 0;
    parameters[1] = 0;
    parameters[2] = 0;
    switch (ui->AuthenticationSchemeCipCB->currentIndex()) {
    case 0:
        parameters[3] = BasicScheme;
        break;
    case 1:
        parameters[3] = IsoScheme;
        break;
    case 2:
        parameters[3] = AesScheme;
        break;
    default:
        break;
    }
    parameters[4] = uint8_t(ui->AuthenticationKeyCipCB->currentIndex() + 1);
    parameters[8] = 1;
    parameters[9] = KeySettings;
    parameters[10] = 1;
    parameters[11] = 3;
    parameters[12] = 0;
    parameters[13] = 0;
    parameters[14] = uint8_t(CreateApplicationAndFile | (ui->ZmenitKlicCB->isChecked() ? ChangeTheKey : 0));
}

} // namespace

void TPruvodceVytvorenimKartyForm::startCommand(int32_t code, const QString &notAcknowledged,
                                                const std::vector<TKardimoPN512Form::ChipLoad> &loads)
{
    if (!KardimoPN512Form->loadChipBlocks(uint32_t(AdresaZarizeni), loads))
        return;
    const PendingChipCommand::Armed armed = ChipCommand.arm(AdresaZarizeni, code, checkButton());
    if (!armed) {
        // The reader may have taken the command all the same, and carried it out on a chip already there.
        if (armed.sends > 0)
            endedWithoutAnswer(code);
        errorBox(ChipCommand.notArmed(notAcknowledged));
        return;
    }

    // The command goes on after the handler: the timer's ticks are steps of it. Were it not kept (another
    // window keeps an operation), nothing would poll it: it is cancelled at once, and told as after Stop.
    const PendingChipCommand::Kept kept = ChipCommand.keep();
    if (!kept) {
        endedWithoutAnswer(code);
        endCommand();
        const QString text = ChipCommand.stopped(kept.ended);
        if (!text.isEmpty())
            errorBox(text);
        return;
    }

    // Shown over the modal wizard, the progress window must take the user's "Stop" itself.
    ProgressForm->setWindowModality(Qt::ApplicationModal);
    ProgressForm->ShowChipWait(ChipWindowMs);
    // The poll runs at its own pace from the first tick (the chip type's detection ticks slower), so
    // that "Stop" takes effect at once.
    Timer1->setInterval(CommandIntervalMs);
    Timer1->start();
    setEnabled(false);
}

void TPruvodceVytvorenimKartyForm::endCommand()
{
    ChipCommand.forget();
    Timer1->stop();
    setEnabled(true);
    ProgressForm->hide();
    ProgressForm->setWindowModality(Qt::NonModal);
}

PendingChipCommand::Ended TPruvodceVytvorenimKartyForm::stopWaiting()
{
    const PendingChipCommand::Ended ended = ChipCommand.stopWaiting();
    endedWithoutAnswer(ended.code);
    return ended;
}

void TPruvodceVytvorenimKartyForm::endedWithoutAnswer(int32_t code)
{
    // Whether the chip got the new card key is not known until a chip answer tells.
    if (code == ChangeCardKey)
        cardKeyUnknown = true;
}

void TPruvodceVytvorenimKartyForm::VytvoritZaznamBtnClick()
{
    const ReaderOperation operation = ReaderOperation::beginFor(this);
    if (!operation)
        return;
    if (!logIn(AdresaZarizeni))
        return;

    const bool keyChanged = !ui->KlicZmenenLabel->isHidden();
    fillCommonParameters(ParametryCipu, ui);
    ParametryCipu[5] = uint8_t(CisloAplikace >> 16);
    ParametryCipu[6] = uint8_t(CisloAplikace >> 8);
    ParametryCipu[7] = uint8_t(CisloAplikace);
    if (isMifare()) {
        ParametryCipu[0] = 4;
        ParametryCipu[4] = 0;
    }
    // Once the card key was changed in this opening, the card opens with the new key and its type.
    if (keyChanged) {
        ParametryCipu[4] = uint8_t(ui->AuthenticationKeyNewCB->currentIndex() + 1);
        ParametryCipu[3] = ParametryCipu[4] == AesKeyType ? AesScheme : IsoScheme;
    }

    const std::array<uint8_t, 24> &cardKey = keyChanged ? NovyKlicKarty : KlicKarty;
    // Only a DES key of eight bytes is doubled; a longer one is the key entered, and goes whole.
    if (ParametryCipu[3] == BasicScheme && ParametryCipu[4] == DesKeyType) {
        if (isSingleDesKey(KlicAplikace))
            doubleDesKey(KlicAplikace);
        if (isSingleDesKey(NovyKlicAplikace))
            doubleDesKey(NovyKlicAplikace);
    }
    // MIFARE takes the new key as a sector trailer, built afresh from the key as entered.
    std::array<uint8_t, 24> newApplicationKey = NovyKlicAplikace;
    if (isMifare())
        mifareTrailer(newApplicationKey);

    std::array<uint8_t, 64> record{};
    std::copy(PevnaCastCipu.begin(), PevnaCastCipu.end(), record.begin());
    chiprecord::putPermissions(*ui->MaskaSG, record.data() + 24);
    chiprecord::putLimits({uint8_t(PovoleneDny), OdHod, OdMin, DoHod, DoMin, RozsahOd, RozsahDo}, record.data());

    const QByteArray name = holderNameBytes(ui->JmenoEdit->text(), NameBytes);
    JmenoNositele.fill(0);
    std::copy(name.begin(), name.end(), JmenoNositele.begin());

    startCommand(CreateRecord, QStringLiteral("Nepotvrzen příkaz pro vytvoření záznamu"),
                 {{1, 0, cardKey.data(), 24},
                  {2, 0, ParametryCipu.data(), 15},
                  {3, 0, record.data(), 32},
                  {3, 32, record.data() + 32, 32},
                  {4, 0, KlicAplikace.data(), 24},
                  {5, 0, newApplicationKey.data(), 24},
                  {6, 0, JmenoNositele.data(), NameBytes}});
}

void TPruvodceVytvorenimKartyForm::ZmenitKlicKartyBtnClick()
{
    const ReaderOperation operation = ReaderOperation::beginFor(this);
    if (!operation)
        return;
    if (!logIn(AdresaZarizeni))
        return;

    fillCommonParameters(ParametryCipu, ui);
    ParametryCipu[5] = uint8_t(ui->AuthenticationKeyNewCB->currentIndex() + 1);
    ParametryCipu[6] = 0;
    ParametryCipu[7] = 0;
    if (isMifare())
        ParametryCipu[4] = 0;

    if (ParametryCipu[3] == BasicScheme && ParametryCipu[4] == DesKeyType && isSingleDesKey(KlicKarty))
        doubleDesKey(KlicKarty);
    if (ui->AuthenticationKeyNewCB->currentIndex() == 0 && isSingleDesKey(NovyKlicKarty))
        doubleDesKey(NovyKlicKarty);

    startCommand(ChangeCardKey, QStringLiteral("Nepotvrzen příkaz pro změnu klíče karty"),
                 {{1, 0, KlicKarty.data(), 24}, {2, 0, ParametryCipu.data(), 15}, {5, 0, NovyKlicKarty.data(), 24}});
}

void TPruvodceVytvorenimKartyForm::addToChipList()
{
    int32_t type = 0;
    QString id;
    if (ui->PridatDoSeznamuCB->isChecked() && SeznamCipuForm->ZISKEJIDCIPU(type, id))
        SeznamCipuForm->PRIDEJDOKARET(type, id,
                                      QString::fromUtf8(holderNameBytes(ui->JmenoEdit->text(), ListedNameBytes)));
}

// ---- The timer ----------------------------------------------------------------------------------------

void TPruvodceVytvorenimKartyForm::Timer1Timer()
{
    // A tick of the pending command is a step of it; the chip-type detection is an operation of its own,
    // and waits for the next tick while another one runs.
    const ReaderOperation operation = ReaderOperation::tickOf(this);
    Timer1->stop();
    if (operation)
        tick();
    else
        Timer1->start();
    if (PrikazKod == 0)
        ReaderOperation::finish(this);
}

void TPruvodceVytvorenimKartyForm::tick()
{
    if (!isVisible()) {
        // Closed while a command was pending: nobody waits for it any more.
        if (PrikazKod != 0) {
            stopWaiting();
            endCommand();
        }
        return;
    }
    if (ui->PageControl1->currentWidget() == ui->TypCipuSheet && !detectChipType())
        return;
    pollCommand();
}

bool TPruvodceVytvorenimKartyForm::detectChipType()
{
    Timer1->setInterval(DetectionIntervalMs);
    if (!ui->NevimTypRB->isChecked())
        return false;

    int32_t level = 0;
    int32_t type = 0;
    QString id;
    switch (requestLastCard(*KardimoPN512Form, AdresaZarizeni, false, level, type, id)) {
    case LastCardOutcome::NoPort:
        return false;
    case LastCardOutcome::LoginFailed:
    case LastCardOutcome::NotAcknowledged:
        // Silent: the next tick asks again.
        Timer1->start();
        return false;
    case LastCardOutcome::NoAnswer:
        errorBox(QStringLiteral("Nepříšla odpověď čipu"));
        return false;
    case LastCardOutcome::KeyExpired:
        errorBox(QStringLiteral("Vypršela platnost klíče"));
        return false;
    case LastCardOutcome::Report:
        break;
    }

    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
        ui->TypMifareRB->setChecked(true);
        break;
    case 6:
        ui->TypDesfireRB->setChecked(true);
        break;
    case 10:
    case 32:
    case 33:
    case 34:
    case 35:
    case 64:
    case 65:
    case 255: {
        // A chip of neither kind: no type is chosen. One button of an exclusive set cannot be unchecked
        // on its own.
        ui->NevimTypRB->setAutoExclusive(false);
        ui->NevimTypRB->setChecked(false);
        ui->NevimTypRB->setAutoExclusive(true);
        break;
    }
    default:
        // Not known yet: asked again on the next tick.
        break;
    }
    if (!ui->NevimTypRB->isChecked())
        Timer1->stop();
    return true;
}

void TPruvodceVytvorenimKartyForm::pollCommand()
{
    if (PrikazKod == 0) {
        Timer1->start();
        return;
    }
    Timer1->setInterval(CommandIntervalMs);

    // "Stop" hid the progress window: the command is cancelled on the reader and the wizard is free. An
    // answer that the cancel read is the command's outcome, as if it had come in time.
    TPOLE frame{};
    PendingChipCommand::Heard heard =
        ChipCommand.tick(frame, !ProgressForm->isVisible(), ProgressForm->ui->Gauge1->MaxValue());
    if (heard.kind == PendingChipCommand::Heard::AnotherAnswer) {
        // Nobody asked for this answer; the command asked for may still wait on the reader.
        const PendingChipCommand::Ended ended = stopWaiting();
        endCommand();
        errorBox(ChipCommand.withoutAnswer(QStringLiteral("Nevyžádaná odpověď ") + QString::number(frame[7]), ended));
        return;
    }
    if (heard.kind == PendingChipCommand::Heard::Answer) {
        commandAnswered(heard, frame);
        if (PrikazKod == 0) {
            Timer1->start();
            return;
        }
        heard = ChipCommand.goesOn(ProgressForm->ui->Gauge1->MaxValue());
    }

    switch (heard.kind) {
    case PendingChipCommand::Heard::Nothing:
        // No answer yet: the gauge follows the time.
        ProgressForm->ui->Gauge1->SetProgress(int32_t(heard.elapsedMs));
        Timer1->start();
        return;
    case PendingChipCommand::Heard::Stopped:
    case PendingChipCommand::Heard::WindowOver:
        // Stopped, or past the window (the command cancelled on the reader): a chip put on meanwhile may
        // hold what it did, which the program cannot know.
        endedWithoutAnswer(heard.code);
        endCommand();
        Timer1->start();
        if (!heard.told.isEmpty())
            errorBox(heard.told);
        return;
    default:
        return;
    }
}

void TPruvodceVytvorenimKartyForm::commandAnswered(const PendingChipCommand::Heard &answer, const TPOLE &frame)
{
    const int32_t code = answer.code;
    if (frame[8] != 0) {
        endCommand();
        QString text = QString::fromStdString(GETPN512ERROR(frame[8]));
        if (answer.sends > 1) {
            // An earlier run of the same command may have done it: this answer may be a later run's.
            endedWithoutAnswer(code);
            text = ChipCommand.afterRepeatedStart(text, answer);
        } else if (cardKeyUnknown) {
            text = withLine(text, CardKeyUnknownText);
        }
        platform::MessageDlg(QStringLiteral("Chyba při práci s kartou"), text, MsgDlgType::Error, platform::mbAbort);
        return;
    }
    // A DESFire card opened with the card key the command loaded: that is the key it holds now.
    if (code == ChangeCardKey || !isMifare())
        cardKeyUnknown = false;
    if (code == CreateRecord) {
        endCommand();
        ui->ZaznamVytvorenLabel->show();
        // A MIFARE chip never gets its card key changed: it joins the list with its record.
        if (isMifare())
            addToChipList();
        return;
    }
    if (code == ChangeCardKey) {
        endCommand();
        ui->KlicZmenenLabel->show();
        addToChipList();
    }
}

// ---- Closing ------------------------------------------------------------------------------------------

void TPruvodceVytvorenimKartyForm::done(int result)
{
    Timer1->stop();
    // From inside an operation's wait: it ends at its next step without a box; then whatever the reader
    // may hold is cancelled and the wizard closes.
    if (ChipCommand.closeInsideItsWait(AdresaZarizeni, [this, result] { done(result); }))
        return;
    if (PrikazKod != 0) {
        // Nobody waits for the command once the wizard is gone: the reader must not keep it armed.
        // The cancel's time budget keeps closing short whatever the reader does. The cancel is a step of
        // the kept command. Refused while a close asked inside a wait waits for its handler to unwind, this
        // close follows that one; otherwise refused (the program's last operation talks, which cancels what
        // any window armed), nothing is sent.
        const ReaderOperation step = ReaderOperation::stepOf(this);
        if (!step && ReaderOperation::keptBy(this) && !ReaderOperation::inStep()) {
            PendingChipCommand::closeOnceUnwound([this, result] { done(result); });
            return;
        }
        if (step)
            stopWaiting();
        endCommand();
    }
    QDialog::done(result);
}
