// The card wizard's window: its pages, the way forward with each page's checks and the way back, its
// small handlers, and the hand-over of the chip page's values from and to the main window.
#include "app/wizard/Zalvirek.h"
#include "app/reader/ReaderOperation.h"
#include "app/reader/Timings.h"

#include "ui_KardimoPN512Unit.h"
#include "ui_Zalvirek.h"

#include "app/chips/ChipKeys.h"
#include "app/configuration/FieldReaders.h"
#include "app/windows/HelpUnit.h"
#include "app/windows/VyberDnuUnit.h"

#include "link/hardware.h"
#include "platform/ComboBoxes.h"
#include "platform/MessageDialogs.h"
#include "platform/RadioGroup.h"
#include "platform/StringGrid.h"

#include <QTimer>

// Pruvodce2BtnClick dereferences this pointer without a check, so it must be set before the main
// window's wizard button can be pressed.
TPruvodceVytvorenimKartyForm *PruvodceVytvorenimKartyForm = nullptr;

namespace {

// The size of every key buffer handed to GETMEMOHT, and also the longest key DESFire takes;
// chipKeyLimit returns it for DESFire.
constexpr int KeySize = 24;
// The longest key a MIFARE chip is opened with; chipKeyLimit returns it for MIFARE.
constexpr int MifareKeyLimit = 6;
// A MIFARE chip's new application key: key A alone, or key A and then key B of the sector trailer.
constexpr int MifareKeyABytes = 6;
constexpr int MifareKeysABBytes = 12;
// The Text item of a key's Text/Hex group; emptyTextKey tests for it and the empty-chip buttons
// set it.
constexpr int TextMode = 0;
constexpr int DetectionIntervalMs = timings::ChipTypeDetectionMs;
// The modal result of the Abort-kind button.
constexpr int AbortResult = 3;

// A key memo with its Text/Hex group copied onto another: the memo emptied, the group's item, the text.
void copyKeyMemo(const QPlainTextEdit *fromMemo, const RadioGroup *fromGroup, QPlainTextEdit *toMemo,
                 RadioGroup *toGroup)
{
    toMemo->clear();
    toGroup->setItemIndex(fromGroup->itemIndex());
    toMemo->setPlainText(fromMemo->toPlainText());
}

void copyPermissions(const StringGrid *from, StringGrid *to)
{
    // Row 0 is left as it is, and only the first two columns are copied. The target must have at
    // least as many rows as the source, which Pruvodce2BtnClick checks before calling.
    for (int r = 1; r < from->RowCount(); ++r) {
        to->SetCells(0, r, from->Cells(0, r));
        to->SetCells(1, r, from->Cells(1, r));
    }
}

bool emptyTextKey(const QPlainTextEdit *memo, const RadioGroup *group)
{
    // Only an empty memo in Text mode counts; an empty memo in Hex mode does not.
    return group->itemIndex() == TextMode && memo->toPlainText().isEmpty();
}

// An empty memo leaves the key to the page's rule (the transport key, or zeros).
bool mifareNewKeyLength(int32_t bytes)
{
    // For example, 12 bytes passes as keys A and B, while 8 fails; 0 passes because the memo is
    // empty.
    return bytes == 0 || bytes == MifareKeyABytes || bytes == MifareKeysABBytes;
}

} // namespace

// Cuts the name to at most limit bytes of UTF-8 without splitting a character, and stops at the
// first character that does not fit. For example, "Žák" with limit 3 keeps only the two bytes of
// "Ž", because "á" would bring the total to 4; a limit below the first character's size gives an
// empty array.
QByteArray holderNameBytes(const QString &name, int limit)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < name.size();) {
        // A surrogate pair is one character.
        const qsizetype length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QByteArray character = name.mid(i, length).toUtf8();
        if (bytes.size() + character.size() > limit)
            break;
        bytes += character;
        i += length;
    }
    return bytes;
}

