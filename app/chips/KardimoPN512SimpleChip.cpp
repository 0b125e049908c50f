// The page "Jednoduchý čip": a blank chip made into an access chip for this reader with one click, the
// check of such a chip, and the copy of the chip fields between the comparison page and the chip page.
//
// "Vytvořit čip" lets the reader identify the chip (command 1), then runs without further clicks what the
// chip's technology needs: for DESFire the change of the blank card key to the comparison key (52) and
// the record (202), for MIFARE the record at once (202). Timer2 polls the answers.
#include "app/windows/KardimoPN512Unit.h"

#include "app/chips/ChipOutcome.h"
#include "app/chips/KardimoPN512ChipCodes.h"

#include "ui_KardimoPN512Unit.h"
#include "ui_ProgressUnit.h"

#include "app/chiplist/SeznamCipuUnit.h"
#include "app/reader/ReaderOperation.h"
#include "app/windows/ProgressUnit.h"

#include "controls/LclColor.h"
#include "link/KardimoPN512Defs.h"
#include "link/crypt.h"
#include "link/hardware.h"
#include "link/protocol.h"
#include "platform/ComboBoxes.h"
#include "platform/RadioGroup.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

using namespace chipcodes;
using namespace protocol;
using platform::MsgDlgType;

constexpr int32_t KeySize = 24;
constexpr int32_t ListedNameBytes = 31;

const QString CrLf = QStringLiteral("\r\n");

// The parameter blocks of the chain and of the check: application 1, file 1.
constexpr TParametryCipu DesfireCardKeyBlock = {0, 0, 0, 0x0A, 1, 4, 0, 0, 1, 9, 1, 3, 0, 0, 7};
constexpr TParametryCipu DesfireRecordBlock = {0, 0, 0, 0xAA, 4, 0, 0, 1, 1, 9, 1, 3, 0, 0, 7};
constexpr TParametryCipu MifareRecordBlock = {4, 0, 0, 0xAA, 0, 0, 0, 1, 1, 9, 1, 3, 0, 0, 4};
constexpr TParametryCipu VerifyBlock = {0, 0, 0, 0xAA, 4, 0, 0, 1, 1, 9, 1, 3, 0, 0, 0};
constexpr uint8_t VerifyMifareAddress = 4;
// The new card key of a DESFire chip is an AES key, key number 0.
constexpr int32_t AesKeyType = 4;

bool isMifareType(int32_t type)
{
    return (type >= 1 && type <= 5) || type == 7 || type == 8;
}

bool isDesfireType(int32_t type)
{
    return type == 6;
}

QString hexText(const uint8_t *bytes, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

// At most count bytes of the text's UTF-8 form; a character cut in two is left out whole.
QString leadingBytes(const QString &text, int count)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() <= count)
        return text;
    int lead = count - 1;
    while (lead > 0 && (uint8_t(bytes[lead]) & 0xC0) == 0x80)
        --lead;
    const uint8_t first = uint8_t(bytes[lead]);
    const int length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return QString::fromUtf8(bytes.constData(), lead + length > count ? lead : count);
}

// One chip by its IDs: the identification gives the chip's ID as the chip has it, a report of the last
// chip as many bytes as its form and the chip type give, so the IDs are compared over the digits both
// have.
bool sameChipId(const QString &identified, const QString &reported)
{
    const qsizetype digits = std::min(identified.size(), reported.size());
    return identified.left(digits) == reported.left(digits);
}

void setMemoBase(QPlainTextEdit *memo, const QColor &colour)
{
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, colour);
    memo->setPalette(palette);
}

} // namespace

void TKardimoPN512Form::connectSimpleChipHandlers()
{
    connect(ui->JednoduchyBtn, &QPushButton::clicked, this, &TKardimoPN512Form::JednoduchyBtnClick);
    connect(ui->OveritCipBtn, &QPushButton::clicked, this, &TKardimoPN512Form::OveritCipBtnClick);
    connect(ui->PorvovnavaniCipBtn, &QPushButton::clicked, this, &TKardimoPN512Form::PorvovnavaniCipBtnClick);
    connect(Timer2, &QTimer::timeout, this, &TKardimoPN512Form::Timer2Timer);
}

// ---- The two buttons -----------------------------------------------------------------------------------

