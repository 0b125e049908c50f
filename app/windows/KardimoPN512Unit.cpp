// The main window's frame: its components, creation and closing.
#include "app/windows/KardimoPN512Unit.h"

#include "ui_KardimoPN512Unit.h"

#include "app/chiplist/SeznamCipuUnit.h"
#include "app/chips/ChipOutcome.h"
#include "app/reader/ReaderOperation.h"
#include "app/reader/Timings.h"
#include "app/windows/ProgressUnit.h"
#include "app/windows/VyberDnuUnit.h"
#include "app/windows/WindowPlacement.h"
#include "app/wizard/Zalvirek.h"

#include "link/hardware.h"
#include "platform/MessageDialogs.h"

#include "platform/FileDialogs.h"
#include "platform/RadioGroup.h"
#include "platform/StringGrid.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>

TKardimoPN512Form *KardimoPN512Form = nullptr;

namespace {

platform::FileDialog *makeDialog(QObject *owner, const char *name, platform::FileDialog::Kind kind,
                                 const QString &title, const QString &defaultExt, const QString &filter)
{
    auto *dialog = new platform::FileDialog(kind, owner);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->Title = title;
    dialog->DefaultExt = defaultExt;
    dialog->Filter = filter;
    dialog->OverwritePrompt = true;
    dialog->FileMustExist = true;
    return dialog;
}

QTimer *makeTimer(QObject *owner, const char *name, int interval)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    return timer;
}

} // namespace

TKardimoPN512Form::TKardimoPN512Form(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TKardimoPN512Form)
{
    ui->setupUi(this);
    move(386, 159);
    createComponents();
    connectHandlers();
    FormCreate();
}

TKardimoPN512Form::~TKardimoPN512Form()
{
    ReaderOperation::finish(this);
    delete ui;
}

void TKardimoPN512Form::createComponents()
{
    using Kind = platform::FileDialog::Kind;
    const QString configExt = QStringLiteral(".Kardimo");
    const QString configFilter = QStringLiteral("Soubory čtečky|*.Kardimo");
    OpenDialog1 = makeDialog(this, "OpenDialog1", Kind::Open, QString(), configExt, configFilter);
    SaveDialog1 = makeDialog(this, "SaveDialog1", Kind::Save, QString(), configExt, configFilter);
    const QString tableExt = QStringLiteral(".CodeTable");
    const QString tableFilter = QStringLiteral("Šifrovací tabulka|*.CodeTable");
    OpenDialog2 =
        makeDialog(this, "OpenDialog2", Kind::Open, QStringLiteral("Načíst šifrovací tabulku"), tableExt, tableFilter);
    SaveDialog2 =
        makeDialog(this, "SaveDialog2", Kind::Save, QStringLiteral("Uložit šifrovací tabulku"), tableExt, tableFilter);
    const QString namesExt = QStringLiteral(".txt");
    const QString namesFilter = QStringLiteral("Textový soubor|*.txt");
    OpenDialog3 =
        makeDialog(this, "OpenDialog3", Kind::Open, QStringLiteral("Načíst jména povolení"), namesExt, namesFilter);
    SaveDialog3 =
        makeDialog(this, "SaveDialog3", Kind::Save, QStringLiteral("Uložit jména povolení"), namesExt, namesFilter);

    Timer1 = makeTimer(this, "Timer1", timings::ChipPollMs);
    Timer2 = makeTimer(this, "Timer2", timings::ChipPollMs);
    DeviceListTimer = makeTimer(this, "DeviceListTimer", timings::DeviceListMs);
    DeviceListTimer->start();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ZrusitVechnaPovoleniMI = PopupMenu1->addAction(QStringLiteral("Zrušit vše"));
    ZrusitVechnaPovoleniMI->setObjectName(QStringLiteral("ZrusitVechnaPovoleniMI"));
    PovolitVsechnaPovoleniMI = PopupMenu1->addAction(QStringLiteral("Povolit vše"));
    PovolitVsechnaPovoleniMI->setObjectName(QStringLiteral("PovolitVsechnaPovoleniMI"));
    for (StringGrid *grid : {ui->PovoleniSG, ui->MaskaSG}) {
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &at) {
            PopupComponent = grid;
            PopupMenu1->popup(grid->viewport()->mapToGlobal(at));
        });
    }
}

