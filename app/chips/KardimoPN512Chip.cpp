// The chip page's data, the blocks loaded into the reader before a chip command, the command buttons and
// the poll for the reader's answer.
#include "app/chips/ChipKeys.h"
#include "app/chips/ChipOutcome.h"
#include "app/chips/ChipRecord.h"
#include "app/windows/KardimoPN512Unit.h"

#include "app/chips/KardimoPN512ChipCodes.h"

#include "ui_KardimoPN512Unit.h"
#include "ui_ProgressUnit.h"

#include "app/reader/ReaderOperation.h"
#include "app/windows/ProgressUnit.h"
#include "app/windows/VyberDnuUnit.h"

#include "link/KardimoPN512Defs.h"
#include "link/crypt.h"
#include "link/hardware.h"
#include "link/protocol.h"
#include "platform/ComboBoxes.h"
#include "platform/NumberText.h"
#include "platform/RadioGroup.h"
#include "platform/RandomBytes.h"
#include "platform/StringGrid.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace {

using namespace chipcodes;
using namespace protocol;
using platform::MsgDlgType;

// How many answer windows of AnswerWaitMs waitForNameFrame may spend with no frame at all before
// it gives the name up; frames of another kind do not count against it.
constexpr int NameWaits = 5;
using timings::LoadAckMs;

// The radio item index in which a key memo holds text. On a MIFARE chip, an empty memo in this
// mode takes the transport key (see CONVERTCIP).
constexpr int TextMode = 0;

// Text from bytes, ended by the first zero byte.
QString textUpToZero(const uint8_t *bytes, int32_t count)
{
    // A negative count is read as no bytes and gives an empty text. For example, a length byte of
    // 3 minus a header of 4 gives -1.
    if (count < 0)
        count = 0;
    // The search stops at the first zero or at bytes + count. For "AB\0C" with count 4, end is at
    // index 2 and the text is "AB"; with no zero byte, all count bytes are taken.
    const uint8_t *end = std::find(bytes, bytes + count, uint8_t(0));
    return QString::fromUtf8(reinterpret_cast<const char *>(bytes), qsizetype(end - bytes));
}

// Calls a handler for one event type of a watched object. It belongs to the owner, not to the watched
// object, so the watched container's children stay its controls.
class EventHook : public QObject
{
public:
    // The owner is the QObject parent, so the hook is freed with the owner. The watched object
    // only gets the filter installed, and its list of children is left alone.
    EventHook(QObject *owner, QObject *watched, QEvent::Type type, std::function<void()> handler)
        : QObject(owner)
        , type_(type)
        , handler_(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    // The base filter's result is returned, so the watched object still gets every event,
    // including the one of type_ after the handler has run.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == type_)
            handler_();
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type type_;
    std::function<void()> handler_;
};

} // namespace

// Wires the chip page's buttons, two event hooks, the tab and checkbox changes, and Timer1 to
// their handlers. Several buttons share one handler. A second call would connect every signal
// again and add more hooks, so each handler would then run more than once.
void TKardimoPN512Form::connectChipHandlers()
{
    connect(ui->FormatCipuBtn, &QPushButton::clicked, this, &TKardimoPN512Form::FormatCipuBtnClick);
    connect(ui->VymazatAppBtn, &QPushButton::clicked, this, &TKardimoPN512Form::VymazatAppBtnClick);
    connect(ui->VymazatSouborBtn, &QPushButton::clicked, this, &TKardimoPN512Form::VymazatSouborBtnClick);
    connect(ui->ZmenitKlicKartyBtn, &QPushButton::clicked, this, &TKardimoPN512Form::ZmenitKlicKartyBtnClick);
    connect(ui->PrecistCipBtn, &QPushButton::clicked, this, &TKardimoPN512Form::PrecistCipBtnClick);
    connect(ui->PrecitstCip2Btn, &QPushButton::clicked, this, &TKardimoPN512Form::PrecistCipBtnClick);
    connect(ui->PrecitstJmenoBtn, &QPushButton::clicked, this, &TKardimoPN512Form::PrecitstJmenoBtnClick);
    connect(ui->VytvoritZaznamBtn, &QPushButton::clicked, this, &TKardimoPN512Form::VytvoritZaznamBtnClick);
    connect(ui->VytvoritZaznam2Btn, &QPushButton::clicked, this, &TKardimoPN512Form::VytvoritZaznamBtnClick);
    connect(ui->ZmenitZaznamBtn, &QPushButton::clicked, this, &TKardimoPN512Form::ZmenitZaznamBtnClick);
    connect(ui->ZmenitJmenoBtn, &QPushButton::clicked, this, &TKardimoPN512Form::ZmenitJmenoBtnClick);
    connect(ui->PosledniIDBtn, &QPushButton::clicked, this, &TKardimoPN512Form::PosledniIDBtnClick);
    connect(ui->Pruvodce2Btn, &QPushButton::clicked, this, &TKardimoPN512Form::Pruvodce2BtnClick);
    connect(ui->PruvodceBtn, &QPushButton::clicked, this, &TKardimoPN512Form::Pruvodce2BtnClick);
    connect(ui->SeznamCipuBtn, &QPushButton::clicked, this, &TKardimoPN512Form::SeznamCipuBtnClick);
    connect(ui->SeznamCipuBtn1, &QPushButton::clicked, this, &TKardimoPN512Form::SeznamCipuBtnClick);

    // The hook's parent is this form, so the form deletes it; nothing else holds the pointer.
    new EventHook(this, ui->JCCardNameEdit, QEvent::FocusIn, [this] { JCCardNameEditEnter(); });
    new EventHook(this, ui->JednoduchyCipSheet, QEvent::MouseButtonPress, [this] { JednoduchyCipSheetMouseDown(); });
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, &TKardimoPN512Form::PageControl1Change);
    connect(ui->PridatDoSeznamuCB, &QCheckBox::toggled, this, &TKardimoPN512Form::PridatDoSeznamuCBChange);

    // Timer1's ticks are the steps of a kept chip command: Timer1Timer polls for the reader's
    // answer on each of them.
    connect(Timer1, &QTimer::timeout, this, &TKardimoPN512Form::Timer1Timer);
}