TPruvodceVytvorenimKartyForm::TPruvodceVytvorenimKartyForm(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TPruvodceVytvorenimKartyForm)
{
    ui->setupUi(this);
    // Timer1 runs only while NevimTypRB is checked, and it ticks at the chip type detection
    // interval; ZrustiBtnClick and clearing that button both stop it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(DetectionIntervalMs);

    connect(ui->DalsiBtn, &QPushButton::clicked, this, &TPruvodceVytvorenimKartyForm::DalsiBtnClick);
    connect(ui->ZpetBtn, &QPushButton::clicked, this, &TPruvodceVytvorenimKartyForm::ZpetBtnClick);
    // The timer is stopped before the dialog ends with AbortResult, so detection does not keep
    // ticking while the wizard is closed.
    connect(ui->ZrustiBtn, &QPushButton::clicked, this, [this] {
        ZrustiBtnClick();
        done(AbortResult);
    });
    connect(ui->HelpBtn, &QPushButton::clicked, this, &TPruvodceVytvorenimKartyForm::HelpBtnClick);
    // enableDalsiBtn runs on every page change, including those made by showPage.
    // PageControl1Change runs only when the user picks a tab, because showPage raises settingPage
    // around its own change.
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this] {
        enableDalsiBtn();
        if (!settingPage)
            PageControl1Change();
    });

    // toggled fires for the button that goes off as well as the one that comes on, so a switch
    // runs the handler twice; it recomputes from the current state each time.
    connect(ui->TypMifareRB, &QRadioButton::toggled, this, &TPruvodceVytvorenimKartyForm::TypDesfireRBChange);
    connect(ui->TypDesfireRB, &QRadioButton::toggled, this, &TPruvodceVytvorenimKartyForm::TypDesfireRBChange);
    connect(ui->NevimTypRB, &QRadioButton::toggled, this, &TPruvodceVytvorenimKartyForm::NevimTypRBChange);

    connect(ui->CipKlicGroup, &RadioGroup::clicked, this, &TPruvodceVytvorenimKartyForm::CipKlicGroupClick);
    connect(ui->AppKlicGroup, &RadioGroup::clicked, this, &TPruvodceVytvorenimKartyForm::AppKlicGroupClick);
    connect(ui->PevnaCipGroup, &RadioGroup::clicked, this, &TPruvodceVytvorenimKartyForm::PevnaCipGroupClick);
    connect(ui->NovyKlicGroup, &RadioGroup::clicked, this, [this] { NovyKlicGroupClick(ui->NovyKlicGroup); });
    connect(ui->NovyKlicKartyGroup, &RadioGroup::clicked, this, [this] { NovyKlicGroupClick(ui->NovyKlicKartyGroup); });
    connect(ui->CipKlicMemo, &QPlainTextEdit::textChanged, this, &TPruvodceVytvorenimKartyForm::CipKlicMemoChange);
    connect(ui->AppKlicMemo, &QPlainTextEdit::textChanged, this, &TPruvodceVytvorenimKartyForm::AppKlicMemoChange);
    connect(ui->NovyKlicMemo, &QPlainTextEdit::textChanged, this, &TPruvodceVytvorenimKartyForm::NovyKlicMemoChange);
    connect(ui->PevnaCipMemo, &QPlainTextEdit::textChanged, this, &TPruvodceVytvorenimKartyForm::PevnaCipMemoChange);
    connect(ui->NovyKlicKartyMemo, &QPlainTextEdit::textChanged, this,
            &TPruvodceVytvorenimKartyForm::NovyKlicKartyMemoChange);

    connect(ui->MamPrazdnyCipBtn, &QPushButton::clicked, this, &TPruvodceVytvorenimKartyForm::MamPrazdnyCipBtnClick);
    connect(ui->MamPrazdnyCipBtn1, &QPushButton::clicked, this, &TPruvodceVytvorenimKartyForm::MamPrazdnyCipBtn1Click);
    connect(ui->StejneJakoVeCtecceBtn, &QPushButton::clicked, this,
            &TPruvodceVytvorenimKartyForm::StejneJakoVeCtecceBtnClick);
    connect(ui->StejneJakoVeCtecceBtn1, &QPushButton::clicked, this,
            &TPruvodceVytvorenimKartyForm::StejneJakoVeCtecceBtn1Click);
    connect(ui->NastavOtevDnyBtn, &QPushButton::clicked, this, &TPruvodceVytvorenimKartyForm::NastavOtevDnyBtnClick);

    connect(Timer1, &QTimer::timeout, this, &TPruvodceVytvorenimKartyForm::Timer1Timer);
    connect(ui->VytvoritZaznamBtn, &QPushButton::clicked, this, &TPruvodceVytvorenimKartyForm::VytvoritZaznamBtnClick);
    connect(ui->ZmenitKlicKartyBtn, &QPushButton::clicked, this,
            &TPruvodceVytvorenimKartyForm::ZmenitKlicKartyBtnClick);
}

