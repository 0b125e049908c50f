// The chip list: its grid and display modes, the listing cycle against the reader, and the export.
#include "app/chiplist/SeznamCipuUnit.h"

#include "ui_SeznamCipuUnit.h"

#include "app/chips/ChipOutcome.h"
#include "app/chips/KardimoPN512ChipCodes.h"
#include "app/reader/ReaderOperation.h"
#include "app/reader/Timings.h"
#include "app/windows/KardimoPN512Unit.h"
#include "ui_KardimoPN512Unit.h"

#include "link/KardimoPN512Defs.h"
#include "link/hardware.h"
#include "link/protocol.h"
#include "platform/FileDialogs.h"
#include "platform/MessageDialogs.h"
#include "platform/SafeFile.h"
#include "platform/StringGrid.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

TSeznamCipuForm *SeznamCipuForm = nullptr;

namespace {

// The chip command of the cycle: read the holder's name.
constexpr int32_t ReadNameCommand = protocol::ChipReadName;

// Ticks after which command 176 is sent again while no chip comes, and the count a read chip sets.
constexpr int32_t ResendTicks = 10;
constexpr int32_t TicksAfterChip = 5;

constexpr int TimerIntervalMs = timings::ChipPollMs;

enum DisplayMode : int32_t { HardwareId = 1, TwoNumbers = 2, LastFourBytes = 3, FirstFourBytes = 4 };

// A hexadecimal text as a number; an empty text or one with a character that is no hexadecimal digit
// gives 0.
uint32_t hexNumber(const QString &text)
{
    uint32_t value = 0;
    for (const QChar c : text) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (digit < 0)
            return 0;
        value = value * 16 + uint32_t(digit);
    }
    return value;
}

// The characters from the 1-based position (fewer past the end of the text).
QString copied(const QString &text, qsizetype position, qsizetype count)
{
    return text.mid(position - 1, count);
}

QString tenDigits(uint32_t value)
{
    return QStringLiteral("%1").arg(value, 10, 10, QLatin1Char('0'));
}

// The holder's name of a name answer: the bytes from frame byte 10, at most (inner length - 4), ended
// by the first zero byte.
QString nameInAnswer(const TPOLE &frame)
{
    const qsizetype most = std::clamp<qsizetype>(qsizetype(frame[5]) - 4, 0, qsizetype(frame.size()) - 10);
    const auto *first = reinterpret_cast<const char *>(frame.data() + 10);
    const auto *end = std::find(first, first + most, '\0');
    return QString::fromUtf8(first, qsizetype(end - first));
}

// A field of the export as it stands, unless a spreadsheet would split it or run it: a field holding
// the separator, a quote or a line break, or beginning like a formula, is quoted (its quotes doubled), and
// a formula's beginning gets an apostrophe before it, so that the text is shown and not run.
QString exportField(const QString &text)
{
    static const QString formulaStarts = QStringLiteral("=+-@");
    const bool formula = !text.isEmpty() && formulaStarts.contains(text.front());
    const bool splits = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) ||
                        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!formula && !splits)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + (formula ? QStringLiteral("'") : QString()) + quoted + QLatin1Char('"');
}

#ifdef _WIN32
const QByteArray LineEnd("\r\n");
#else
const QByteArray LineEnd("\n");
#endif

} // namespace

QString FORMATHWID(int32_t mode, const QString &hwid)
{
    const qsizetype length = hwid.size();
    switch (mode) {
    case TwoNumbers: {
        const qsizetype start = std::max<qsizetype>(length - 5, 1);
        return QString::number(hexNumber(copied(hwid, start, 2))) + QLatin1Char(',') +
               QString::number(hexNumber(copied(hwid, start + 2, 4)));
    }
    case LastFourBytes:
        return tenDigits(hexNumber(copied(hwid, std::max<qsizetype>(length - 7, 1), 8)));
    case FirstFourBytes:
        return tenDigits(hexNumber(copied(hwid, 1, 8)));
    default:
        return hwid;
    }
}

