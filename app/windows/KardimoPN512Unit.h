#pragma once

#include "app/configuration/KardimoPN512Record.h"
#include "app/reader/PendingChipCommand.h"

#include "link/hardware.h"
#include "platform/MessageDialogs.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class RadioGroup;
class QAction;
class QTimer;
class TIniFile;

// The 48-byte access record written to a chip.
using TZaznamCipu = std::array<uint8_t, 48>;
// The 15-byte chip-parameter block.
using TParametryCipu = std::array<uint8_t, 15>;

namespace platform {
class FileDialog;
}

namespace Ui {
class TKardimoPN512Form;
}

// The main window: seven tab pages, the command bar below them, the dialogs, timers and popup menu,
// and the state that the window's concerns share. Its methods live in one source file per concern.
class TKardimoPN512Form : public QWidget
{
    Q_OBJECT
public:
    explicit TKardimoPN512Form(QWidget *parent = nullptr);
    ~TKardimoPN512Form() override;

    // The controls of the form definition, by their names.
    Ui::TKardimoPN512Form *const ui;

    // Components without a window.
    platform::FileDialog *OpenDialog1;
    platform::FileDialog *SaveDialog1;
    platform::FileDialog *OpenDialog2;
    platform::FileDialog *SaveDialog2;
    platform::FileDialog *OpenDialog3;
    platform::FileDialog *SaveDialog3;
    QTimer *Timer1;
    QTimer *Timer2;
    QTimer *DeviceListTimer;
    QMenu *PopupMenu1;
    QAction *ZrusitVechnaPovoleniMI;
    QAction *PovolitVsechnaPovoleniMI;
    // The grid on which PopupMenu1 was last opened.
    QWidget *PopupComponent = nullptr;

    // State shared by the window's concerns (zero, empty or false when the window is created).
    bool KonfiguraceOK = false;
    // The access record followed by 16 bytes that stay zero; data kind 3 sends all 64.
    std::array<uint8_t, 64> ZaznamCipu{};
    int32_t MeneneCisloKlice = 0;
    int32_t TypNovehoKlice = 0;
    std::array<uint8_t, 24> KlicKarty{};
    std::array<uint8_t, 24> KlicAplikace{};
    std::array<uint8_t, 24> NovyKlicAplikace{};
    std::array<uint8_t, 32> JmenoNositele{};
    // The pending chip command of the chip page and of the simple chip, and its conversation with the
    // reader; its address, code and start by their names.
    PendingChipCommand ChipCommand{this};
    int32_t &PrikazAdresa = ChipCommand.address;
    int32_t &PrikazKod = ChipCommand.code;
    QDateTime &PrikazStart = ChipCommand.started;
    QStringList NazvyPortu;
    int32_t PosledniTypCipu = 0;
    QString PosledniIDCipu;
    int32_t UrovenPristupu = 0;
    QString PosledniHeslo;
    TKardimoPN512 Konfigurace;
    int32_t IDZarizeni = 0;
    std::array<uint8_t, 8> KlicRelace{};
    TParametryCipu ParametryCipu{};

    // Creation and closing handlers.
    void FormCreate();
    void FormClose();

    void ServisBtnClick();

    // Each concern of the window keeps its declarations in its own block below (one source file each).

    // ---- Port list and opening (KardimoPN512Ports.cpp, the list and the opening per system in
    // KardimoPN512Ports_posix.cpp and KardimoPN512Ports_win32.cpp) ----
    void DeviceListTimerTimer();
    void DeviceSelectChange();
    void RefreshUARTBtnClick();
    void ExistButtonClick();
    void ZJISTIINFO();
#ifndef _WIN32
    // The number of a process that holds the device open, or -1.
    int32_t ISDEVICEUSED(const QString &path) const;
#endif

    // ---- Login and access recovery (KardimoPN512Login.cpp) ----
    // Checks that the device at the address has the expected type and puts it into configuration mode.
    // True: the progress window is shown and the window disabled, the caller restores both at its end.
    // False: both are restored and the user has seen why.
    bool DEVICEINIT(QWidget *form, int32_t address, int32_t expectedType);
    // Logs in with the password; the access level, 0 when refused or failed (reported when showErrors).
    int32_t PRISTUP(int32_t address, const QString &password, bool showErrors);
    void PristupBtnClick();

