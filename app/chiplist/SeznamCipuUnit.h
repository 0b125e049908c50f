#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

#include "app/reader/PendingChipCommand.h"

#include "link/hardware.h"

class QAction;
class QActionGroup;
class QMenu;
class QTimer;

namespace platform {
class FileDialog;
}

namespace Ui {
class TSeznamCipuForm;
}

// The ID of a chip (hexadecimal, two digits a byte) in a display mode: 1 unchanged, 2 the last three
// bytes as two decimal numbers ("212,58870"), 3 the last four bytes as one decimal number of at least ten
// digits, 4 the first four bytes so; any other mode gives the ID unchanged.
QString FORMATHWID(int32_t mode, const QString &hwid);

// The chip list: chips read from the reader (type, ID, holder), kept for the whole run. "Přidávat" starts
// a cycle in which every chip put on the reader is listed with its holder's name; other windows add the
// chips they have just made (PRIDEJDOKARET), also while the list is hidden.
class TSeznamCipuForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSeznamCipuForm(QWidget *parent = nullptr);
    ~TSeznamCipuForm() override;

    // The controls of the form definition, by their names: SchrankaCB, ZastavitBtn, KonecBtn, SaveBtn,
    // SmazatRadekBtn, SeznamSG, SmazatVseBtn, PridavatBtn; HardwareLabel ("Hardware: nepřipojen") is shown
    // while no reader can be reached (no port open, or the line lost).
    Ui::TSeznamCipuForm *const ui;

    // Components without a window.
    QAction *MenuItem1; // "Zobrazit jako", the submenu of the display modes
    QMenu *PopupMenu1;  // the grid's popup menu
    platform::FileDialog *SaveDialog1;
    QTimer *Timer1; // the listing cycle, 200 ms
    QAction *ZDesitkoveCislo;
    QAction *ZDveCisla;
    QAction *ZHardwaroveID;
    QAction *ZDesitkoveCislo1;

    // The listing cycle: its chip command and the conversation with the reader about it, the bus address
    // of the command (0: none outstanding), 176 while the cycle runs (0 when stopped), and the ticks since
    // chip command 176 was last sent.
    PendingChipCommand ChipCommand{this};
    int32_t &PrikazAdresa = ChipCommand.address;
    int32_t PrikazKod = 0;
    int32_t PocetCyklu = 0;

    // Adds a chip unless its HWID is listed, and selects its row; a listed chip keeps its row as it is.
    // Needs no reader and works while the window is hidden.
    void PRIDEJDOKARET(int32_t cardType, const QString &hwid, const QString &holderName);
    // The first data row (1 .. row count - 1) whose hidden HWID equals hwid exactly, 0 when none does.
    int32_t FINDHWID(const QString &hwid) const;
    // FORMATHWID in the display mode whose menu item is checked.
    QString FORMATID(const QString &hwid) const;
    // Rewrites the displayed ID of every row from its hidden HWID.
    void REFORMATIDS();

    // Asks the reader for the last chip put on it (logging in with the main window's password, within
    // half a second, without a message of its own; the login's messages are shown unless loginErrors is
    // false). True with the chip's type code and hexadecimal ID; false with the ID empty and the type
    // unchanged.
    bool ZISKEJIDCIPU(int32_t &type, QString &id, bool loginErrors = true);

    // Event handlers.
    void PridavatBtnClick();
    void ZastavitBtnClick();
    void Timer1Timer();
    void SmazatRadekBtnClick();
    void SmazatVseBtnClick();
    void SaveBtnClick();
    // The four display-mode items; a sender that is not one of them changes nothing.
    void ZHardwaroveIDClick(QObject *sender);
    void FormClose();

    // The line to the reader was lost: the listing stops (nothing can reach the reader to cancel it) and
    // the window shows that the reader is not connected.
    void LineLost();
    // Shows or hides "Hardware: nepřipojen" by whether a reader can be reached.
    void ShowConnection();
    // "Zastavit" and "Konec" take the user's input at once also while the list talks to the reader.
    void allowStopInput();

protected:
    // Every way of closing the window ends here: FormClose runs first.
    void done(int result) override;
    void showEvent(QShowEvent *event) override;
    // Enter and Return press no button of the list (an edit of a name they end is only saved).
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Cancels the pending chip command within the cancel's time budget. A chip answer that the cancel read
    // is listed (closing, without a message of the ID's login: the user has left the list); a cancel the
    // reader never took is said.
    void cancelPendingCommand(bool closing = false);
    // What the list does after a cancel of its command at address: a chip whose answer the cancel read is
    // listed, a cancel the reader never took is said.
    void afterTheCancel(int32_t address, const PendingChipCommand::Ended &cancel, const TPOLE &frame, bool closing);
    // The chip whose name answer came is listed (its ID asked from the reader); false when the reader did
    // not tell the chip.
    bool listAnsweredChip(int32_t address, const TPOLE &frame, bool loginErrors = true);
    // One tick of the listing cycle.
    void listingTick();

    // Counts "Zastavit" and closings, so that a start still logging in learns it was stopped.
    uint32_t StopCount = 0;
    bool Starting = false;

    // The grid's columns.
    enum Column { TypeColumn = 0, IdColumn = 1, NameColumn = 2, HwidColumn = 3 };

    QActionGroup *DisplayModes;
};

extern TSeznamCipuForm *SeznamCipuForm;