TPruvodceVytvorenimKartyForm::~TPruvodceVytvorenimKartyForm()
{
    // Called while ui and the window's controls still exist, before they are deleted.
    ReaderOperation::finish(this);
    delete ui;
}

// ---- Field helpers ------------------------------------------------------------------------------------

bool TPruvodceVytvorenimKartyForm::GETMEMOHT(QPlainTextEdit *memo, RadioGroup *group, const QString &name,
                                             uint8_t *destination, bool lengthFirst, int32_t Size, int32_t limit)
{
    // On failure the memo gets the focus, so the user lands on the field to correct; the result
    // decides whether DalsiBtnClick moves on.
    if (fields::readMemoKey(memo, group, name, destination, lengthFirst, Size, limit))
        return true;
    memo->setFocus();
    return false;
}

void TPruvodceVytvorenimKartyForm::CHANGEHT(QPlainTextEdit *memo, RadioGroup *group)
{
    fields::convertMemo(memo, group);
}

bool TPruvodceVytvorenimKartyForm::TEDIT2INTEGER(QLineEdit *edit, int32_t Min, int32_t Max, const QString &name,
                                                 int32_t &V)
{
    // On failure the edit gets the focus. Because DalsiBtnClick chains these checks with ||, the
    // first bad field stops the rest and keeps the focus.
    if (fields::readInteger(edit, Min, Max, name, V))
        return true;
    edit->setFocus();
    return false;
}

// ---- Navigation ---------------------------------------------------------------------------------------

void TPruvodceVytvorenimKartyForm::showFirstPage()
{
    showPage(ui->TypCipuSheet);
}

void TPruvodceVytvorenimKartyForm::showPage(QWidget *page)
{
    // setCurrentWidget emits currentChanged before it returns, so the flag is still set while the
    // handler runs, and PageControl1Change is skipped for moves made in code.
    settingPage = true;
    ui->PageControl1->setCurrentWidget(page);
    settingPage = false;
}

bool TPruvodceVytvorenimKartyForm::isMifare() const
{
    return ui->TypMifareRB->isChecked();
}

bool TPruvodceVytvorenimKartyForm::isDesfire() const
{
    return ui->TypDesfireRB->isChecked();
}