    // ---- Field readers, display methods and memo handlers (KardimoPN512Fields.cpp) ----
    // Field readers: parse a control, store the value, and on a bad value show an error naming the
    // field, move the focus to it and return false.
    bool TEDIT2INTEGER(QLineEdit *edit, int32_t Min, int32_t Max, const QString &name, int32_t &V);
    bool TEDIT2HEX(QLineEdit *edit, int32_t Min, int32_t Max, const QString &name, int32_t &V);
    bool TEDIT2INTEGER0X(QLineEdit *edit, int32_t Min, int32_t Max, int32_t Decimals, const QString &name, int32_t &V);
    bool TCOMBOBOX2INTEGER(QComboBox *combo, int32_t Min, int32_t Max, const QString &name, int32_t &V);
    bool USPORADANIRES(QLineEdit *edit, const QString &name, uint8_t *destination, int32_t Count);
    bool GETMEMOHT(QPlainTextEdit *memo, RadioGroup *group, const QString &name, uint8_t *destination, bool lengthFirst,
                   int32_t Size);
    // Display and focus.
    void SHOWFOCUS(QWidget *control);
    void LOADCBNUM(QComboBox *combo, int32_t Value);
    void LOADREALEDIT(QLineEdit *edit, double Value, int32_t Decimals);
    void LOADHTMEMO(QPlainTextEdit *memo, RadioGroup *group, const uint8_t *data, int32_t Len);
    void CHANGEHT(QPlainTextEdit *memo, RadioGroup *group);
    void CHCEKCODE(QPlainTextEdit *memo, RadioGroup *group, int32_t MaxLen);
    // Handlers of the key memos, their Text/Hex groups and the fields kept in step.
    void CardKeyTypeClick();
    void PevnaCastTypeClick();
    void PevnaCipGroupClick();
    void CipKlicGroupClick();
    void AppKlicGroupClick();
    void NovyKlicGroupClick();
    void CardKeyMemoChange();
    void PevnaCastMemoChange();
    void PevnaCipMemoChange();
    void CipKlicMemoChange();
    void AppKlicMemoChange();
    void NovyKlicMemoChange();
    void JmenoUzivateleEditChange();
    void MaskaSGEditingDone(int column, int row);
    void PovoleniSGEditingDone(int column, int row);
    void JednoduchyCipCBChange(bool checked);
    // A text field showing bytes read from the reader, and the text they were shown as: while the field
    // holds that text, it stands for those bytes, whatever they are (a character cut at the end, bytes
    // that are no UTF-8).
    struct ShownBytes
    {
        QString text;
        QByteArray bytes;
        // The bytes that a text of the field stands for.
        QByteArray bytesFor(const QString &fieldText) const { return fieldText == text ? bytes : fieldText.toUtf8(); }
    };
    ShownBytes ShownHeslo;
    ShownBytes ShownPopis;
    void showBytes(QLineEdit *edit, ShownBytes &shown, const QByteArray &bytes);

    // ---- Configuration record, check, read and write (KardimoPN512Config.cpp, KardimoPN512Check.cpp,
    //      KardimoPN512Transfer.cpp) ----
    void MEMORYTOSTRUCT(PKardimoPN512 record, PPOLE image);
    void STRUCTTOMEMORY(PKardimoPN512 record, PPOLE image);
    void LOADDATA(PKardimoPN512 record);

    // "Zkontrolovat".
    void ZmenitButtonClick();

    // "Přečíst" and "Zapsat". A write is reported good only when the image read back from the reader
    // afterwards is the image meant to be written.
    void ReadButtonClick();
    void WriteButtonClick();
    // The image "Zapsat" writes (plain): the checked configuration and the device ID, with the bytes that
    // no control shows taken from LastReadImage.
    TPOLE WriteImage();
    // Reads the reader's image in the login that UrovenPristupu holds and deciphers it at level 2.
    bool ReadFlashImage(TPOLE &image);
    // The image last read from the reader in this run (zeros before the first read); a written image
    // takes the bytes that no control shows (389 and 461..479) from it.
    std::array<uint8_t, 480> LastReadImage{};