bool TKardimoPN512Form::comparisonKeyGiven()
{
    if (!ui->CardKeyMemo->toPlainText().isEmpty())
        return true;
    ui->PageControl1->setCurrentWidget(ui->PorovnavaniSheet);
    ui->CardKeyMemo->setFocus();
    setMemoBase(ui->CardKeyMemo, lcl::toQColor(lcl::clRed));
    repaint();
    QCoreApplication::processEvents();
    platform::MessageDlg(QStringLiteral("Nastavte nejdříve přístupový klíč"), MsgDlgType::Error, platform::mbAbort);
    setMemoBase(ui->CardKeyMemo, QPalette().color(QPalette::Base));
    return false;
}

void TKardimoPN512Form::JednoduchyBtnClick()
{
    // Before the record and the key are filled in: another operation may be loading its own.
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    Timer1->stop();
    ui->ZaznamVytvorenLabel->hide();

    // The comparison page's key becomes the chip's key; its fixed part goes into the record.
    std::array<uint8_t, 24> fixedPart{};
    if (!GETMEMOHT(ui->CardKeyMemo, ui->CardKeyType, QStringLiteral("Nový klič k aplikaci"), NovyKlicAplikace.data(),
                   false, KeySize) ||
        !GETMEMOHT(ui->PevnaCastMemo, ui->PevnaCastType, QStringLiteral("Pevná část"), fixedPart.data(), true,
                   int32_t(fixedPart.size())))
        return;

    // A record that allows everything: every permission, every weekday, the whole day, every user number.
    std::copy(fixedPart.begin(), fixedPart.end(), ZaznamCipu.begin());
    std::fill(ZaznamCipu.begin() + 24, ZaznamCipu.begin() + 39, uint8_t(0xFF));
    ZaznamCipu[39] = 0x7F;
    ZaznamCipu[40] = 0;
    ZaznamCipu[41] = 0;
    ZaznamCipu[42] = 24;
    ZaznamCipu[43] = 0;
    ZaznamCipu[44] = 0;
    ZaznamCipu[45] = 0;
    ZaznamCipu[46] = 0xFF;
    ZaznamCipu[47] = 0xFF;
    setHolderName(ui->JCCardNameEdit->text());

    // Nothing is loaded before the chip is identified.
    if (loggedInWithComparisonKey())
        startSimpleChipCommand(ChipIdentify);
}

void TKardimoPN512Form::OveritCipBtnClick()
{
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    ui->ZaznamVytvorenLabel->hide();
    Timer1->stop();
    if (!GETMEMOHT(ui->CardKeyMemo, ui->CardKeyType, QStringLiteral("Nový klič k aplikaci"), KlicAplikace.data(), false,
                   KeySize))
        return;
    if (!loggedInWithComparisonKey())
        return;
    ParametryCipu = VerifyBlock;
    if (ui->TypCipuCB->currentIndex() == MifareItem)
        ParametryCipu[0] = VerifyMifareAddress;
    if (loadChipBlocks(UART_DEVID, {{2, 0, ParametryCipu.data(), 15}, {1, 0, KlicAplikace.data(), KeySize}}))
        startSimpleChipCommand(ChipReadRecord);
}

bool TKardimoPN512Form::loggedInWithComparisonKey()
{
    if (!comparisonKeyGiven() || !ReaderConnected())
        return false;
    UrovenPristupu = PRISTUP(UART_DEVID, ui->HesloEdit->text(), true);
    return UrovenPristupu != 0;
}

void TKardimoPN512Form::startSimpleChipCommand(int32_t code)
{
    if (!ChipCommand.arm(UART_DEVID, code, chipoutcome::verifyChipButton())) {
        platform::MessageDlg(ChipCommand.notArmed(QStringLiteral("Nepotvrzen příkaz pro čtení čipu")),
                             MsgDlgType::Error, platform::mbAbort);
        return;
    }
    CardKeyAlreadyChanged = false;
    beginChipWait(Timer2);
}

// ---- The poll ------------------------------------------------------------------------------------------