void TPruvodceVytvorenimKartyForm::DalsiBtnClick()
{
    // Each page checks its fields into the wizard's members and moves on only if they pass; a
    // failed check returns and the wizard stays on the page. On the way forward, MIFARE passes
    // over the card key page and the new card key page.
    QWidget *page = ui->PageControl1->currentWidget();
    // A key the chip is opened with that is longer than the chip type takes (six bytes for MIFARE) stops
    // the way forward.
    const int32_t chipKeyBytes = chipKeyLimit() ? chipKeyLimit() : KeySize;
    // With no chip type chosen, chipKeyLimit is 0 and the key length falls back to KeySize; the
    // first page then moves nowhere.
    if (page == ui->TypCipuSheet) {
        if (isMifare())
            showPage(ui->KlicAplikaceSheet);
        else if (isDesfire())
            showPage(ui->KlicCipuSheet);
    } else if (page == ui->KlicCipuSheet) {
        if (GETMEMOHT(ui->CipKlicMemo, ui->CipKlicGroup, QStringLiteral("Přístupový klíč ke kartě"), KlicKarty.data(),
                      false, KeySize, chipKeyBytes))
            showPage(ui->KlicAplikaceSheet);
    } else if (page == ui->KlicAplikaceSheet) {
        if (!GETMEMOHT(ui->AppKlicMemo, ui->AppKlicGroup, QStringLiteral("Přístupový klíč k aplikaci"),
                       KlicAplikace.data(), false, KeySize, chipKeyBytes))
            return;
        // The memo's emptiness decides this, not what GETMEMOHT wrote: KlicAplikace is overwritten
        // afterwards by mifareTransportKey.
        if (isMifare() && emptyTextKey(ui->AppKlicMemo, ui->AppKlicGroup))
            mifareTransportKey(KlicAplikace);
        // As on the chip page: the reader's configuration and the chip page know no application 0.
        if (!TEDIT2INTEGER(ui->CisloAplikaceEdit, 1, 16777215, QStringLiteral("Číslo aplikace"), CisloAplikace))
            return;
        showPage(ui->NovyKlicAppSheet);
    } else if (page == ui->NovyKlicAppSheet) {
        if (isMifare()) {
            // The MIFARE length is checked before GETMEMOHT reads the key, so any length other
            // than 0, 6 or 12 bytes is refused with its own message. A memo whose length cannot be
            // read is left to GETMEMOHT to report.
            const std::optional<int32_t> bytes = fields::memoKeyBytes(ui->NovyKlicMemo, ui->NovyKlicGroup);
            if (bytes && !mifareNewKeyLength(*bytes)) {
                // A refused key leaves none of its bytes in NovyKlicAplikace.
                NovyKlicAplikace.fill(0);
                platform::MessageDlg(QStringLiteral("Chyba - Nový klíč k aplikaci (délka 6 nebo 12 bajtů)"),
                                     platform::MsgDlgType::Error, platform::mbOK);
                ui->NovyKlicMemo->setFocus();
                return;
            }
        }
        if (!GETMEMOHT(ui->NovyKlicMemo, ui->NovyKlicGroup, QStringLiteral("Nový klíč k aplikaci"),
                       NovyKlicAplikace.data(), false, KeySize))
            return;
        if (isMifare() && emptyTextKey(ui->NovyKlicMemo, ui->NovyKlicGroup))
            mifareTransportKey(NovyKlicAplikace);
        showPage(ui->PevnaCastSheet);
    } else if (page == ui->PevnaCastSheet) {
        if (GETMEMOHT(ui->PevnaCipMemo, ui->PevnaCipGroup, QStringLiteral("Pevná část"), PevnaCastCipu.data(), false,
                      KeySize))
            showPage(ui->OmezeniSheet);
    } else if (page == ui->OmezeniSheet) {
        // The hours take 0 to 24, so 24 can be entered. The minutes take 0 to 59, and the range
        // fields take 0 to 65535.
        if (!TEDIT2INTEGER(ui->OdHodEdit, 0, 24, QStringLiteral("Časové omezení vstupu od (hodin)"), OdHod) ||
            !TEDIT2INTEGER(ui->OdMinEdit, 0, 59, QStringLiteral("Časové omezení vstupu od (minut)"), OdMin) ||
            !TEDIT2INTEGER(ui->DoHodEdit, 0, 24, QStringLiteral("Časové omezení vstupu do (hodin)"), DoHod) ||
            !TEDIT2INTEGER(ui->DoMinEdit, 0, 59, QStringLiteral("Časové omezení vstupu do (minut)"), DoMin) ||
            !TEDIT2INTEGER(ui->RozsahOdEdit, 0, 65535, QStringLiteral("Rozsah od"), RozsahOd) ||
            !TEDIT2INTEGER(ui->RozsahDoEdit, 0, 65535, QStringLiteral("Rozsah do"), RozsahDo))
            return;
        // The days text is never refused: characters other than 1 to 7 are ignored, so "1,2 a 9"
        // gives Monday and Tuesday, mask 3.
        PovoleneDny = TVyberDnuForm::daysMask(ui->PovoleneDnyEdit->text());
        showPage(ui->PovoleniSheet);
    } else if (page == ui->PovoleniSheet) {
        if (isMifare())
            showPage(ui->JmenoSheet);
        else if (isDesfire())
            showPage(ui->NovyKlicKartySheet);
    } else if (page == ui->NovyKlicKartySheet) {
        if (GETMEMOHT(ui->NovyKlicKartyMemo, ui->NovyKlicKartyGroup, QStringLiteral("Nový klíč k čipu"),
                      NovyKlicKarty.data(), false, KeySize))
            showPage(ui->JmenoSheet);
    } else if (page == ui->JmenoSheet) {
        // DosazenKonec records that the last page was reached; Pruvodce2BtnClick copies the values
        // back to the main window only when it is set.
        showPage(ui->VytvoreniSheet);
        DosazenKonec = true;
    }
}

