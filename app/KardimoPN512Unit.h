#pragma once

#include "KardimoPN512Record.h"

#include "platform/MessageDialogs.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>

class QMenu;
class QAction;
class QTimer;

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
    int32_t PrikazAdresa = 0;
    int32_t PrikazKod = 0;
    QDateTime PrikazStart;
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

    // ---- Port list and opening (KardimoPN512Ports.cpp) ----

    // ---- Login and access recovery (KardimoPN512Login.cpp) ----

    // ---- Field readers, display methods and memo handlers (KardimoPN512Fields.cpp) ----

    // ---- Configuration record, check, read and write (KardimoPN512Config.cpp) ----

    // ---- Configuration, code-table and permission files, weekday picker, help (KardimoPN512Files.cpp) ----

    // ---- Chip data, command start and answers (KardimoPN512Chip.cpp) ----

    // Loads n bytes as one block of a data kind at an offset into the reader, enciphered at access
    // level 2; false after an error box.
    bool LOADDEVICEDATA(uint32_t address, uint32_t kind, int32_t offset, const uint8_t *data, int32_t n);
    // Ends the pending chip command and shows the text (nothing for the custom type).
    void WFCDONE(platform::MsgDlgType type, const QString &text);

    // Handlers that hide "Záznam vytvořen".
    void JCCardNameEditEnter();
    void JednoduchyCipSheetMouseDown();
    void PageControl1Change();
    void PridatDoSeznamuCBChange();

    // Elapsed time since the pending command was sent, on a monotonic clock.
    QElapsedTimer PrikazHodiny;
    void connectChipHandlers();

    // ---- Last-card reports (KardimoPN512LastCard.cpp) ----

signals:
    // The window has closed; the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createComponents();
    void connectHandlers();
};

extern TKardimoPN512Form *KardimoPN512Form;