// ---- The chip page's fields ----------------------------------------------------------------------------

bool TKardimoPN512Form::CONVERTCIP(int32_t kinds)
{
    // any tells whether kinds shares a bit with the given flags. Each section below reads only the
    // fields those kinds need and returns false at the first one that fails its check. Keys and
    // ParametryCipu bytes are written as they are read, so a late failure can leave earlier ones
    // already changed.
    const auto any = [kinds](int32_t flags) { return (kinds & flags) != 0; };
    // Chosen once from the chip type box; it decides where the transport key fills an empty text
    // key.
    const bool mifare = ui->TypCipuCB->currentIndex() == MifareItem;

    // Record fields go into zeroed locals first. They reach ZaznamCipu only after every check in
    // this method has passed, because the copy below is the last step before returning true.
    std::array<uint8_t, 24> fixedPart{};
    chiprecord::Limits limits;
    // 15 bytes give 120 bits, one per permission row (PermissionRows = 15 × 8); they become record
    // bytes 24..38.
    std::array<uint8_t, 15> permissions{};

    if (any(ChipKindRecord)) {
        if (!GETMEMOHT(ui->PevnaCipMemo, ui->PevnaCipGroup, QStringLiteral("Pevná část"), fixedPart.data(), true,
                       int32_t(fixedPart.size())))
            return false;
        // Hours accept 0..24 and minutes 0..59. The user numbers accept 0..65535, which fits the
        // two bytes each of them gets in putLimits. The || chain stops at the first field that
        // fails.
        if (!TEDIT2INTEGER(ui->OdHodEdit, 0, 24, QStringLiteral("Časové omezení vstupu od (hodin)"), limits.fromHour) ||
            !TEDIT2INTEGER(ui->OdMinEdit, 0, 59, QStringLiteral("Časové omezení vstupu od (minut)"),
                           limits.fromMinute) ||
            !TEDIT2INTEGER(ui->DoHodEdit, 0, 24, QStringLiteral("Časové omezení vstupu do (hodin)"), limits.toHour) ||
            !TEDIT2INTEGER(ui->DoMinEdit, 0, 59, QStringLiteral("Časové omezení vstupu do (minut)"), limits.toMinute) ||
            !TEDIT2INTEGER(ui->RozsahOdEdit, 0, 65535, QStringLiteral("Rozsah od"), limits.rangeFrom) ||
            !TEDIT2INTEGER(ui->RozsahDoEdit, 0, 65535, QStringLiteral("Rozsah do"), limits.rangeTo))
            return false;

        // The day mask is cut to one byte for record byte 39.
        limits.weekdays = uint8_t(TVyberDnuForm::daysMask(ui->PovoleneDnyEdit->text()));
        // putPermissions only sets bits, so it relies on permissions starting at all zeros.
        chiprecord::putPermissions(*ui->MaskaSG, permissions.data());
    }

    // The card key is read only for format, delete and key change; other commands leave KlicKarty
    // as it was.
    if (any(ChipKindFormat | ChipKindDelete | ChipKindKeyChange)) {
        if (!GETMEMOHT(ui->CipKlicMemo, ui->CipKlicGroup, QStringLiteral("Přístupový klič ke kartě"), KlicKarty.data(),
                       false, int32_t(KlicKarty.size())))
            return false;
    }

    if (any(ChipKindRead | ChipKindRecord | ChipKindDelete)) {
        if (!GETMEMOHT(ui->AppKlicMemo, ui->AppKlicGroup, QStringLiteral("Přístupový klič k aplikaci"),
                       KlicAplikace.data(), false, int32_t(KlicAplikace.size())))
            return false;
        // Only when the key is in text mode and the memo is empty do bytes 0..5 become FF; bytes
        // 6..23 stay as GETMEMOHT left them.
        if (mifare && ui->AppKlicGroup->itemIndex() == TextMode && ui->AppKlicMemo->toPlainText().isEmpty())
            mifareTransportKey(KlicAplikace);
    }

    // The new application key is read for creating a record and for changing the card key.
    if (any(ChipKindRecord | ChipKindKeyChange)) {
        if (!GETMEMOHT(ui->NovyKlicMemo, ui->NovyKlicGroup, QStringLiteral("Nový klič k aplikaci"),
                       NovyKlicAplikace.data(), false, int32_t(NovyKlicAplikace.size())))
            return false;
        if (mifare && ui->NovyKlicGroup->itemIndex() == TextMode && ui->NovyKlicMemo->toPlainText().isEmpty())
            mifareTransportKey(NovyKlicAplikace);
    }

    // The authentication scheme: an item, or a number typed into the box.
    switch (platform::comboItemIndex(ui->AuthenticationSchemeCipCB)) {
    // The typed text must parse as a number in 0..255. Otherwise the user is told and focus
    // returns to the box.
    case -1: {
        int32_t scheme = 0;
        const bool number = numtext::ReadInteger(ui->AuthenticationSchemeCipCB->currentText(), scheme);
        if (number)
            ParametryCipu[3] = uint8_t(scheme);
        if (!number || scheme < 0 || scheme > 255) {
            platform::MessageDlg(QStringLiteral("Chybně zadané nové ověření karty (1-255)"), MsgDlgType::Error,
                                 platform::mbOK);
            SHOWFOCUS(ui->AuthenticationSchemeCipCB);
            return false;
        }
        break;
    }
    // The three listed items give fixed bytes, and any other index leaves byte 3 as it was. Item
    // 0's 0x0A is the value doubleDesKeysForBasicScheme looks for.
    case 0:
        ParametryCipu[3] = 0x0A;
        break;
    case 1:
        ParametryCipu[3] = 0x1A;
        break;
    case 2:
        ParametryCipu[3] = 0xAA;
        break;
    default:
        break;
    }

    // The value read, plus one and cut to a byte, goes to byte 4. The MIFARE helpers later set
    // byte 4 to 0, and the DES doubling tests it for 1.
    int32_t cardKeyType = 0;
    if (!TCOMBOBOX2INTEGER(ui->AuthenticationKeyCipCB, 1, 255, QStringLiteral("Typ klíče karty"), cardKeyType))
        return false;
    ParametryCipu[4] = uint8_t(cardKeyType + 1);

    // MeneneCisloKlice and TypNovehoKlice are kept for ZmenitKlicKartyBtnClick, which puts them
    // into ParametryCipu bytes 6 and 5 after this parse.
    if (any(ChipKindRead | ChipKindRecord | ChipKindKeyChange)) {
        if (!TEDIT2INTEGER(ui->MeneneCisloKliceEdit, 0, 255, QStringLiteral("Měněné číslo klíče"), MeneneCisloKlice))
            return false;
        int32_t newKeyType = 0;
        if (!TCOMBOBOX2INTEGER(ui->AuthenticationKeyNewCB, 1, 255, QStringLiteral("Typ klíče aplikace"), newKeyType))
            return false;
        TypNovehoKlice = newKeyType + 1;
    }

    if (any(ChipKindRead | ChipKindRecord | ChipKindDelete)) {
        int32_t value = 0;
        if (!TEDIT2INTEGER(ui->CipAddressEdit, 0, 255, QStringLiteral("Adresa"), value))
            return false;
        ParametryCipu[0] = uint8_t(value);
        // The application number fits in 24 bits and is stored most significant byte first in
        // bytes 5..7. For example, 0x123456 gives 12 34 56.
        if (!TEDIT2INTEGER(ui->CisloAplikaceEdit, 1, 16777215, QStringLiteral("Číslo aplikace"), value))
            return false;
        ParametryCipu[5] = uint8_t(value >> 16);
        ParametryCipu[6] = uint8_t(value >> 8);
        ParametryCipu[7] = uint8_t(value);
        if (!TEDIT2INTEGER(ui->FileCipEdit, 0, 255, QStringLiteral("Soubor"), value))
            return false;
        ParametryCipu[8] = uint8_t(value);
    }

    if (any(ChipKindRead | ChipKindRecord | ChipKindDelete | ChipKindKeyChange)) {
        int32_t value = 0;
        // Byte 1 takes the key number and byte 2 is cleared, for every kind that uses a key.
        if (!TEDIT2INTEGER(ui->KeyCipEdit, 0, 255, QStringLiteral("Číslo klíče"), value))
            return false;
        ParametryCipu[1] = uint8_t(value);
        ParametryCipu[2] = 0;
    }

    // Byte 10 is the key count (1..16). Byte 9 holds the four Cfg boxes as bits 0..3 (Cfg0 and
    // Cfg2 ticked give 5). Bytes 11..13 are fixed at 3, 0, 0. Byte 14 holds the create
    // application, create file and change key boxes as bits 0..2.
    if (any(ChipKindRecord)) {
        int32_t keyCount = 0;
        if (!TEDIT2INTEGER(ui->PocetKlicuCipEdit, 1, 16, QStringLiteral("Počet klíčů"), keyCount))
            return false;
        ParametryCipu[10] = uint8_t(keyCount);
        ParametryCipu[9] = uint8_t((ui->Cfg0CB->isChecked() ? 1 : 0) | (ui->Cfg1CB->isChecked() ? 2 : 0) |
                                   (ui->Cfg2CB->isChecked() ? 4 : 0) | (ui->Cfg3CB->isChecked() ? 8 : 0));
        ParametryCipu[11] = 3;
        ParametryCipu[12] = 0;
        ParametryCipu[13] = 0;
        ParametryCipu[14] =
            uint8_t((ui->VytvoritAplikaciCB->isChecked() ? 1 : 0) | (ui->VytvoritSouborCB->isChecked() ? 2 : 0) |
                    (ui->ZmenitKlicCB->isChecked() ? 4 : 0));

        // The holder's name is read from the edit only for a record, at the end after every check.
        setHolderName(ui->JmenoUzivateleEdit->text());

        // ZaznamCipu is put together here: the fixed part in bytes 0..23, the permissions in bytes
        // 24..38, and the limits in bytes 39..47. Bytes from 48 on are not written here.
        std::copy(fixedPart.begin(), fixedPart.end(), ZaznamCipu.begin());
        std::copy(permissions.begin(), permissions.end(), ZaznamCipu.begin() + 24);
        chiprecord::putLimits(limits, ZaznamCipu.data());
    }
    return true;
}

