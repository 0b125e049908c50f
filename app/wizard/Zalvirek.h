#pragma once

#include "app/reader/PendingChipCommand.h"
#include "app/windows/KardimoPN512Unit.h"

#include <QByteArray>
#include <QDateTime>
#include <QDialog>
#include <array>
#include <cstdint>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QTimer;
class RadioGroup;

namespace Ui {
class TPruvodceVytvorenimKartyForm;
}

// The card wizard: leads the user page by page through a new access record on a chip, takes the values
// of the main window's chip page and hands them back once its last page was reached, and starts the two
// chip commands of its last page ("Změnit klíč karty" and "Vytvořit záznam").
class TPruvodceVytvorenimKartyForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPruvodceVytvorenimKartyForm(QWidget *parent = nullptr);
    ~TPruvodceVytvorenimKartyForm() override;

    Ui::TPruvodceVytvorenimKartyForm *const ui;
    QTimer *Timer1;

    // The wizard's data (zero when the window is created; kept from one opening to the next).
    int32_t AdresaZarizeni = 0;
    std::array<uint8_t, 24> KlicKarty{};
    std::array<uint8_t, 24> KlicAplikace{};
    std::array<uint8_t, 24> NovyKlicAplikace{};
    std::array<uint8_t, 24> PevnaCastCipu{};
    std::array<uint8_t, 24> NovyKlicKarty{};
    std::array<uint8_t, 24> JmenoNositele{};
    int32_t OdHod = 0;
    int32_t OdMin = 0;
    int32_t DoHod = 0;
    int32_t DoMin = 0;
    int32_t CisloAplikace = 0;
    int32_t RozsahOd = 0;
    int32_t RozsahDo = 0;
    int32_t PovoleneDny = 0;
    TParametryCipu ParametryCipu{};
    // The pending chip command and its conversation with the reader; its address, code and start by their
    // names.
    PendingChipCommand ChipCommand{this};
    int32_t &PrikazAdresa = ChipCommand.address;
    int32_t &PrikazKod = ChipCommand.code;
    QDateTime &PrikazStart = ChipCommand.started;
    bool DosazenKonec = false;
    // A change of the card key ended without the chip's answer (time window, "Stop", an error after the
    // command went more than once): the chip may hold the new card key or the old one. Cleared by the next
    // chip answer that opened the card, and when the wizard opens.
    bool cardKeyUnknown = false;

    // Navigation.
    // The first page, as the main window opens the wizard (not a tab click).
    void showFirstPage();
    void DalsiBtnClick();
    void ZpetBtnClick();
    void ZrustiBtnClick();
    void HelpBtnClick();
    // The user changed the page with a tab.
    void PageControl1Change();

    // Small handlers of the pages.
    void TypDesfireRBChange();
    void NevimTypRBChange();
    void CipKlicGroupClick();
    void AppKlicGroupClick();
    void PevnaCipGroupClick();
    // Bound to both NovyKlicGroup and NovyKlicKartyGroup: converts the memo of the group clicked.
    void NovyKlicGroupClick(RadioGroup *group);
    void CipKlicMemoChange();
    void AppKlicMemoChange();
    void NovyKlicMemoChange();
    void PevnaCipMemoChange();
    void NovyKlicKartyMemoChange();
    void MamPrazdnyCipBtnClick();
    void MamPrazdnyCipBtn1Click();
    void StejneJakoVeCtecceBtnClick();
    void StejneJakoVeCtecceBtn1Click();
    void NastavOtevDnyBtnClick();

    // The chip-type detection and the answers of the wizard's chip commands.
    void Timer1Timer();
    // "Vytvořit záznam" (chip command 202) and "Změnit klíč karty" (chip command 51).
    void VytvoritZaznamBtnClick();
    void ZmenitKlicKartyBtnClick();

    // The wizard's field helpers: as the main window's, except that a failed check only focuses the
    // control (the wizard checks a page only while it is the active one).
    // GETMEMOHT refuses a key longer than limit (the chip type's key length).
    bool GETMEMOHT(QPlainTextEdit *memo, RadioGroup *group, const QString &name, uint8_t *destination, bool lengthFirst,
                   int32_t Size, int32_t limit = 24);
    void CHANGEHT(QPlainTextEdit *memo, RadioGroup *group);
    bool TEDIT2INTEGER(QLineEdit *edit, int32_t Min, int32_t Max, const QString &name, int32_t &V);

protected:
    // Every way of closing the wizard ends here: a pending command is cancelled on the reader first, and
    // a close from inside an operation's wait waits until the operation has stopped.
    void done(int result) override;

private:
    // Shows a page from a handler (not a tab click).
    void showPage(QWidget *page);
    bool isMifare() const;
    bool isDesfire() const;
    // The key limit of the chip type chosen: 6 for MIFARE, 24 for DESFire, 0 (no check) otherwise.
    int32_t chipKeyLimit() const;
    // Judges the colours of the chip keys again (their limit follows the chip type).
    void judgeChipKeys();
    // "Další" leads on from every page but the last, once the chip type is known.
    void enableDalsiBtn();
    // Adds the chip on the reader to the chip list when "Přidat do seznamu" is checked.
    void addToChipList();
    // The common start of both chip commands after their blocks were prepared.
    void startCommand(int32_t code, const QString &notAcknowledged,
                      const std::vector<TKardimoPN512Form::ChipLoad> &loads);
    // Ends the pending command: nothing pending, the timer off, the wizard enabled, the progress hidden.
    void endCommand();
    // The program stops waiting for the pending command (ChipCommand.stopWaiting, the cancel included);
    // whether the chip got a new card key is then not known until a chip answer tells.
    PendingChipCommand::Ended stopWaiting();
    // A command ended without its answer: for a change of the card key, the key the chip holds is not known.
    void endedWithoutAnswer(int32_t code);
    // The detection of "Nevím" within a tick; false when the tick ends there.
    bool detectChipType();
    // The answer poll within a tick.
    void pollCommand();
    // The answer of the pending command (its status, what the wizard shows).
    void commandAnswered(const PendingChipCommand::Heard &answer, const TPOLE &frame);
    // The tick's work: detection or poll.
    void tick();

    bool settingPage = false;
};

extern TPruvodceVytvorenimKartyForm *PruvodceVytvorenimKartyForm;

// The holder's name as a chip or the chip list takes it: its UTF-8 bytes, at most limit of them, cut only
// between characters.
QByteArray holderNameBytes(const QString &name, int limit);