// Each page goes back to the page before it on its chip type's way. The type page has no way back,
// and with no type chosen the new key page stays where it is.
void TPruvodceVytvorenimKartyForm::ZpetBtnClick()
{
    QWidget *page = ui->PageControl1->currentWidget();
    if (page == ui->VytvoreniSheet) {
        showPage(ui->JmenoSheet);
    } else if (page == ui->JmenoSheet) {
        if (isMifare())
            showPage(ui->PovoleniSheet);
        else if (isDesfire())
            showPage(ui->NovyKlicKartySheet);
    } else if (page == ui->NovyKlicKartySheet) {
        showPage(ui->PovoleniSheet);
    } else if (page == ui->PovoleniSheet) {
        showPage(ui->OmezeniSheet);
    } else if (page == ui->OmezeniSheet) {
        showPage(ui->PevnaCastSheet);
    } else if (page == ui->PevnaCastSheet) {
        showPage(ui->NovyKlicAppSheet);
    } else if (page == ui->NovyKlicAppSheet) {
        // MIFARE goes back through the card key's page, which its way forward passes over.
        if (isMifare())
            showPage(ui->KlicCipuSheet);
        else if (isDesfire())
            showPage(ui->KlicAplikaceSheet);
    } else if (page == ui->KlicAplikaceSheet) {
        showPage(ui->KlicCipuSheet);
    } else if (page == ui->KlicCipuSheet) {
        showPage(ui->TypCipuSheet);
    }
}

void TPruvodceVytvorenimKartyForm::ZrustiBtnClick()
{
    Timer1->stop();
}

void TPruvodceVytvorenimKartyForm::HelpBtnClick()
{
    // The help page is named after the current tab's caption, so a tab captioned X opens
    // KardimoPN512/Pruvodce/X.html.
    HELPSHOW(this, QStringLiteral("KardimoPN512/Pruvodce/") +
                       ui->PageControl1->tabText(ui->PageControl1->currentIndex()) + QStringLiteral(".html"));
}

void TPruvodceVytvorenimKartyForm::PageControl1Change()
{
    // A move by tab hides both done labels, so a notice from an earlier step does not stay on
    // another page. Picking the last tab by hand also counts as reaching the end.
    ui->ZaznamVytvorenLabel->hide();
    ui->KlicZmenenLabel->hide();
    if (ui->PageControl1->currentWidget() == ui->VytvoreniSheet)
        DosazenKonec = true;
}

// ---- Small handlers -----------------------------------------------------------------------------------

void TPruvodceVytvorenimKartyForm::TypDesfireRBChange()
{
    enableDalsiBtn();
    judgeChipKeys();
}

void TPruvodceVytvorenimKartyForm::enableDalsiBtn()
{
    // While NevimTypRB is checked neither type is chosen, so the way forward stays closed; it also
    // closes on the last page.
    ui->DalsiBtn->setEnabled((isMifare() || isDesfire()) && ui->PageControl1->currentWidget() != ui->VytvoreniSheet);
}

void TPruvodceVytvorenimKartyForm::judgeChipKeys()
{
    // The memo checks run again because their limit depends on the chip type: a 7-byte key fits
    // DESFire's 24 but not MIFARE's 6.
    CipKlicMemoChange();
    AppKlicMemoChange();
    NovyKlicMemoChange();
}

void TPruvodceVytvorenimKartyForm::NevimTypRBChange()
{
    if (ui->NevimTypRB->isChecked())
        Timer1->start();
    else
        Timer1->stop();
}

void TPruvodceVytvorenimKartyForm::CipKlicGroupClick()
{
    CHANGEHT(ui->CipKlicMemo, ui->CipKlicGroup);
}

void TPruvodceVytvorenimKartyForm::AppKlicGroupClick()
{
    CHANGEHT(ui->AppKlicMemo, ui->AppKlicGroup);
}

void TPruvodceVytvorenimKartyForm::PevnaCipGroupClick()
{
    CHANGEHT(ui->PevnaCipMemo, ui->PevnaCipGroup);
}

void TPruvodceVytvorenimKartyForm::NovyKlicGroupClick(RadioGroup *group)
{
    // Both new key groups share this handler. NovyKlicKartyGroup converts its own memo, and any
    // other group converts NovyKlicMemo.
    CHANGEHT(group == ui->NovyKlicKartyGroup ? ui->NovyKlicKartyMemo : ui->NovyKlicMemo, group);
}

int32_t TPruvodceVytvorenimKartyForm::chipKeyLimit() const
{
    // Returns 6 for MIFARE, 24 for DESFire and 0 with no type; callers take 0 as "no limit to
    // check against".
    if (isMifare())
        return MifareKeyLimit;
    return isDesfire() ? KeySize : 0;
}