// The slot is zero-filled first, so a shorter name is followed by zeros that textUpToZero stops
// at. A longer UTF-8 name is cut at the array's size.
void TKardimoPN512Form::setHolderName(const QString &text)
{
    const QByteArray name = text.toUtf8();
    JmenoNositele.fill(0);
    std::copy_n(name.constData(), std::min<qsizetype>(name.size(), qsizetype(JmenoNositele.size())),
                JmenoNositele.begin());
}

// Bytes 0..5 (key A) stay. Key B, entered in bytes 6..11, is saved first because the access bits
// then overwrite bytes 6..9. Key B is then written to bytes 10..15, giving A | FF 07 80 FF | B.
// Bytes 16..23 are untouched.
void TKardimoPN512Form::makeMifareTrailer(std::array<uint8_t, 24> &slot)
{
    uint8_t keyB[6];
    std::copy(slot.begin() + 6, slot.begin() + 12, keyB);
    const uint8_t accessBits[4] = {0xFF, 0x07, 0x80, 0xFF};
    std::copy(accessBits, accessBits + 4, slot.begin() + 6);
    std::copy(keyB, keyB + 6, slot.begin() + 10);
}

// ---- Data blocks ---------------------------------------------------------------------------------------

namespace {

// How often a fresh salt is drawn for one block, and how often the command logs in again for a new key,
// before the block is given up. Under a code table that is no permutation about one login key in six does
// not give back a block of odd length: with three more logins a command gave a block up about once in a
// thousand, with eight about once in ten million.
constexpr int SaltDraws = 64;
// logInAgainFor makes at most this many new logins. After them, it reports the first block that
// still would not come back.
constexpr int ExtraLogins = 8;

// The reader deciphers a loaded block with the salt, then with the login key. The cipher does not undo
// every block of odd length, so each stage is tried here on a copy before the block is sent.
bool stageRestores(const uint8_t *key, const uint8_t *enciphered, const uint8_t *plain, int32_t n)
{
    // The deciphering works on a copy, so the enciphered input stays as it is. It uses the same 8
    // and 3 × n arguments as the ENCRYPTHKX calls, so the round trip runs with the same parameters
    // on both sides.
    std::vector<uint8_t> copy(enciphered, enciphered + n);
    decryptHkx(CODETABLE, key, copy.data(), 8, n, 3 * n);
    return std::equal(copy.begin(), copy.end(), plain);
}

// Whether the login key's stage gives the block back (it depends on the key and the data only).
bool loginKeyRestores(const uint8_t *data, int32_t n)
{
    // The block is enciphered with KLIC on a copy and then deciphered; data itself is never
    // changed.
    std::vector<uint8_t> enciphered(data, data + n);
    ENCRYPTHKX(KLIC.data(), enciphered.data(), 8, n, 3 * n);
    return stageRestores(KLIC.data(), enciphered.data(), data, n);
}

// The first block that the current login key would not give back, or null.
const TKardimoPN512Form::LoadedBlock *firstUnrestorable(const std::vector<TKardimoPN512Form::LoadedBlock> &blocks)
{
    // Blocks are searched in load order, so the error names the earliest failing block.
    const auto found = std::find_if(blocks.begin(), blocks.end(), [](const TKardimoPN512Form::LoadedBlock &block) {
        return !loginKeyRestores(block.data.data(), int32_t(block.data.size()));
    });
    return found == blocks.end() ? nullptr : &*found;
}

// kind is the block number as loaded (1..6 for the chip commands here), and the message shows it.
void unrestorableBlock(uint32_t kind)
{
    platform::MessageDlg(QStringLiteral("Blok dat ") + QString::number(kind) +
                             QStringLiteral(" nelze zašifrovat tak, aby jej zařízení správně dešifrovalo"),
                         MsgDlgType::Error, platform::mbAbort);
}

} // namespace