    // ---- Configuration, code-table and permission files, weekday picker, help (KardimoPN512Files.cpp) ----
    // "Uložit" and "Otevřít": the controls of the tab pages, the permission names and bits and the code
    // table to and from a configuration file.
    void SaveButtonClick();
    void OpenButtonClick();
    // One control's key in the section, by the control's class; other classes get a warning box.
    void WRITECOMPONENT(QObject *component, TIniFile &file, const QString &section);
    void LOADCOMPONENT(QObject *component, TIniFile &file, const QString &section);
    // WRITECOMPONENT or LOADCOMPONENT for every component the container owns.
    void WRITECOMPONENTS(QWidget *container, TIniFile &file, const QString &section);
    void LOADCOMPONENTS(QWidget *container, TIniFile &file, const QString &section);
    // The code table and the permission names in files of their own.
    void LoadSTBtnClick();
    void SaveSTBtnClick();
    void NacitstPovoleniBtnClick();
    void UlozitPovoleniBtnClick();
    // The permission grids' popup menu: every permission of the grid it was opened on.
    void ZrusitVechnaPovoleniMIClick();
    void PovolitVsechnaPovoleniMIClick();
    // The weekday picker for "Povolené dny".
    void NastavOtevDnyBtnClick();
    // The help page of the active tab page.
    void HelpButtonClick();
    // Bound to no control; they do nothing.
    void HWIDButtonClick();
    void ObnovitBtnClick();
    void connectFileHandlers();

    // ---- Chip data, command start and answers (KardimoPN512Chip.cpp) ----

    // Kind flags of CONVERTCIP: which fields of the chip page a command needs.
    static constexpr int32_t ChipKindRead = 1;
    static constexpr int32_t ChipKindFormat = 2;
    static constexpr int32_t ChipKindRecord = 4;
    static constexpr int32_t ChipKindDelete = 8;
    static constexpr int32_t ChipKindKeyChange = 16;
    static constexpr int32_t ChipKindAll = 65535;

    // Checks the chip page's fields that the kinds need and fills the chip data from them; false after
    // the first bad field (its message shown, the field focused).
    bool CONVERTCIP(int32_t kinds);
    // Loads n bytes as one block of a data kind at an offset into the reader, enciphered at access
    // level 2; false after an error box. An enciphered block is sent only in a form that the reader's
    // deciphering gives back: a fresh salt is drawn until it does, and when the login key cannot give it
    // back the command logs in again and loads its earlier blocks again under the new key.
    bool LOADDEVICEDATA(uint32_t address, uint32_t kind, int32_t offset, const uint8_t *data, int32_t n);
    // A block loaded into the reader.
    struct LoadedBlock
    {
        uint32_t address;
        uint32_t kind;
        int32_t offset;
        std::vector<uint8_t> data;
    };
    // The enciphered blocks loaded under the present login key (a login empties it).
    std::vector<LoadedBlock> BlocksSinceLogin;
    // Logs in again with the password last accepted until the login key gives every block back; after
    // three logins that do not, an error box. False when a login failed (it has told why) or gave up.
    bool logInAgainFor(uint32_t address, const std::vector<LoadedBlock> &blocks);
    // One frame, one wait: the block as LOADDEVICEDATA sends it under the present key.
    bool sendDataBlock(uint32_t address, uint32_t kind, int32_t offset, const uint8_t *data, int32_t n);
    // Ends the pending chip command and shows the text (nothing for the custom type).
    void WFCDONE(platform::MsgDlgType type, const QString &text);