void TKardimoPN512Form::Timer2Timer()
{
    const ReaderOperation tick = ReaderOperation::tickOf(this);
    if (!tick)
        return;
    Timer2->stop();
    TPOLE frame{};
    // After "Stop", the answer the cancel read is the command's outcome.
    PendingChipCommand::Heard heard = ChipCommand.tick(frame, chainStopped(), chipWindowMs());
    if (heard.kind == PendingChipCommand::Heard::AnotherAnswer) {
        endSimpleChip(MsgDlgType::Error, unsolicitedAnswer(frame[7]));
        return;
    }
    if (heard.kind == PendingChipCommand::Heard::Answer) {
        if (frame[8] != 0) {
            endSimpleChip(MsgDlgType::Error,
                          ChipCommand.afterRepeatedStart(QStringLiteral("Chyba při práci s kartou: ") +
                                                             QString::fromStdString(GETPN512ERROR(frame[8])),
                                                         heard));
            return;
        }
        if (heard.afterStop && (PrikazKod == ChipIdentify || PrikazKod == ChipChangeCardKeySimple)) {
            // Stopped within the chain: the step's outcome is told, nothing further goes to the chip.
            const bool keyChanged = PrikazKod == ChipChangeCardKeySimple || CardKeyAlreadyChanged;
            CardKeyAlreadyChanged = false;
            WFCDONE(keyChanged ? MsgDlgType::Warning : MsgDlgType::Custom,
                    keyChanged ? chipoutcome::cardKeyChanged() : QString());
            return;
        }
        switch (PrikazKod) {
        case ChipCreateRecord:
            simpleChipCreated();
            return;
        case ChipChangeCardKeySimple:
            simpleChipCardKeyChanged();
            return;
        case ChipIdentify:
            simpleChipIdentified(frame);
            return;
        case ChipReadRecord:
            simpleChipVerified(frame);
            return;
        default:
            heard = ChipCommand.goesOn(chipWindowMs());
            break;
        }
    }
    chipWaitGoesOn(heard, Timer2);
    // Stopped, or the time window over: the chip may have carried out the command without its answer
    // reaching the program.
    if (heard.kind != PendingChipCommand::Heard::Nothing)
        simpleChipEndedWithoutAnswer(heard.told);
}

void TKardimoPN512Form::simpleChipEndedWithoutAnswer(const QString &outcome)
{
    // A chip that went away, or a stop, after the change of its card key is no longer blank.
    QStringList texts;
    if (CardKeyAlreadyChanged)
        texts << chipoutcome::cardKeyChanged();
    CardKeyAlreadyChanged = false;
    if (!outcome.isEmpty())
        texts << outcome;
    if (!texts.isEmpty())
        platform::MessageDlg(texts.join(CrLf), MsgDlgType::Warning, platform::mbOK);
}

void TKardimoPN512Form::endSimpleChip(platform::MsgDlgType type, const QString &text)
{
    QString message = text;
    if (CardKeyAlreadyChanged) {
        CardKeyAlreadyChanged = false;
        message += CrLf + chipoutcome::cardKeyChanged();
    }
    WFCDONE(type, message);
}

bool TKardimoPN512Form::askToRepeat(const QString &text)
{
    const QString question = CardKeyAlreadyChanged ? text + CrLf + chipoutcome::cardKeyChanged() : text;
    // A box closed without an answer (the window is closing) repeats nothing either.
    if (platform::MessageDlg(question, MsgDlgType::Confirmation, platform::mbYes | platform::mbNo) !=
        platform::ModalResult::Yes) {
        CardKeyAlreadyChanged = false;
        return false;
    }
    return true;
}

// ---- The chain's steps ---------------------------------------------------------------------------------