void TPruvodceVytvorenimKartyForm::CipKlicMemoChange()
{
    // With no chip type chosen, the memo is not checked at all.
    if (const int32_t limit = chipKeyLimit())
        KardimoPN512Form->CHCEKCODE(ui->CipKlicMemo, ui->CipKlicGroup, limit);
}

void TPruvodceVytvorenimKartyForm::AppKlicMemoChange()
{
    if (const int32_t limit = chipKeyLimit())
        KardimoPN512Form->CHCEKCODE(ui->AppKlicMemo, ui->AppKlicGroup, limit);
}

void TPruvodceVytvorenimKartyForm::NovyKlicMemoChange()
{
    // For MIFARE the memo is judged by the 0, 6 or 12-byte rule rather than by CHCEKCODE's limit,
    // and a memo whose length cannot be read is marked with false.
    if (isMifare()) {
        const std::optional<int32_t> bytes = fields::memoKeyBytes(ui->NovyKlicMemo, ui->NovyKlicGroup);
        fields::markMemo(ui->NovyKlicMemo, bytes && mifareNewKeyLength(*bytes));
    } else if (isDesfire()) {
        KardimoPN512Form->CHCEKCODE(ui->NovyKlicMemo, ui->NovyKlicGroup, KeySize);
    }
}

void TPruvodceVytvorenimKartyForm::PevnaCipMemoChange()
{
    KardimoPN512Form->CHCEKCODE(ui->PevnaCipMemo, ui->PevnaCipGroup, KeySize);
}

void TPruvodceVytvorenimKartyForm::NovyKlicKartyMemoChange()
{
    KardimoPN512Form->CHCEKCODE(ui->NovyKlicKartyMemo, ui->NovyKlicKartyGroup, KeySize);
}

void TPruvodceVytvorenimKartyForm::MamPrazdnyCipBtnClick()
{
    ui->CipKlicMemo->clear();
    ui->CipKlicGroup->setItemIndex(TextMode);
    ui->AuthenticationSchemeCipCB->setCurrentIndex(0);
    ui->AuthenticationKeyCipCB->setCurrentIndex(0);
}

void TPruvodceVytvorenimKartyForm::MamPrazdnyCipBtn1Click()
{
    // An empty Text-mode memo is what DalsiBtnClick replaces with mifareTransportKey's key for
    // MIFARE.
    ui->AppKlicMemo->clear();
    ui->AppKlicGroup->setItemIndex(TextMode);
}

void TPruvodceVytvorenimKartyForm::StejneJakoVeCtecceBtnClick()
{
    // The main window's card key fields are copied into the wizard's new application key.
    const Ui::TKardimoPN512Form *main = KardimoPN512Form->ui;
    copyKeyMemo(main->CardKeyMemo, main->CardKeyType, ui->NovyKlicMemo, ui->NovyKlicGroup);
}

void TPruvodceVytvorenimKartyForm::StejneJakoVeCtecceBtn1Click()
{
    const Ui::TKardimoPN512Form *main = KardimoPN512Form->ui;
    copyKeyMemo(main->PevnaCastMemo, main->PevnaCastType, ui->PevnaCipMemo, ui->PevnaCipGroup);
}

void TPruvodceVytvorenimKartyForm::NastavOtevDnyBtnClick()
{
    // The picker opens on the days in the edit's text. Only OK writes back, as digits in ascending
    // order, so "31" comes back as "13".
    VyberDnuForm->NASTAVSTR(ui->PovoleneDnyEdit->text());
    if (VyberDnuForm->exec() == QDialog::Accepted)
        ui->PovoleneDnyEdit->setText(TVyberDnuForm::daysText(VyberDnuForm->MaskaDnu));
}

// ---- The hand-over from and to the main window ----------------------------------------------------------