TSeznamCipuForm::TSeznamCipuForm(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TSeznamCipuForm)
{
    ui->setupUi(this);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QMenu *modes = PopupMenu1->addMenu(QStringLiteral("Zobrazit jako"));
    MenuItem1 = modes->menuAction();
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    DisplayModes = new QActionGroup(this);
    DisplayModes->setExclusive(true);
    const auto modeItem = [&](const char *name, const QString &caption) {
        QAction *item = modes->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
        item->setCheckable(true);
        DisplayModes->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { ZHardwaroveIDClick(item); });
        return item;
    };
    ZHardwaroveID = modeItem("ZHardwaroveID", QStringLiteral("Hardwarové ID"));
    ZDveCisla = modeItem("ZDveCisla", QStringLiteral("Dvě čísla (3 byty)"));
    ZDesitkoveCislo = modeItem("ZDesitkoveCislo", QStringLiteral("Desítkové číslo (4 byty)"));
    ZDesitkoveCislo1 = modeItem("ZDesitkoveCislo1", QStringLiteral("Desítkové číslo (4 první byty)"));
    ZHardwaroveID->setChecked(true);

    SaveDialog1 = new platform::FileDialog(platform::FileDialog::Kind::Save, this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->DefaultExt = QStringLiteral(".csv");
    SaveDialog1->Filter = QStringLiteral("Soubory CSV|*.csv");
    SaveDialog1->OverwritePrompt = true;

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(TimerIntervalMs);

    StringGrid *grid = ui->SeznamSG;
    grid->setColumnHidden(HwidColumn, true);
    grid->horizontalHeader()->setStretchLastSection(true);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint &at) { PopupMenu1->popup(grid->viewport()->mapToGlobal(at)); });

    connect(Timer1, &QTimer::timeout, this, &TSeznamCipuForm::Timer1Timer);
    connect(ui->PridavatBtn, &QPushButton::clicked, this, &TSeznamCipuForm::PridavatBtnClick);
    connect(ui->ZastavitBtn, &QPushButton::clicked, this, &TSeznamCipuForm::ZastavitBtnClick);
    connect(ui->SmazatRadekBtn, &QPushButton::clicked, this, &TSeznamCipuForm::SmazatRadekBtnClick);
    connect(ui->SmazatVseBtn, &QPushButton::clicked, this, &TSeznamCipuForm::SmazatVseBtnClick);
    connect(ui->SaveBtn, &QPushButton::clicked, this, &TSeznamCipuForm::SaveBtnClick);
    connect(ui->KonecBtn, &QPushButton::clicked, this, &QDialog::reject);

    // No button is the dialog's default: Enter in the grid must not close the list.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

TSeznamCipuForm::~TSeznamCipuForm()
{
    ReaderOperation::finish(this);
    delete ui;
}

// ---- Rows and display modes ----------------------------------------------------------------------------

void TSeznamCipuForm::PRIDEJDOKARET(int32_t cardType, const QString &hwid, const QString &holderName)
{
    StringGrid *grid = ui->SeznamSG;
    int32_t row = FINDHWID(hwid);
    if (row == 0) {
        grid->SetRowCount(grid->RowCount() + 1);
        row = grid->RowCount() - 1;
        grid->SetCells(TypeColumn, row, QString::fromStdString(HWTYPKARTY(cardType)));
        grid->SetCells(IdColumn, row, FORMATID(hwid));
        grid->SetCells(NameColumn, row, holderName);
        grid->SetCells(HwidColumn, row, hwid);
        // Only the holder's name is the user's to edit.
        for (int column : {TypeColumn, IdColumn, HwidColumn}) {
            QTableWidgetItem *cell = grid->item(row - 1, column);
            cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
        }
    }
    grid->setCurrentCell(row - 1, TypeColumn);
}

int32_t TSeznamCipuForm::FINDHWID(const QString &hwid) const
{
    const StringGrid *grid = ui->SeznamSG;
    for (int32_t row = 1; row < grid->RowCount(); ++row) {
        if (grid->Cells(HwidColumn, row) == hwid)
            return row;
    }
    return 0;
}

QString TSeznamCipuForm::FORMATID(const QString &hwid) const
{
    int32_t mode = HardwareId;
    if (ZDesitkoveCislo1->isChecked())
        mode = FirstFourBytes;
    else if (ZDesitkoveCislo->isChecked())
        mode = LastFourBytes;
    else if (ZDveCisla->isChecked())
        mode = TwoNumbers;
    return FORMATHWID(mode, hwid);
}

void TSeznamCipuForm::REFORMATIDS()
{
    StringGrid *grid = ui->SeznamSG;
    for (int32_t row = 1; row < grid->RowCount(); ++row)
        grid->SetCells(IdColumn, row, FORMATID(grid->Cells(HwidColumn, row)));
}

void TSeznamCipuForm::ZHardwaroveIDClick(QObject *sender)
{
    auto *item = qobject_cast<QAction *>(sender);
    if (!item || !DisplayModes->actions().contains(item))
        return;
    item->setChecked(true);
    REFORMATIDS();
}

void TSeznamCipuForm::SmazatRadekBtnClick()
{
    StringGrid *grid = ui->SeznamSG;
    const int row = grid->currentRow() + 1;
    if (row > 0)
        grid->removeRow(row - 1);
}

void TSeznamCipuForm::SmazatVseBtnClick()
{
    ui->SeznamSG->SetRowCount(1);
}

// ---- Export --------------------------------------------------------------------------------------------