void TKardimoPN512Form::simpleChipIdentified(TPOLE &frame)
{
    PosledniTypCipu = frame[10];
    const bool desfire = isDesfireType(PosledniTypCipu);
    if (!desfire && !isMifareType(PosledniTypCipu)) {
        endSimpleChip(MsgDlgType::Error, QStringLiteral("Chybný typ čipu"));
        return;
    }
    if (frame[9] == EncipheredLevel)
        DECRYPTHKX(KLIC.data(), frame.data() + 12, 8, 16, 48);
    PosledniIDCipu = hexText(frame.data() + 12, frame[11]);

    const uint32_t address = uint32_t(PrikazAdresa);
    int32_t next;
    ChainLoad loaded;
    if (desfire) {
        // First the blank card key (24 zero bytes) becomes the comparison key, as an AES key number 0.
        ParametryCipu = DesfireCardKeyBlock;
        KlicKarty.fill(0);
        TypNovehoKlice = AesKeyType;
        MeneneCisloKlice = 0;
        next = ChipChangeCardKeySimple;
        loaded = loadChainBlocks(address, {{1, 0, KlicKarty.data(), KeySize},
                                           {2, 0, ParametryCipu.data(), 15},
                                           {5, 0, NovyKlicAplikace.data(), KeySize}});
    } else {
        // The record at once, opened with the transport key; the comparison key becomes the sector's key.
        ParametryCipu = MifareRecordBlock;
        makeMifareTrailer(NovyKlicAplikace);
        KlicAplikace.fill(0xFF);
        next = ChipCreateRecord;
        loaded = loadChainBlocks(address, {{4, 0, KlicAplikace.data(), KeySize},
                                           {2, 0, ParametryCipu.data(), 15},
                                           {3, 0, ZaznamCipu.data(), 32},
                                           {3, 32, ZaznamCipu.data() + 32, 32},
                                           {5, 0, NovyKlicAplikace.data(), KeySize},
                                           {6, 0, JmenoNositele.data(), 32}});
    }
    if (loaded == ChainLoad::Stopped) {
        chainStoppedBetweenSteps();
        return;
    }
    if (loaded == ChainLoad::Failed) {
        WFCDONE(MsgDlgType::Custom, QString());
        return;
    }
    if (!ChipCommand.arm(int32_t(address), next, chipoutcome::verifyChipButton())) {
        endSimpleChip(MsgDlgType::Error,
                      ChipCommand.notArmed(next == ChipCreateRecord
                                               ? QStringLiteral("Nepotvrzen příkaz pro vytvoření záznamu")
                                               : QStringLiteral("Nepotvrzen příkaz pro změnu klíče karty")));
        return;
    }
    continueChain();
}

TKardimoPN512Form::ChainLoad TKardimoPN512Form::loadChainBlocks(uint32_t address, const std::vector<ChipLoad> &loads)
{
    // Each load waits for its acknowledgement, and "Stop" may come meanwhile: nothing more goes to the
    // reader after it.
    if (chainStopped())
        return ChainLoad::Stopped;
    if (!oneLoginKeyFor(address, loads))
        return ChainLoad::Failed;
    for (const ChipLoad &load : loads) {
        if (chainStopped())
            return ChainLoad::Stopped;
        if (!LOADDEVICEDATA(address, load.kind, load.offset, load.data, load.length))
            return ChainLoad::Failed;
    }
    return chainStopped() ? ChainLoad::Stopped : ChainLoad::Loaded;
}

bool TKardimoPN512Form::chainStopped() const
{
    return !ProgressForm->isVisible();
}

void TKardimoPN512Form::chainStoppedBetweenSteps()
{
    // Nothing is armed: the step before has been answered, the next one was not sent. The chain ends as
    // after a stop with that answer, and a changed card key is said.
    WFCDONE(MsgDlgType::Custom, QString());
    simpleChipEndedWithoutAnswer(QString());
}

void TKardimoPN512Form::resumeChain()
{
    // The user asked for the step again: the progress window is back, so that "Stop" can end it.
    ProgressForm->ui->Gauge1->SetProgress(0);
    ProgressForm->show();
    setEnabled(false);
}