void TKardimoPN512Form::Pruvodce2BtnClick()
{
    // The wizard takes the chip page's values and starts commands of its own: not while one runs.
    if (!ReaderOperation::idle())
        return;
    // Without a connected reader the button does nothing and shows no message.
    if (!ReaderConnected())
        return;
    TPruvodceVytvorenimKartyForm &wizard = *PruvodceVytvorenimKartyForm;
    Ui::TPruvodceVytvorenimKartyForm *w = wizard.ui;

    // The one wizard object is reused, so each opening resets the device address, cardKeyUnknown,
    // the done labels and the page.
    wizard.AdresaZarizeni = UART_DEVID;
    wizard.cardKeyUnknown = false;
    w->KlicZmenenLabel->hide();
    w->ZaznamVytvorenLabel->hide();
    wizard.showFirstPage();

    copyKeyMemo(ui->CipKlicMemo, ui->CipKlicGroup, w->CipKlicMemo, w->CipKlicGroup);
    w->CisloAplikaceEdit->setText(ui->CisloAplikaceEdit->text());
    w->AuthenticationKeyCipCB->setCurrentIndex(platform::comboItemIndex(ui->AuthenticationKeyCipCB));
    w->AuthenticationSchemeCipCB->setCurrentIndex(platform::comboItemIndex(ui->AuthenticationSchemeCipCB));
    w->AuthenticationKeyNewCB->setCurrentIndex(platform::comboItemIndex(ui->AuthenticationKeyNewCB));
    copyKeyMemo(ui->AppKlicMemo, ui->AppKlicGroup, w->AppKlicMemo, w->AppKlicGroup);
    copyKeyMemo(ui->NovyKlicMemo, ui->NovyKlicGroup, w->NovyKlicMemo, w->NovyKlicGroup);
    copyKeyMemo(ui->PevnaCipMemo, ui->PevnaCipGroup, w->PevnaCipMemo, w->PevnaCipGroup);
    // The same pairs serve both directions: into the wizard here, and back to the main window
    // after a finished run.
    const std::pair<QLineEdit *, QLineEdit *> edits[] = {{ui->OdHodEdit, w->OdHodEdit},
                                                         {ui->OdMinEdit, w->OdMinEdit},
                                                         {ui->DoHodEdit, w->DoHodEdit},
                                                         {ui->DoMinEdit, w->DoMinEdit},
                                                         {ui->RozsahOdEdit, w->RozsahOdEdit},
                                                         {ui->RozsahDoEdit, w->RozsahDoEdit},
                                                         {ui->PovoleneDnyEdit, w->PovoleneDnyEdit}};
    for (const auto &[mine, its] : edits)
        its->setText(mine->text());

    // copyPermissions walks the source's rows, so the grids must have equal row counts; on a
    // mismatch the wizard does not open.
    if (ui->MaskaSG->RowCount() != w->MaskaSG->RowCount()) {
        platform::MessageDlg(QStringLiteral("Chyba programátora"), QStringLiteral("neshodné masky"),
                             platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    copyPermissions(ui->MaskaSG, w->MaskaSG);
    w->JmenoEdit->setText(ui->JmenoUzivateleEdit->text());

    // The flag is cleared before exec, so only a run that reaches the last page during this
    // opening copies anything back. A run ended by the cancel button after the last page was
    // reached still copies back.
    wizard.DosazenKonec = false;
    wizard.exec();
    if (!wizard.DosazenKonec)
        return;

    // The authentication combos and the application number are not copied back; the key memos,
    // edits, permissions and name are.
    copyKeyMemo(w->CipKlicMemo, w->CipKlicGroup, ui->CipKlicMemo, ui->CipKlicGroup);
    copyKeyMemo(w->AppKlicMemo, w->AppKlicGroup, ui->AppKlicMemo, ui->AppKlicGroup);
    copyKeyMemo(w->NovyKlicMemo, w->NovyKlicGroup, ui->NovyKlicMemo, ui->NovyKlicGroup);
    copyKeyMemo(w->PevnaCipMemo, w->PevnaCipGroup, ui->PevnaCipMemo, ui->PevnaCipGroup);
    for (const auto &[mine, its] : edits)
        mine->setText(its->text());
    copyPermissions(w->MaskaSG, ui->MaskaSG);
    const bool desfire = w->TypDesfireRB->isChecked();
    // The chip page's fixed fields follow the chosen type: DESFire selects item 1 and address 0,
    // MIFARE item 0 and address 4. The file, key, key count and changed key number fields get the
    // same values for both types.
    ui->TypCipuCB->setCurrentIndex(desfire ? 1 : 0);
    ui->CipAddressEdit->setText(desfire ? QStringLiteral("0") : QStringLiteral("4"));
    ui->FileCipEdit->setText(QStringLiteral("1"));
    ui->KeyCipEdit->setText(QStringLiteral("0"));
    ui->PocetKlicuCipEdit->setText(QStringLiteral("1"));
    ui->MeneneCisloKliceEdit->setText(QStringLiteral("0"));
    ui->JmenoUzivateleEdit->setText(w->JmenoEdit->text());
}