    // The chip-command buttons.
    void FormatCipuBtnClick();
    void VymazatAppBtnClick();
    void VymazatSouborBtnClick();
    void ZmenitKlicKartyBtnClick();
    void PrecistCipBtnClick();
    void PrecitstJmenoBtnClick();
    void VytvoritZaznamBtnClick();
    void ZmenitZaznamBtnClick();
    void ZmenitJmenoBtnClick();
    // Handlers that hide "Záznam vytvořen".
    void JCCardNameEditEnter();
    void JednoduchyCipSheetMouseDown();
    void PageControl1Change();
    void PridatDoSeznamuCBChange();
    // The answer poll of the pending chip command.
    void Timer1Timer();
    // Shows a record read from the chip (the answer frame) and waits for the holder's name behind it.
    void showReadRecord(TPOLE &frame);

    // One block a chip command loads: kind, offset and the bytes (a slot of this window).
    struct ChipLoad
    {
        uint32_t kind;
        int32_t offset;
        const uint8_t *data;
        int32_t length;
    };
    // The common start of a chip command, inside the handler's operation: check, login, adjustments,
    // loads, the command, the wait.
    void startChipCommand(int32_t kinds, int32_t code, const QString &notAcknowledged,
                          const std::function<void()> &adjust, const std::vector<ChipLoad> &loads);
    // At access level 2, a login key under which every block of a command comes back from the reader's
    // deciphering (a new login when the present key would spoil one); false when none was had.
    bool oneLoginKeyFor(uint32_t address, const std::vector<ChipLoad> &loads);
    // The blocks in order, under one login key; false at the first one not acknowledged (its box shown).
    bool loadChipBlocks(uint32_t address, const std::vector<ChipLoad> &loads);
    // The seven blocks that create a record; kind 1 is the key that opens the chip.
    std::vector<ChipLoad> createRecordLoads(const uint8_t *openingKey) const;
    // The command just armed is pending: the window keeps its operation, the progress window asks for the
    // chip and the timer polls. When the operation cannot be kept, the command is cancelled at once.
    void beginChipWait(QTimer *poll);
    // A tick of poll (Timer1 or Timer2) heard no answer to act on: the gauge follows the time and the poll
    // goes on; or the wait ended ("Stop", the time window over): the window is usable again.
    void chipWaitGoesOn(const PendingChipCommand::Heard &heard, QTimer *poll);
    // The time window of the pending command: the gauge's maximum.
    static int32_t chipWindowMs();
    // The error text of an answer to another command than the one pending.
    static QString unsolicitedAnswer(uint8_t code);
    // Up to five waits for the holder's name frame behind a record read; other frames do not count.
    bool waitForNameFrame(QString &name);
    // The holder's name: the text's bytes, cut after 32 (also inside a character), zero behind.
    void setHolderName(const QString &text);
    // The MIFARE sector trailer built in a key slot from the 12 bytes entered: key A, the access bits
    // FF 07 80 FF, key B.
    static void makeMifareTrailer(std::array<uint8_t, 24> &slot);
    void connectChipHandlers();

    // ---- Simple chip (KardimoPN512SimpleChip.cpp) ----