void TSeznamCipuForm::SaveBtnClick()
{
    if (!SaveDialog1->Execute(this))
        return;
    const StringGrid *grid = ui->SeznamSG;
    QByteArray data("\xEF\xBB\xBF");
    data += QStringLiteral("[Seznam karet]").toUtf8() + LineEnd;
    data += QStringLiteral("Typ;ID;Jméno majitele").toUtf8() + LineEnd;
    for (int row = 1; row < grid->RowCount(); ++row) {
        data += (exportField(grid->Cells(TypeColumn, row)) + QLatin1Char(';') +
                 exportField(grid->Cells(IdColumn, row)) + QLatin1Char(';') + exportField(grid->Cells(NameColumn, row)))
                    .toUtf8() +
                LineEnd;
    }
    try {
        // The list names people: the file is its owner's only.
        WriteFileReplacing(SaveDialog1->FileName, data, true);
    } catch (const EFileError &error) {
        platform::MessageDlg(QStringLiteral("Soubor nelze uložit: ") + QDir::toNativeSeparators(error.fileName()) +
                                 QLatin1Char('\n') + error.reason(),
                             platform::MsgDlgType::Error, platform::mbOK);
    }
}

// ---- The listing cycle ---------------------------------------------------------------------------------

void TSeznamCipuForm::PridavatBtnClick()
{
    // Also refused while the listing runs: a second start would arm the command again under it.
    const ReaderOperation operation = ReaderOperation::beginFor(this);
    ShowConnection();
    if (!operation)
        return;
    if (Starting || !ReaderConnected() || LINELOST())
        return;
    Starting = true;
    const auto started = qScopeGuard([this] { Starting = false; });
    // "Zastavit" (or closing) while the start waits for the reader stops it: nothing more is sent after
    // that wait, and a command already sent is cancelled.
    const uint32_t stops = StopCount;
    const auto stopped = [this, stops] { return StopCount != stops || LINELOST(); };

    TKardimoPN512Form *main = KardimoPN512Form;
    const int32_t address = UART_DEVID;
    const int32_t level = main->PRISTUP(address, main->ui->HesloEdit->text(), true);
    if (level == 0 || stopped())
        return;
    // The load below is enciphered exactly when this login granted enciphered transfers.
    main->UrovenPristupu = level;
    if (!main->LOADDEVICEDATA(uint32_t(address), 2, 0, main->ParametryCipu.data(),
                              int32_t(main->ParametryCipu.size())) ||
        stopped())
        return;
    TPOLE frame{};
    const PendingChipCommand::Armed armed =
        ChipCommand.arm(address, ReadNameCommand, chipoutcome::readChipButton(), &frame);
    if (stopped()) {
        // The reader may hold the command even when its acknowledgement was lost (the arm has cancelled
        // the tries it did not acknowledge).
        if (LINELOST())
            ChipCommand.forget();
        else if (armed)
            cancelPendingCommand();
        else if (armed.sends > 0)
            afterTheCancel(address, armed.tries, frame, false);
        return;
    }
    // Not acknowledged, the reader may have taken it all the same: the arm has cancelled it, for nobody
    // would wait for its answer.
    if (!armed)
        return;
    // The cycle goes on after the handler: its ticks are steps of it. Were it not kept (another window
    // keeps an operation), nothing would poll it: it is cancelled at once.
    const PendingChipCommand::Kept kept = ChipCommand.keep(&frame);
    if (!kept) {
        afterTheCancel(address, kept.ended, frame, false);
        return;
    }
    PrikazKod = ReadNameCommand;
    PocetCyklu = 0;
    Timer1->start();
}

void TSeznamCipuForm::Timer1Timer()
{
    const ReaderOperation step = ReaderOperation::stepOf(this);
    Timer1->stop();
    if (!step)
        return;
    listingTick();
    if (PrikazKod != ReadNameCommand) {
        // Stopped during the tick's wait ("Zastavit" only records it then): the cancel goes now.
        if (PrikazAdresa != 0 && !LINELOST())
            cancelPendingCommand();
        ReaderOperation::finish(this);
    }
}

void TSeznamCipuForm::listingTick()
{
    if (PrikazKod != ReadNameCommand)
        return;
    // The address this tick waits on; a cancel while it waits may clear PrikazAdresa.
    const int32_t address = PrikazAdresa;
    TPOLE frame{};
    const PendingChipCommand::Heard::Kind heard = ChipCommand.listen(frame);
    if (LINELOST()) {
        LineLost();
        return;
    }
    // An answer that came while "Zastavit" waited for this wait to end is still the command's outcome (the
    // code it names is not compared).
    if (heard != PendingChipCommand::Heard::Nothing) {
        // The command has run: a further run of a command sent more than once still owes its answer.
        ChipCommand.answerTaken();
        if (listAnsweredChip(address, frame))
            PocetCyklu = TicksAfterChip;
    }
    if (PrikazKod != ReadNameCommand)
        return;
    if (PocetCyklu >= ResendTicks) {
        const TShortCommandResult again = ChipCommand.armAgain();
        // Stopped while the command went out: the cancel after the tick takes it, with the earlier runs.
        if (PrikazKod != ReadNameCommand)
            return;
        if (again.acknowledged)
            PocetCyklu = 0;
    }
    ++PocetCyklu;
    Timer1->start();
}