// Only at the enciphered level is the block tested. When KLIC would not give it back, the blocks
// sent since the last login are collected together with this one, and logins are repeated until
// all of them pass. The earlier blocks are then sent again under the new key, and finally this
// one. For example: blocks 2 and 1 were sent and block 3 fails, so the form logs in again, sends 2
// and 1 again, then sends 3.
bool TKardimoPN512Form::LOADDEVICEDATA(uint32_t address, uint32_t kind, int32_t offset, const uint8_t *data, int32_t n)
{
    if (UrovenPristupu == EncipheredLevel && !loginKeyRestores(data, n)) {
        // A new login gives a new key; the blocks already loaded for this command go again under it.
        std::vector<LoadedBlock> blocks = std::move(BlocksSinceLogin);
        blocks.push_back({address, kind, offset, std::vector<uint8_t>(data, data + n)});
        if (!logInAgainFor(address, blocks))
            return false;
        // The new block is left out of the resend because the final send below carries it.
        blocks.pop_back();
        for (const LoadedBlock &block : blocks) {
            if (!sendDataBlock(block.address, block.kind, block.offset, block.data.data(), int32_t(block.data.size())))
                return false;
        }
    }
    return sendDataBlock(address, kind, offset, data, n);
}

// Each try logs in again with PosledniHeslo, and a result of 0 ends the attempts as failed. A
// login at any level other than the enciphered one has no cipher stage to check, so it counts as
// success.
bool TKardimoPN512Form::logInAgainFor(uint32_t address, const std::vector<LoadedBlock> &blocks)
{
    for (int login = 0; login < ExtraLogins; ++login) {
        UrovenPristupu = PRISTUP(int32_t(address), PosledniHeslo, true);
        if (UrovenPristupu == 0)
            return false;
        if (UrovenPristupu != EncipheredLevel || !firstUnrestorable(blocks))
            return true;
    }
    // The loop only gets here when its last login still left a failing block, so firstUnrestorable
    // is not null here.
    unrestorableBlock(firstUnrestorable(blocks)->kind);
    return false;
}