void TKardimoPN512Form::connectHandlers()
{
    connectChipHandlers();
    connectSimpleChipHandlers();
    connect(ui->ServisBtn, &QPushButton::clicked, this, &TKardimoPN512Form::ServisBtnClick);
    // The port list may close the port or open another one: never inside an operation (the next tick
    // looks again).
    connect(DeviceListTimer, &QTimer::timeout, this, [this] {
        const ReaderOperation operation = ReaderOperation::begin();
        if (operation)
            DeviceListTimerTimer();
    });
    attachDeviceSelectChange();
    connect(ui->RefreshUARTBtn, &QPushButton::clicked, this, &TKardimoPN512Form::RefreshUARTBtnClick);
    connect(ui->ExistButton, &QPushButton::clicked, this, &TKardimoPN512Form::ExistButtonClick);
    connect(ui->PristupBtn, &QPushButton::clicked, this, &TKardimoPN512Form::PristupBtnClick);

    connect(ui->CardKeyType, &RadioGroup::clicked, this, &TKardimoPN512Form::CardKeyTypeClick);
    connect(ui->PevnaCastType, &RadioGroup::clicked, this, &TKardimoPN512Form::PevnaCastTypeClick);
    connect(ui->PevnaCipGroup, &RadioGroup::clicked, this, &TKardimoPN512Form::PevnaCipGroupClick);
    connect(ui->CipKlicGroup, &RadioGroup::clicked, this, &TKardimoPN512Form::CipKlicGroupClick);
    connect(ui->AppKlicGroup, &RadioGroup::clicked, this, &TKardimoPN512Form::AppKlicGroupClick);
    connect(ui->NovyKlicGroup, &RadioGroup::clicked, this, &TKardimoPN512Form::NovyKlicGroupClick);
    connect(ui->CardKeyMemo, &QPlainTextEdit::textChanged, this, &TKardimoPN512Form::CardKeyMemoChange);
    connect(ui->PevnaCastMemo, &QPlainTextEdit::textChanged, this, &TKardimoPN512Form::PevnaCastMemoChange);
    connect(ui->PevnaCipMemo, &QPlainTextEdit::textChanged, this, &TKardimoPN512Form::PevnaCipMemoChange);
    connect(ui->CipKlicMemo, &QPlainTextEdit::textChanged, this, &TKardimoPN512Form::CipKlicMemoChange);
    connect(ui->AppKlicMemo, &QPlainTextEdit::textChanged, this, &TKardimoPN512Form::AppKlicMemoChange);
    connect(ui->NovyKlicMemo, &QPlainTextEdit::textChanged, this, &TKardimoPN512Form::NovyKlicMemoChange);
    // The chip keys' colours depend on the chip type: judged again when it changes.
    connect(ui->TypCipuCB, &QComboBox::currentIndexChanged, this, [this] {
        CipKlicMemoChange();
        AppKlicMemoChange();
        NovyKlicMemoChange();
    });
    connect(ui->JmenoUzivateleEdit, &QLineEdit::textChanged, this, &TKardimoPN512Form::JmenoUzivateleEditChange);
    connect(ui->MaskaSG, &StringGrid::EditingDone, this, &TKardimoPN512Form::MaskaSGEditingDone);
    connect(ui->PovoleniSG, &StringGrid::EditingDone, this, &TKardimoPN512Form::PovoleniSGEditingDone);
    connect(ui->JednoduchyCipCB, &QCheckBox::toggled, this, &TKardimoPN512Form::JednoduchyCipCBChange);

    connect(ui->ZmenitButton, &QPushButton::clicked, this, &TKardimoPN512Form::ZmenitButtonClick);
    connect(ui->ReadButton, &QPushButton::clicked, this, &TKardimoPN512Form::ReadButtonClick);
    connect(ui->WriteButton, &QPushButton::clicked, this, &TKardimoPN512Form::WriteButtonClick);
    connectFileHandlers();
}

void TKardimoPN512Form::FormCreate()
{
    // Both grids are numbered by the row count of the permission grid; every mask row starts allowed.
    for (int r = 1; r < ui->PovoleniSG->RowCount(); ++r) {
        ui->PovoleniSG->SetCells(0, r, QString::number(r));
        ui->MaskaSG->SetCells(0, r, QString::number(r));
        ui->MaskaSG->SetCells(1, r, QString::fromLatin1(StringGrid::CheckedValue));
    }

    ui->PevnaCipMemo->setPlainText(QString());
    ui->OdHodEdit->setText(QStringLiteral("0"));
    ui->OdMinEdit->setText(QStringLiteral("0"));
    ui->DoHodEdit->setText(QStringLiteral("23"));
    ui->DoMinEdit->setText(QStringLiteral("59"));
    ui->JmenoUzivateleEdit->setText(QString());
    ui->CipKlicMemo->setPlainText(QString());
    ui->AppKlicMemo->setPlainText(QString());
    ui->NovyKlicMemo->setPlainText(QString());
    ui->RozsahOdEdit->setText(QStringLiteral("0"));
    ui->RozsahDoEdit->setText(QStringLiteral("65535"));
    ui->PovoleneDnyEdit->setText(QStringLiteral("1234567"));
    ui->CipAddressEdit->setText(QStringLiteral("0"));
    ui->CisloAplikaceEdit->setText(QStringLiteral("1"));
    ui->FileCipEdit->setText(QStringLiteral("1"));
    ui->KeyCipEdit->setText(QStringLiteral("0"));
    ui->PocetKlicuCipEdit->setText(QStringLiteral("1"));
    ui->MeneneCisloKliceEdit->setText(QStringLiteral("0"));

#ifdef _WIN32
    // The Windows widgetset draws a caption-less radio group's frame lower: move such groups up and
    // make them taller so their items sit as designed.
    for (RadioGroup *group : findChildren<RadioGroup *>()) {
        if (group->title().isEmpty()) {
            group->move(group->x(), group->y() - 10);
            group->resize(group->width(), group->height() + 10);
        }
    }
#endif
}