bool TSeznamCipuForm::listAnsweredChip(int32_t address, const TPOLE &frame, bool loginErrors)
{
    const bool nameRead = frame[8] == 0;
    const QString name = nameRead ? nameInAnswer(frame) : QStringLiteral("?");
    int32_t type = 0;
    QString id;
    if (!ZISKEJIDCIPU(type, id, loginErrors))
        return false;
    if (!nameRead)
        // The signal after a name that could not be read.
        VYSLIBYTE(address, protocol::SignalCommand, protocol::NameFailedSignal);
    PRIDEJDOKARET(type, id, name);
    if (ui->SchrankaCB->isChecked())
        QGuiApplication::clipboard()->setText(id);
    ui->SeznamSG->viewport()->update();
    return true;
}

void TSeznamCipuForm::ZastavitBtnClick()
{
    // The cancel is a step of the listing (an operation of the list's own when it keeps none).
    const ReaderOperation operation = ReaderOperation::tickOf(this);
    ++StopCount;
    Timer1->stop();
    PrikazKod = 0;
    // Pressed inside the wait of the start or of a tick: that one cancels once its wait is over.
    if (!operation && ReaderOperation::inStep())
        return;
    if (operation)
        cancelPendingCommand();
    ReaderOperation::finish(this);
}

void TSeznamCipuForm::allowStopInput()
{
    ReaderOperation::allowInput(ui->ZastavitBtn);
    ReaderOperation::allowInput(ui->KonecBtn);
}

void TSeznamCipuForm::cancelPendingCommand(bool closing)
{
    if (PrikazAdresa == 0)
        return;
    const int32_t address = PrikazAdresa;
    TPOLE frame{};
    afterTheCancel(address, ChipCommand.cancel(&frame), frame, closing);
}

void TSeznamCipuForm::afterTheCancel(int32_t address, const PendingChipCommand::Ended &cancel, const TPOLE &frame,
                                     bool closing)
{
    // A chip put on just before the stop has been read: it joins the list as it would have a moment
    // earlier. A cancel the reader never took is tried again before the next request (the link notes it).
    if (cancel.answered)
        listAnsweredChip(address, frame, !closing);
    else if (!cancel.confirmed && !LINELOST())
        platform::MessageDlg(ChipCommand.stopped(cancel), platform::MsgDlgType::Warning, platform::mbOK);
}

void TSeznamCipuForm::LineLost()
{
    Timer1->stop();
    PrikazKod = 0;
    ChipCommand.forget();
    ShowConnection();
}

void TSeznamCipuForm::ShowConnection()
{
    ui->HardwareLabel->setVisible(!UARTCONFIGURED() || LINELOST());
}

void TSeznamCipuForm::showEvent(QShowEvent *event)
{
    ShowConnection();
    QDialog::showEvent(event);
}

void TSeznamCipuForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSeznamCipuForm::FormClose()
{
    // The cancel is a step of the listing (an operation of the list's own when it keeps none).
    const ReaderOperation operation = ReaderOperation::tickOf(this);
    ++StopCount;
    Timer1->stop();
    PrikazKod = 0;
    if (operation)
        cancelPendingCommand(true);
    ChipCommand.forget();
}

void TSeznamCipuForm::done(int result)
{
    // Closed while the main window talks to the reader (its port list probes a port): that goes on.
    // Closed inside the wait of the start or of a tick: that one ends at its next step without a box;
    // then what the reader may hold is cancelled and the list closes.
    if (ChipCommand.closeInsideItsWait(UART_DEVID, [this, result] { done(result); })) {
        ++StopCount;
        Timer1->stop();
        PrikazKod = 0;
        return;
    }
    FormClose();
    QDialog::done(result);
}

// ---- Opening the list from the main window -------------------------------------------------------------

void TKardimoPN512Form::SeznamCipuBtnClick()
{
    // The list's parameter block is this window's, which a running operation may be loading.
    if (!ReaderOperation::idle())
        return;
    if (!CONVERTCIP(ChipKindRead))
        return;
    // The list reads the holder's name, which lies four MIFARE blocks or one DESFire file behind the
    // record.
    constexpr int MifareItem = 0;
    if (ui->TypCipuCB->currentIndex() == MifareItem)
        ParametryCipu[0] = uint8_t(ParametryCipu[0] + 4);
    else
        ParametryCipu[8] = uint8_t(ParametryCipu[8] + 1);
    SeznamCipuForm->exec();
}