// The sum is taken over the plain data before enciphering. expected is the low byte of that sum
// plus n: data 01 02 03 (n = 3) gives 6 + 3 = 9.
bool TKardimoPN512Form::sendDataBlock(uint32_t address, uint32_t kind, int32_t offset, const uint8_t *data, int32_t n)
{
    uint32_t sum = 0;
    for (int32_t i = 0; i < n; ++i)
        sum += data[i];
    const uint8_t expected = uint8_t(sum + uint32_t(n));

    const bool enciphered = UrovenPristupu == EncipheredLevel;
    // An enciphered block carries an 8-byte salt after its data, so both the length byte and the
    // packet length grow by 8.
    const int32_t extra = enciphered ? 8 : 0;
    TPOLE packet{};
    uint8_t *frame = packet.data() + 4;
    frame[0] = DataFrameType;
    frame[1] = uint8_t(address);
    frame[2] = PcAddress;
    frame[4] = 0;
    // This length counts the data, bytes 6..9 and the salt. For example, a 24-byte enciphered key
    // gives 24 + 4 + 8 = 36.
    frame[5] = uint8_t(n + 4 + extra);
    frame[6] = LoadDataBlock;
    frame[7] = uint8_t(kind);
    frame[8] = enciphered ? EncipheredLevel : 0;
    frame[9] = uint8_t(offset);
    std::copy(data, data + n, frame + 10);
    if (enciphered) {
        // KLIC's stage runs once. underKey keeps its result so that each salt draw starts again
        // from the same bytes. Only the salt stage needs testing here, because the login stage was
        // tested before the send.
        ENCRYPTHKX(KLIC.data(), frame + 10, 8, n, 3 * n);
        const std::vector<uint8_t> underKey(frame + 10, frame + 10 + n);
        uint8_t *salt = frame + 10 + n;
        for (int draw = 0;; ++draw) {
            if (draw == SaltDraws) {
                unrestorableBlock(kind);
                return false;
            }
            for (int32_t i = 0; i < 8; ++i)
                salt[i] = uint8_t(platform::RandomBelow(255));
            std::copy(underKey.begin(), underKey.end(), frame + 10);
            ENCRYPTHKX(salt, frame + 10, 8, n, 3 * n);
            if (stageRestores(salt, frame + 10, underKey.data(), n))
                break;
        }
    }
    // For example, a 24-byte enciphered block gives 24 + 11 + 8 = 43.
    PREPARESTDPAKET(packet.data(), 2, n + 11 + extra);

    const auto failure = [](const QString &text) {
        platform::MessageDlg(text, MsgDlgType::Error, platform::mbAbort);
        return false;
    };
    // The acknowledgement names the block only by its sum: the link takes one only when it cannot be a
    // late one of an earlier block with the same sum.
    TPOLE answer{};
    // The answer bytes are shown in the messages: byte 5 for a wrong code and byte 6 for a wrong
    // sum.
    switch (sendDataFrame(packet, LoadDataBlock, expected, LoadAckMs, answer)) {
    case TDataAck::NoAnswer:
        return failure(QStringLiteral("Zařízení nepotvrdilo zápis pro ") + QString::number(kind));
    case TDataAck::WrongCode:
        return failure(QStringLiteral("Zařízení odpovědělo chybně:") + QString::number(answer[5]) +
                       QStringLiteral(" mělo být:") + QString::number(LoadDataBlock));
    case TDataAck::WrongSum:
        return failure(QStringLiteral("Chyba kontrolního součtu (je ") + QString::number(answer[6]) +
                       QStringLiteral(" má být ") + QString::number(expected) + QLatin1Char(')'));
    case TDataAck::Acknowledged:
        break;
    }
    // Only acknowledged enciphered blocks are remembered, so that LOADDEVICEDATA can send them
    // again after a new login. Plain blocks never need to be sent again.
    if (enciphered)
        BlocksSinceLogin.push_back({address, kind, offset, std::vector<uint8_t>(data, data + n)});
    return true;
}

// ---- Command start and end -----------------------------------------------------------------------------

void TKardimoPN512Form::WFCDONE(platform::MsgDlgType type, const QString &text)
{
    // Ended without its answer (an error, another command's answer): the reader must not keep it armed.
    ChipCommand.stopWaiting();
    Timer1->stop();
    Timer2->stop();
    setEnabled(true);
    ProgressForm->hide();
    // Custom ends the wait without a message, for callers that show the result themselves.
    if (type == MsgDlgType::Custom)
        return;
    // Error gets the Abort button; every other type gets OK.
    platform::MessageDlg(text, type, type == MsgDlgType::Error ? platform::mbAbort : platform::mbOK);
}

// The steps run in order: check the fields, check the reader, log in with the typed password,
// adjust the blocks, load them, arm the command and start polling. Any failing step returns before
// the next one. The loads point into the form's arrays, so changes made by adjust, such as
// doubling a key, reach the loaded bytes.
void TKardimoPN512Form::startChipCommand(int32_t kinds, int32_t code, const QString &notAcknowledged,
                                         const std::function<void()> &adjust, const std::vector<ChipLoad> &loads)
{
    if (!CONVERTCIP(kinds))
        return;
    if (!ReaderConnected())
        return;
    UrovenPristupu = PRISTUP(UART_DEVID, ui->HesloEdit->text(), true);
    if (UrovenPristupu == 0)
        return;
    if (adjust)
        adjust();
    if (!loadChipBlocks(UART_DEVID, loads))
        return;
    // readChipButton names the button that later messages refer to for checking the chip's state.
    if (!ChipCommand.arm(UART_DEVID, code, chipoutcome::readChipButton())) {
        platform::MessageDlg(ChipCommand.notArmed(notAcknowledged), MsgDlgType::Error, platform::mbAbort);
        return;
    }
    beginChipWait(Timer1);
}

bool TKardimoPN512Form::oneLoginKeyFor(uint32_t address, const std::vector<ChipLoad> &loads)
{
    // Below the enciphered level the blocks are sent without a cipher, so there is nothing to
    // test.
    if (UrovenPristupu != EncipheredLevel)
        return true;
    // Every block of the command goes under one login key: when one of them would not come back from the
    // reader's deciphering, log in again before the first load.
    std::vector<LoadedBlock> blocks;
    for (const ChipLoad &load : loads)
        blocks.push_back({address, load.kind, load.offset, std::vector<uint8_t>(load.data, load.data + load.length)});
    // The blocks are tested before anything is sent. One new login up front then avoids sending
    // blocks again inside LOADDEVICEDATA.
    return !firstUnrestorable(blocks) || logInAgainFor(address, blocks);
}

// LOADDEVICEDATA still tests each block while sending, as a fallback.
bool TKardimoPN512Form::loadChipBlocks(uint32_t address, const std::vector<ChipLoad> &loads)
{
    if (!oneLoginKeyFor(address, loads))
        return false;
    for (const ChipLoad &load : loads) {
        if (!LOADDEVICEDATA(address, load.kind, load.offset, load.data, load.length))
            return false;
    }
    return true;
}