    // "Vytvořit čip": a blank chip made into an access chip with the comparison key and fixed part.
    void JednoduchyBtnClick();
    // "Ověřit čip": the chip read back and checked against the comparison data.
    void OveritCipBtnClick();
    // The answer poll of both, and the chain of commands that "Vytvořit čip" runs.
    void Timer2Timer();
    // "Porovnávání - čip": the matching fields copied between the comparison page and the chip page.
    void PorvovnavaniCipBtnClick();
    // The text for the chip's next holder: a number at the end increased (Karta 9 -> Karta 10, 007 -> 008).
    static QString nextChipName(const QString &name);
    // Set once the chain has changed a blank DESFire card key, until the record is on the chip or the
    // chain has ended and told the user.
    bool CardKeyAlreadyChanged = false;
    // The answers of the chain and of the verification.
    void simpleChipIdentified(TPOLE &frame);
    void simpleChipCardKeyChanged();
    void simpleChipCreated();
    void simpleChipVerified(TPOLE &frame);
    // Lists the chip just written, when the reader's last chip is still the one identified before the
    // writes; otherwise lists nothing and gives the text that says why.
    QString listWrittenChip(const QString &name);
    // The next command of the chain has been armed: it is pending and polled.
    void continueChain();
    // An empty comparison key is shown on its page and refused.
    bool comparisonKeyGiven();
    // The comparison key given, the port open and the login granted (its level kept).
    bool loggedInWithComparisonKey();
    // Sends the first command of "Vytvořit čip" or "Ověřit čip" and waits for its answer.
    void startSimpleChipCommand(int32_t code);
    // Ends the chain with a message; once the card key was changed, the message says so.
    void endSimpleChip(platform::MsgDlgType type, const QString &text);
    // The chain or the check ended without the command's answer (time window over, Stop): one warning
    // with the outcome the program cannot know, and that the card key was changed when it was.
    void simpleChipEndedWithoutAnswer(const QString &outcome);
    // How the blocks of a step of the chain went: loaded, a load failed (its box shown), or "Stop" came
    // before the last of them was acknowledged.
    enum class ChainLoad { Loaded, Failed, Stopped };
    ChainLoad loadChainBlocks(uint32_t address, const std::vector<ChipLoad> &loads);
    // "Stop" was pressed while the chain ran a step (the progress window is hidden).
    bool chainStopped() const;
    // The chain ends after a stop between its steps, with nothing armed.
    void chainStoppedBetweenSteps();
    // A step repeated at the user's word: the progress window is shown again.
    void resumeChain();
    // Asks whether to repeat a step after the card key was changed; false when the user says no.
    bool askToRepeat(const QString &text);
    void connectSimpleChipHandlers();

    // ---- Last-card reports (KardimoPN512LastCard.cpp) ----

    // "Poslední ID čipu": the last chip's type and ID in a message box.
    void PosledniIDBtnClick();

    // ---- The card wizard's hand-over (Zalvirek.cpp) ----

    // "Průvodce vytvořením" and "Průvodce": the chip page's values into the card wizard, the wizard shown
    // modally, and the values back once it reached its last page.
    void Pruvodce2BtnClick();

    // ---- Chip list (SeznamCipuUnit.cpp) ----

    // "Seznam čipů": the chip parameters for reading the holder's name, then the chip list, modally.
    void SeznamCipuBtnClick();

signals:
    // The window has closed; the program ends.
    void Closed();

protected:
    // Closing during an operation stops it first and cancels what the reader may hold.
    void closeEvent(QCloseEvent *event) override;
    // Cancels whatever chip command the reader may still hold before the port closes; false when the
    // reader did not confirm the cancel.
    bool cancelBeforeClosing();

private:
    void createComponents();
    void connectHandlers();
    void attachDeviceSelectChange();
    void detachDeviceSelectChange();

    QMetaObject::Connection DeviceSelectChangeConnection;
};

extern TKardimoPN512Form *KardimoPN512Form;

// True when a serial port is open; otherwise the user is told that no reader is connected (the reader
// buttons start nothing then).
bool ReaderConnected();

// How a request for the last chip's report ended.
enum class LastCardOutcome { NoPort, LoginFailed, NotAcknowledged, NoAnswer, KeyExpired, Report };
// Logs in at the address with the main window's password (a closed port and the login's failures are
// reported when showErrors), asks the reader for its report of the last chip and waits half a second for
// it. The login's access level goes to level (0 when refused); a report gives the chip's type code and
// hexadecimal ID.
LastCardOutcome requestLastCard(TKardimoPN512Form &form, int32_t address, bool showErrors, int32_t &level,
                                int32_t &type, QString &id);

#ifndef _WIN32
// Where the port list looks for adapters and for processes that hold them: the kernel's device folder,
// the USB serial devices of sysfs and the process table. Tests point them at a tree of their own.
extern QString DeviceFolder;
extern QString UsbSerialDevicesFolder;
extern QString ProcessFolder;
#endif

// Connects the link to the program's windows: its waits process the GUI's events, its message boxes go
// through the program's message box and its FLASH transfers report to ProgressForm. Run once the windows
// exist.
void ConnectLinkToWindows();

// Creates the program's five windows, the main window first, and connects the link to them.
void CreateWindows();
// Takes the link's progress off the windows and deletes them, last created first; their pointers are
// left null.
void DeleteWindows();