void TKardimoPN512Form::simpleChipCardKeyChanged()
{
    CardKeyAlreadyChanged = true;
    const uint32_t address = uint32_t(PrikazAdresa);

    // The card now opens with the comparison key; the new application's zero key becomes it too.
    ParametryCipu = DesfireRecordBlock;
    KlicAplikace.fill(0);
    const std::vector<ChipLoad> loads = createRecordLoads(NovyKlicAplikace.data());
    const auto load = [&](size_t k) {
        const ChipLoad &block = loads[k];
        return (k > 0 || oneLoginKeyFor(address, loads)) &&
               LOADDEVICEDATA(address, block.kind, block.offset, block.data, block.length);
    };
    for (size_t k = 0; k < loads.size(); ++k) {
        for (;;) {
            if (chainStopped()) {
                chainStoppedBetweenSteps();
                return;
            }
            if (load(k))
                break;
            WFCDONE(MsgDlgType::Custom, QString());
            if (!askToRepeat(QStringLiteral("Chyba nahrávání dat ") + QString::number(k + 1) +
                             QStringLiteral(". Opakovat?")))
                return;
            resumeChain();
        }
    }
    for (;;) {
        if (chainStopped()) {
            chainStoppedBetweenSteps();
            return;
        }
        if (ChipCommand.arm(int32_t(address), ChipCreateRecord, chipoutcome::verifyChipButton()))
            break;
        WFCDONE(MsgDlgType::Custom, QString());
        if (!askToRepeat(ChipCommand.notArmed(QStringLiteral("Nepotvrzen příkaz pro vytvoření záznamu. Opakovat?"))))
            return;
        resumeChain();
    }

    continueChain();
}

void TKardimoPN512Form::continueChain()
{
    // Pending again since it was armed, also after a repeat has ended the previous wait. Were the next
    // step not kept (another window keeps an operation), nothing would poll it: it is cancelled at once,
    // and told as after Stop.
    const PendingChipCommand::Kept kept = ChipCommand.keep();
    if (!kept) {
        WFCDONE(MsgDlgType::Custom, QString());
        simpleChipEndedWithoutAnswer(ChipCommand.stopped(kept.ended));
        return;
    }
    ProgressForm->ui->Gauge1->SetProgress(0);
    // "Stop" pressed while the command was being armed: the window stays hidden, and the next tick
    // cancels the command and says what the chip may have done.
    if (!chainStopped())
        ProgressForm->show();
    setEnabled(false);
    chipWaitGoesOn(ChipCommand.goesOn(chipWindowMs()), Timer2);
}

void TKardimoPN512Form::simpleChipCreated()
{
    CardKeyAlreadyChanged = false;
    const QString written = ui->JCCardNameEdit->text();
    ui->JCCardNameEdit->setText(nextChipName(written));
    ui->ZaznamVytvorenLabel->show();
    const QString notListed = ui->PridatDoSeznamuCB->isChecked() ? listWrittenChip(written) : QString();
    if (notListed.isEmpty())
        WFCDONE(MsgDlgType::Custom, QString());
    else
        WFCDONE(MsgDlgType::Warning, notListed);
}

QString TKardimoPN512Form::listWrittenChip(const QString &name)
{
    // The chip was identified before the writes; a chip put on in its place since then got them (or some
    // of them). The reader's last chip, asked for while the chain still holds the window, must be the one
    // identified.
    int32_t type = PosledniTypCipu;
    QString lastId;
    if (!SeznamCipuForm->ZISKEJIDCIPU(type, lastId) || lastId.isEmpty())
        return chipoutcome::writtenChipNotIdentified();
    if (!sameChipId(PosledniIDCipu, lastId))
        return chipoutcome::anotherChipPutOn(PosledniIDCipu, lastId, chipoutcome::verifyChipButton());
    SeznamCipuForm->PRIDEJDOKARET(PosledniTypCipu, PosledniIDCipu, leadingBytes(name, ListedNameBytes));
    return QString();
}

QString TKardimoPN512Form::nextChipName(const QString &name)
{
    qsizetype start = name.size();
    while (start > 0 && name[start - 1] >= QLatin1Char('0') && name[start - 1] <= QLatin1Char('9'))
        --start;
    const qsizetype digits = name.size() - start;
    if (digits == 0)
        return name;
    int64_t value = 0;
    for (qsizetype i = start; i < name.size(); ++i) {
        value = value * 10 + (name[i].unicode() - u'0');
        if (value > std::numeric_limits<int32_t>::max())
            return name;
    }
    return name.left(start) + QStringLiteral("%1").arg(value + 1, int(digits), 10, QLatin1Char('0'));
}

// ---- The check -----------------------------------------------------------------------------------------