// Block kinds 1..6 in load order. The 64-byte record goes as two loads of kind 3, at offsets 0 and
// 32 with 32 bytes each. openingKey is the key that opens the card.
std::vector<TKardimoPN512Form::ChipLoad> TKardimoPN512Form::createRecordLoads(const uint8_t *openingKey) const
{
    return {{1, 0, openingKey, 24},          {2, 0, ParametryCipu.data(), 15},
            {3, 0, ZaznamCipu.data(), 32},   {3, 32, ZaznamCipu.data() + 32, 32},
            {4, 0, KlicAplikace.data(), 24}, {5, 0, NovyKlicAplikace.data(), 24},
            {6, 0, JmenoNositele.data(), 32}};
}

// beginChipWait is called only after the command is armed. It shows the window, starts the poll
// and disables the form; WFCDONE or chipWaitGoesOn later enable the form again.
void TKardimoPN512Form::beginChipWait(QTimer *poll)
{
    // The command goes on after the handler: its poll's ticks are steps of it. Were it not kept (another
    // window keeps an operation), nothing would poll it: it is cancelled at once, and told as after Stop.
    const PendingChipCommand::Kept kept = ChipCommand.keep();
    if (!kept) {
        const QString text = ChipCommand.stopped(kept.ended);
        if (!text.isEmpty())
            platform::MessageDlg(text, MsgDlgType::Warning, platform::mbOK);
        return;
    }

    // chipWindowMs() later reads this window back from the gauge's maximum.
    ProgressForm->ShowChipWait(ChipWindowMs);

    poll->start();
    setEnabled(false);
}

// ---- The command buttons -------------------------------------------------------------------------------

namespace {

bool isMifare(const TKardimoPN512Form &form)
{
    return form.ui->TypCipuCB->currentIndex() == MifareItem;
}

bool isDesfire(const TKardimoPN512Form &form)
{
    return form.ui->TypCipuCB->currentIndex() == DesfireItem;
}

// MIFARE: the card is opened with the application key, and the key type byte is 0.
void mifareCardKeyFromApplicationKey(TKardimoPN512Form &form)
{
    // On MIFARE the whole application key array is copied into KlicKarty. That is the array the
    // format and delete loads send as block 1.
    if (isMifare(form)) {
        form.KlicKarty = form.KlicAplikace;
        form.ParametryCipu[4] = 0;
    }
}

// MIFARE: the new key becomes the sector trailer, and the key type byte is 0.
void mifareTrailerAsNewKey(TKardimoPN512Form &form)
{
    if (isMifare(form)) {
        TKardimoPN512Form::makeMifareTrailer(form.NovyKlicAplikace);
        form.ParametryCipu[4] = 0;
    }
}

// The basic scheme with a DES key: both application keys doubled.
void doubleDesKeysForBasicScheme(TKardimoPN512Form &form)
{
    // Both ParametryCipu bytes must match. In VytvoritZaznamBtnClick, the MIFARE trailer step runs
    // first and sets byte 4 to 0, so MIFARE keys are never doubled there.
    if (form.ParametryCipu[3] == 0x0A && form.ParametryCipu[4] == 1) {
        doubleDesKey(form.KlicAplikace);
        doubleDesKey(form.NovyKlicAplikace);
    }
}

// The holder's name lies behind the record: four blocks on for MIFARE, in the next file for DESFire.
void nameBehindTheRecord(TKardimoPN512Form &form)
{
    // The address wraps modulo 256. CONVERTCIP writes bytes 0 and 8 again on every command, so the
    // shift does not build up across clicks. Other chip types are left unchanged.
    if (isMifare(form))
        form.ParametryCipu[0] = uint8_t(form.ParametryCipu[0] + 4);
    else if (isDesfire(form))
        form.ParametryCipu[8] = uint8_t(form.ParametryCipu[8] + 1);
}

} // namespace

void TKardimoPN512Form::FormatCipuBtnClick()
{
    // The operation is held for the whole handler. When begin gives a false operation, the click
    // does nothing.
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    // The confirmation defaults to No; any answer other than Yes returns before the fields are
    // read.
    const auto answer = platform::MessageDlg(
        QString(),
        QStringLiteral("Tento příkaz nefunguje správně z neznámých důvodů, může zablokovat kartu, chcete pokračovat"),
        MsgDlgType::Confirmation, platform::mbYes | platform::mbNo, platform::mbNo);
    if (answer != platform::ModalResult::Yes)
        return;
    // The format loads send KlicKarty, which the MIFARE adjust has just filled from the
    // application key.
    startChipCommand(ChipKindFormat, ChipFormat, QStringLiteral("Nepotvrzen příkaz pro smazání aplikace"),
                     [this] { mifareCardKeyFromApplicationKey(*this); },
                     {{1, 0, KlicKarty.data(), 24}, {2, 0, ParametryCipu.data(), 15}});
}

void TKardimoPN512Form::VymazatAppBtnClick()
{
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    startChipCommand(ChipKindDelete, ChipDeleteApplication, QStringLiteral("Nepotvrzen příkaz pro smazání aplikace"),
                     [this] { mifareCardKeyFromApplicationKey(*this); },
                     {{1, 0, KlicKarty.data(), 24}, {2, 0, ParametryCipu.data(), 15}});
}

void TKardimoPN512Form::VymazatSouborBtnClick()
{
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    // Deleting a file opens with the application key and needs no adjust.
    startChipCommand(ChipKindDelete, ChipDeleteFile, QStringLiteral("Nepotvrzen příkaz pro smazání souboru"), {},
                     {{1, 0, KlicAplikace.data(), 24}, {2, 0, ParametryCipu.data(), 15}});
}