void TKardimoPN512Form::FormClose()
{
    if (FTASSIGNED())
        CLOSEFTDI();
}

void TKardimoPN512Form::ServisBtnClick()
{}

void TKardimoPN512Form::closeEvent(QCloseEvent *event)
{
    // Nobody will wait for a chip command once the window is gone: the reader must not keep it armed.
    // The cancel's time budget keeps closing short whatever the reader does; when the reader does not
    // confirm it, the user is told so before the window goes, as Stop does.
    // The command said is the window's own, or the one still armed by another window or by a start that
    // the close ended before its acknowledgement came.
    int32_t code = 0;
    QString checkButton;
    bool cancelled = true;
    {
        // The cancels' waits serve the windows: inside an operation, so that nothing else begins meanwhile
        // (and the link sends only inside one).
        const ReaderOperation operation = ReaderOperation::beginLast();
        if (!operation) {
            // Closed from inside an operation's wait (or while a close asked inside one waits for its
            // handler to unwind): the operation ends at its next step, without a box. Then whatever the
            // reader may hold is cancelled, and the window closes.
            event->ignore();
            PendingChipCommand::closeOnceUnwound([this] { close(); });
            return;
        }
        code = PrikazKod != 0 ? PrikazKod : armedChipCommandCode();
        checkButton = Timer2->isActive() ? chipoutcome::verifyChipButton() : chipoutcome::readChipButton();
        if (PrikazKod != 0)
            cancelled = ChipCommand.stopWaiting().confirmed;
        if (cancelled)
            cancelled = cancelBeforeClosing();
    }
    if (!cancelled)
        platform::MessageDlg(chipoutcome::stopped(code, false, checkButton), platform::MsgDlgType::Warning,
                             platform::mbOK);
    Timer1->stop();
    Timer2->stop();
    ProgressForm->hide();
    FormClose();
    event->accept();
    emit Closed();
}

bool TKardimoPN512Form::cancelBeforeClosing()
{
    // The port closes with the window: a chip command that another window armed (the chip list's
    // listing), or one that nothing remembers (an operation ended while its acknowledgement was awaited),
    // is cancelled first, within the cancel's time budget.
    if (!FTASSIGNED() || LINELOST() || !chipCommandMayBeArmed())
        return true;
    return disarmChipCommand().confirmed;
}

void ConnectLinkToWindows()
{
    ProcessMessagesHook = [] { QCoreApplication::processEvents(); };
    MessageBoxHook = [](TLinkMessageType type, const std::string &text) {
        const QString message = QString::fromStdString(text);
        if (type == TLinkMessageType::Error)
            platform::MessageDlg(message, platform::MsgDlgType::Error, platform::mbAbort);
        else
            platform::MessageDlg(message, platform::MsgDlgType::Information, platform::mbOK);
    };
    FlashProgress = ProgressForm;
    // Every request goes out inside an operation, whichever window makes it.
    MayTalkHook = &ReaderOperation::mayTalk;
    // While a handler talks to the reader, the user's input waits for its step to end; only the controls that
    // stop it take it at once.
    for (QWidget *window :
         std::initializer_list<QWidget *>{KardimoPN512Form, PruvodceVytvorenimKartyForm, SeznamCipuForm, VyberDnuForm})
        ReaderOperation::guardInput(window);
    if (SeznamCipuForm)
        SeznamCipuForm->allowStopInput();
    // A port that hangs up is shown as no reader, on the main window and in the chip list, until the port
    // is opened again ("Obnovit" or another port).
    LineLostHook = [] {
        if (KardimoPN512Form)
            KardimoPN512Form->ui->InfoLabel->setText(QStringLiteral("Hardware: nepřipojen"));
        if (SeznamCipuForm)
            SeznamCipuForm->LineLost();
    };
}

void CreateWindows()
{
    KardimoPN512Form = new TKardimoPN512Form;
    ProgressForm = new TProgressForm;
    PruvodceVytvorenimKartyForm = new TPruvodceVytvorenimKartyForm;
    VyberDnuForm = new TVyberDnuForm;
    SeznamCipuForm = new TSeznamCipuForm;
    for (QWidget *window : std::initializer_list<QWidget *>{KardimoPN512Form, ProgressForm, PruvodceVytvorenimKartyForm,
                                                            VyberDnuForm, SeznamCipuForm})
        placement::keepWithinScreen(window);
    ConnectLinkToWindows();
}

void DeleteWindows()
{
    FlashProgress = nullptr;
    delete SeznamCipuForm;
    delete VyberDnuForm;
    delete PruvodceVytvorenimKartyForm;
    delete ProgressForm;
    delete KardimoPN512Form;
    SeznamCipuForm = nullptr;
    VyberDnuForm = nullptr;
    PruvodceVytvorenimKartyForm = nullptr;
    ProgressForm = nullptr;
    KardimoPN512Form = nullptr;
}