void TKardimoPN512Form::simpleChipVerified(TPOLE &frame)
{
    uint8_t *record = frame.data() + 10;
    if (frame[9] == EncipheredLevel)
        DECRYPTHKX(KlicRelace.data(), record, 8, 48, 144);

    std::array<uint8_t, 24> fixedPart{};
    if (!GETMEMOHT(ui->PevnaCastMemo, ui->PevnaCastType, QStringLiteral("Pevná část"), fixedPart.data(), true,
                   int32_t(fixedPart.size()))) {
        WFCDONE(MsgDlgType::Error, QStringLiteral("Chybně vyplněná pevná část"));
        return;
    }
    if (!std::equal(fixedPart.begin(), fixedPart.end(), record)) {
        WFCDONE(MsgDlgType::Error, QStringLiteral("Pevná část se neshoduje"));
        return;
    }
    if (!std::all_of(record + 24, record + 39, [](uint8_t b) { return b == 0xFF; })) {
        WFCDONE(MsgDlgType::Error, QStringLiteral("Povolení není úplné"));
        return;
    }
    const int rangeFrom = record[44] | record[45] << 8;
    if (rangeFrom != 0) {
        WFCDONE(MsgDlgType::Error,
                QStringLiteral("Rozsah od je ") + QString::number(rangeFrom) + QStringLiteral(", má být 0"));
        return;
    }
    const int rangeTo = record[46] | record[47] << 8;
    if (rangeTo != 65535) {
        WFCDONE(MsgDlgType::Error,
                QStringLiteral("Rozsah do je ") + QString::number(rangeTo) + QStringLiteral(", má být 65535"));
        return;
    }

    // The holder's field of the chip page is emptied as for a read; the name for the next chip on this
    // page is kept although the holder's field feeds it.
    const QString nextName = ui->JCCardNameEdit->text();
    ui->JmenoUzivateleEdit->setText(QString());
    ui->JCCardNameEdit->setText(nextName);
    QString name;
    if (!waitForNameFrame(name)) {
        WFCDONE(MsgDlgType::Error, QStringLiteral("Chyba při čtení jména"));
        return;
    }
    WFCDONE(MsgDlgType::Information, QStringLiteral("Data souhlasí") + CrLf + name);
}

// ---- "Porovnávání - čip" -------------------------------------------------------------------------------

void TKardimoPN512Form::PorvovnavaniCipBtnClick()
{
    // A memo is emptied before its Text/Hex group is set, so the group's change has nothing to convert.
    const auto copyMemo = [](QPlainTextEdit *target, RadioGroup *targetGroup, const QPlainTextEdit *source,
                             const RadioGroup *sourceGroup) {
        target->clear();
        targetGroup->setItemIndex(sourceGroup->itemIndex());
        target->setPlainText(source->toPlainText());
    };
    QWidget *shown = ui->PageControl1->currentWidget();
    if (shown == ui->CipSheet) {
        copyMemo(ui->PevnaCipMemo, ui->PevnaCipGroup, ui->PevnaCastMemo, ui->PevnaCastType);
        copyMemo(ui->NovyKlicMemo, ui->NovyKlicGroup, ui->CardKeyMemo, ui->CardKeyType);
        ui->AuthenticationKeyNewCB->setEditText(ui->AuthenticationKeyCB->currentText());
        ui->CipAddressEdit->setText(ui->CardAddressEdit->text());
        ui->CisloAplikaceEdit->setText(ui->DesfireAppIDEdit->text());
        ui->FileCipEdit->setText(ui->DesfireFileNoEdit->text());
        ui->KeyCipEdit->setText(ui->KeyNoEdit->text());
    } else if (shown == ui->PorovnavaniSheet) {
        copyMemo(ui->PevnaCastMemo, ui->PevnaCastType, ui->PevnaCipMemo, ui->PevnaCipGroup);
        copyMemo(ui->CardKeyMemo, ui->CardKeyType, ui->AppKlicMemo, ui->AppKlicGroup);
        ui->AuthenticationKeyCB->setEditText(ui->AuthenticationKeyNewCB->currentText());
        ui->AuthenticationSchemeCB->setEditText(ui->AuthenticationSchemeCipCB->currentText());
        ui->CardAddressEdit->setText(ui->CipAddressEdit->text());
        ui->DesfireAppIDEdit->setText(ui->CisloAplikaceEdit->text());
        ui->DesfireFileNoEdit->setText(ui->FileCipEdit->text());
        ui->KeyNoEdit->setText(ui->KeyCipEdit->text());
    }
}