void TKardimoPN512Form::ZmenitKlicKartyBtnClick()
{
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    // The card key goes to the reader as entered; only a new key of the DES type is doubled.
    startChipCommand(
        ChipKindKeyChange, ChipChangeCardKey, QStringLiteral("Nepotvrzen příkaz pro změnu klíče karty"),
        [this] {
            // On MIFARE the trailer is built first. The DES doubling depends only on
            // TypNovehoKlice. Bytes 6 and 5 then take the key number and type; for a key change
            // CONVERTCIP does not write those two bytes.
            mifareTrailerAsNewKey(*this);
            if (TypNovehoKlice == 1)
                doubleDesKey(NovyKlicAplikace);
            ParametryCipu[6] = uint8_t(MeneneCisloKlice);
            ParametryCipu[5] = uint8_t(TypNovehoKlice);
        },
        {{1, 0, KlicKarty.data(), 24}, {2, 0, ParametryCipu.data(), 15}, {5, 0, NovyKlicAplikace.data(), 24}});
}

void TKardimoPN512Form::PrecistCipBtnClick()
{
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    // The parameters are loaded before the application key.
    startChipCommand(ChipKindRead, ChipReadRecord, QStringLiteral("Nepotvrzen příkaz pro čtení čipu"), {},
                     {{2, 0, ParametryCipu.data(), 15}, {1, 0, KlicAplikace.data(), 24}});
}

void TKardimoPN512Form::PrecitstJmenoBtnClick()
{
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    // The name is read without a key.
    startChipCommand(ChipKindRead, ChipReadName, QStringLiteral("Nepotvrzen příkaz pro čtení jména"),
                     [this] { nameBehindTheRecord(*this); }, {{2, 0, ParametryCipu.data(), 15}});
}

void TKardimoPN512Form::VytvoritZaznamBtnClick()
{
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    // ChipKindAll makes CONVERTCIP read every section. The card key opens the chip through
    // createRecordLoads.
    startChipCommand(
        ChipKindAll, ChipCreateRecord, QStringLiteral("Nepotvrzen příkaz pro vytvoření záznamu"),
        [this] {
            mifareTrailerAsNewKey(*this);
            doubleDesKeysForBasicScheme(*this);
        },
        createRecordLoads(KlicKarty.data()));
}

void TKardimoPN512Form::ZmenitZaznamBtnClick()
{
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    // The record is changed with the application key; no trailer is built.
    startChipCommand(ChipKindAll, ChipChangeRecord, QStringLiteral("Nepotvrzen příkaz pro změnu záznamu"),
                     [this] { doubleDesKeysForBasicScheme(*this); },
                     {{2, 0, ParametryCipu.data(), 15},
                      {1, 0, KlicAplikace.data(), 24},
                      {3, 0, ZaznamCipu.data(), 32},
                      {3, 32, ZaznamCipu.data() + 32, 32}});
}

void TKardimoPN512Form::ZmenitJmenoBtnClick()
{
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    // The whole page is checked, so the block, the key and the name are fresh before the name's place is
    // taken from the record's.
    startChipCommand(
        ChipKindAll, ChipChangeName, QStringLiteral("Nepotvrzen příkaz pro změnu jména"),
        [this] {
            // The keys are doubled before the name's place is shifted. Both steps work on the
            // bytes CONVERTCIP has just written.
            doubleDesKeysForBasicScheme(*this);
            nameBehindTheRecord(*this);
        },
        {{2, 0, ParametryCipu.data(), 15}, {1, 0, KlicAplikace.data(), 24}, {6, 0, JmenoNositele.data(), 32}});
}

// ---- Small handlers ------------------------------------------------------------------------------------

void TKardimoPN512Form::JCCardNameEditEnter()
{
    // Any focus on the card name edit hides the label saying the record was created.
    ui->ZaznamVytvorenLabel->hide();
}

void TKardimoPN512Form::JednoduchyCipSheetMouseDown()
{
    ui->ZaznamVytvorenLabel->hide();
}

void TKardimoPN512Form::PageControl1Change()
{
    ui->ZaznamVytvorenLabel->hide();
}

void TKardimoPN512Form::PridatDoSeznamuCBChange()
{
    ui->ZaznamVytvorenLabel->hide();
}

// ---- The answer ----------------------------------------------------------------------------------------

void TKardimoPN512Form::Timer1Timer()
{
    // Timer2 is stopped on every tick, even one that is not taken. Timer1 is stopped here too, and
    // only the Nothing case starts it again, so one poll step runs at a time.
    const ReaderOperation tick = ReaderOperation::tickOf(this);
    Timer2->stop();
    if (!tick)
        return;
    Timer1->stop();
    TPOLE frame{};
    // After "Stop", the answer the cancel read is the command's outcome.
    PendingChipCommand::Heard heard = ChipCommand.tick(frame, !ProgressForm->isVisible(), chipWindowMs());
    if (heard.kind == PendingChipCommand::Heard::AnotherAnswer) {
        // frame[7] holds the code of the answer that came in place of the command's.
        WFCDONE(MsgDlgType::Error, unsolicitedAnswer(frame[7]));
        return;
    }
    if (heard.kind == PendingChipCommand::Heard::Answer) {
        // A nonzero byte 8 is the reader's error. When the start was sent more than once,
        // afterRepeatedStart adds that the chip may have carried the command out anyway.
        if (frame[8] != 0) {
            WFCDONE(MsgDlgType::Error,
                    ChipCommand.afterRepeatedStart(QStringLiteral("Chyba při práci s kartou:") +
                                                       QString::fromStdString(GETPN512ERROR(frame[8])),
                                                   heard));
            return;
        }
        // PrikazKod picks how a successful answer is shown. A code not listed keeps waiting
        // through goesOn.
        switch (PrikazKod) {
        case ChipReadRecord:
            showReadRecord(frame);
            return;
        case ChipReadName: {
            // The name starts at byte 10, and its length is frame[5] minus the four bytes 6..9.
            // For example, frame[5] = 20 gives up to 16 bytes, cut at the first zero.
            ui->JmenoUzivateleEdit->setText(textUpToZero(frame.data() + 10, int32_t(frame[5]) - 4));
            WFCDONE(MsgDlgType::Custom, QString());
            ui->PageControl1->setCurrentWidget(ui->CipSheet);
            ui->JmenoUzivateleEdit->setFocus();
            ui->JmenoUzivateleEdit->selectAll();
            return;
        }
        case ChipCreateRecord:
            WFCDONE(MsgDlgType::Information, QStringLiteral("Záznam vytvořen"));
            return;
        case ChipDeleteApplication:
            WFCDONE(MsgDlgType::Information, QStringLiteral("Aplikace odstraněna"));
            return;
        case ChipDeleteFile:
            WFCDONE(MsgDlgType::Information, QStringLiteral("Soubor odstraněn"));
            return;
        case ChipChangeCardKey:
            WFCDONE(MsgDlgType::Information, QStringLiteral("Hlavní klíč je kartě změněn"));
            return;
        case ChipFormat:
            WFCDONE(MsgDlgType::Information, QStringLiteral("Čip naformátován"));
            return;
        case ChipChangeRecord:
            WFCDONE(MsgDlgType::Information, QStringLiteral("Záznam změněn"));
            return;
        case ChipChangeName:
            WFCDONE(MsgDlgType::Information, QStringLiteral("Jméno změněno"));
            return;
        default:
            heard = ChipCommand.goesOn(chipWindowMs());
            break;
        }
    }
    // Answers already finished above have returned; every other outcome is settled here.
    chipWaitGoesOn(heard, Timer1);
    // Stopped, or the time window over: what the chip may have done, and whether the cancel was taken.
    if (!heard.told.isEmpty())
        platform::MessageDlg(heard.told, MsgDlgType::Warning, platform::mbOK);
}

void TKardimoPN512Form::chipWaitGoesOn(const PendingChipCommand::Heard &heard, QTimer *poll)
{
    switch (heard.kind) {
    // Nothing: the gauge moves to the elapsed time and the poll starts again.
    case PendingChipCommand::Heard::Nothing:
        ProgressForm->ui->Gauge1->SetProgress(int32_t(heard.elapsedMs));
        poll->start();
        break;
    // Stopped: both timers stop and the form is enabled; the progress form is not hidden here.
    case PendingChipCommand::Heard::Stopped:
        Timer1->stop();
        Timer2->stop();
        setEnabled(true);
        break;
    // WindowOver: the poll stops, the form is enabled and the progress form is hidden.
    case PendingChipCommand::Heard::WindowOver:
        poll->stop();
        setEnabled(true);
        ProgressForm->hide();
        break;
    default:
        break;
    }
}

int32_t TKardimoPN512Form::chipWindowMs()
{
    // The window length is read back from the gauge's maximum, so the poll uses the value set when
    // the wait was shown.
    return ProgressForm->ui->Gauge1->MaxValue();
}

QString TKardimoPN512Form::unsolicitedAnswer(uint8_t code)
{
    // Always two uppercase hex digits: code 10 gives "0x0A".
    return QStringLiteral("Nevyžádaná odpověď 0x") + QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
}

bool TKardimoPN512Form::waitForNameFrame(QString &name)
{
    TPOLE nameFrame{};
    int waits = 0;
    // Only timeouts count toward NameWaits. A frame of another kind loops again without counting,
    // so a steady stream of other frames keeps the loop going.
    while (waits < NameWaits) {
        if (!WAITFORMESSAGE(DataFrameType, uint32_t(PrikazAdresa), AnswerWaitMs, nameFrame)) {
            ++waits;
            continue;
        }
        if (nameFrame[6] != NameFrame)
            continue;
        // The name starts at byte 8, and its length is frame[5] minus the two bytes 6..7.
        name = textUpToZero(nameFrame.data() + 8, int32_t(nameFrame[5]) - 2);
        return true;
    }
    return false;
}

void TKardimoPN512Form::showReadRecord(TPOLE &frame)
{
    // Record bytes start at frame byte 10. When byte 9 says enciphered, the first 48 bytes are
    // deciphered in place with KlicRelace.
    uint8_t *record = frame.data() + 10;
    if (frame[9] == EncipheredLevel)
        DECRYPTHKX(KlicRelace.data(), record, 8, 48, 144);

    LOADHTMEMO(ui->PevnaCipMemo, ui->PevnaCipGroup, record, 24);
    // Row r shows bit (r − 1) % 8 of byte 24 + (r − 1) / 8. For example, row 10 is bit 1 of byte
    // 25. Rows from 121 on fall past byte 38 and show 0.
    for (int r = 1; r < ui->MaskaSG->RowCount(); ++r) {
        const int index = 24 + (r - 1) / 8;
        // Rows past the record's permission bytes have no bit of their own.
        const bool allowed = index <= 38 && (record[index] >> ((r - 1) % 8) & 1) != 0;
        ui->MaskaSG->SetCells(1, r, allowed ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Only the low seven bits of byte 39 reach the days text.
    ui->PovoleneDnyEdit->setText(TVyberDnuForm::daysText(record[39] & 0x7F));
    ui->OdHodEdit->setText(QString::number(record[40]));
    ui->OdMinEdit->setText(QString::number(record[41]));
    ui->DoHodEdit->setText(QString::number(record[42]));
    ui->DoMinEdit->setText(QString::number(record[43]));
    // The user numbers are least significant byte first, as putLimits writes them. For example, 34
    // 12 gives 4660.
    ui->RozsahOdEdit->setText(QString::number(record[44] | record[45] << 8));
    ui->RozsahDoEdit->setText(QString::number(record[46] | record[47] << 8));

    // The holder's name follows in a frame of its own; other frames in between are passed over.
    ui->JmenoUzivateleEdit->setText(QString());
    QString name;
    const bool named = waitForNameFrame(name);
    if (named)
        ui->JmenoUzivateleEdit->setText(name);
    // The wait is closed quietly and the chip tab is shown; only when no name frame came does an
    // error follow.
    WFCDONE(MsgDlgType::Custom, QString());
    ui->PageControl1->setCurrentWidget(ui->CipSheet);
    if (!named)
        WFCDONE(MsgDlgType::Error, QStringLiteral("Chyba při čtení jména karty"));
}
