// "Zkontrolovat": every configuration control read in a fixed order into the configuration record.
#include "app/windows/KardimoPN512Unit.h"

#include "ui_KardimoPN512Unit.h"

#include "link/crypt.h"
#include "platform/ComboBoxes.h"
#include "platform/MessageDialogs.h"
#include "platform/NumberText.h"
#include "platform/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Only shows the error box. Unlike the field routines it does not move the focus, so each caller
// below calls SHOWFOCUS itself before returning.
void checkError(const char *text)
{
    platform::MessageDlg(QString::fromUtf8(text), platform::MsgDlgType::Error, platform::mbOK);
}

// A combo box whose items stand for codes: a selected item gives its code; a typed value is read (as
// hexadecimal when asked) and must lie in 0..255.
bool readCode(QComboBox *combo, std::initializer_list<int32_t> itemCodes, bool hexadecimal, int32_t &value)
{
    // A selected item gives the code at the same position in itemCodes. An item past the end of
    // the list leaves value untouched. In NahradaCB the list has 16 codes, so item 16 keeps
    // whatever the record already holds.
    const int index = platform::comboItemIndex(combo);
    if (index >= 0) {
        if (index < int(itemCodes.size()))
            value = *(itemCodes.begin() + index);
        return true;
    }
    // The '$' prefix makes ReadInteger read the typed text as hexadecimal. For example, "10" typed
    // into DefaultLEDCB becomes "$10", which gives 16.
    const QString text = hexadecimal ? QLatin1Char('$') + combo->currentText() : combo->currentText();
    int32_t typed = 0;
    // Text that cannot be read, or a number outside 0..255, is refused and value is not written.
    if (!numtext::ReadInteger(text, typed) || typed < 0 || typed > 255)
        return false;
    value = typed;
    return true;
}

// The result decides which of the two messages for a frame is shown.
enum class FrameResult { Good, BadHex, BadLength };

// A bus frame typed as hexadecimal pairs (blanks allowed): its byte 3 is its length, 6 to 16 bytes.
FrameResult readFrame(const QString &typed, std::array<uint8_t, 16> &frame)
{
    // The frame is cleared first so that bytes past the typed ones are zero. An empty field
    // therefore gives an all-zero frame.
    frame.fill(0);
    QString text = typed;
    text.remove(QLatin1Char(' '));
    // An empty field counts as valid. An all-zero frame has byte 3 equal to 0, which frameText
    // shows as an empty field again, so an empty frame survives a load and a check unchanged.
    if (text.isEmpty())
        return FrameResult::Good;
    int count = 0;
    // Each step takes two characters, and a last single digit is read alone. Pairs after the 16th
    // are still counted but not stored, so 18 pairs give a count of 18 and fail the length test.
    for (qsizetype i = 0; i < text.size(); i += 2, ++count) {
        int32_t value = 0;
        if (!numtext::ReadInteger(QLatin1Char('$') + text.mid(i, 2), value))
            return FrameResult::BadHex;
        if (count < int(frame.size()))
            frame[size_t(count)] = uint8_t(value);
    }
    // Byte 3 must equal the number of pairs typed. For example, "01 02 03 06 05 06" is 6 bytes
    // with byte 3 equal to 6, so it is Good; the same text with "07" in place of the 06 at byte 3
    // is BadLength.
    return frame[3] >= 6 && frame[3] <= 16 && frame[3] == count ? FrameResult::Good : FrameResult::BadLength;
}

} // namespace

// The controls are read into the local record r, and the first failure returns. Konfigurace
// changes only when every field has been read, and KonfiguraceOK tells callers whether it did.
void TKardimoPN512Form::ZmenitButtonClick()
{
    // Cleared before any read, so every early return below leaves it false.
    KonfiguraceOK = false;
    TKardimoPN512 r;

    int32_t id = 0;
    // IDZarizeni takes any number that can be read, and the 1..254 range is tested only after that
    // assignment.
    const bool idRead = numtext::ReadInteger(ui->IDEdit->text(), id);
    if (idRead)
        IDZarizeni = id;
    if (!idRead || id < 1 || id > 254) {
        checkError("Chybně zadané ID (1-254)");
        return;
    }

    // The TEDIT2* and TCOMBOBOX2INTEGER routines report the error and focus the control
    // themselves, so the caller only has to return.
    if (!TEDIT2INTEGER(ui->OznamovatEdit, 0, 255, QStringLiteral("Oznamovat"), r.Oznamovat))
        return;
    if (!TCOMBOBOX2INTEGER(ui->TypOznameniCB, 0, 255, QStringLiteral("Typ oznámení"), r.TypOznameni))
        return;
    // The value is read with one decimal place and stored in tenths: "2.5" gives 25. The range
    // 1..65535 therefore means 0.1 to 6553.5 as typed, and LOADDATA divides by 10 to show it.
    if (!TEDIT2INTEGER0X(ui->CasReleEdit, 1, 65535, 1, QStringLiteral("Čas relé"), r.CasRele))
        return;
    // The items stand for the codes 0, 1, 4 and 16. A typed value is read as hexadecimal, which
    // matches the hex2 text that LOADDATA shows for codes that have no item.
    if (!readCode(ui->DefaultLEDCB, {0, 1, 4, 16}, true, r.DefaultLED)) {
        checkError("Chybně zadaná výchozí LED (0-255)");
        SHOWFOCUS(ui->DefaultLEDCB);
        return;
    }
    // AutoBeep is kept in hundredths, so "1.25" gives 125. ZmenaLED takes three unsigned
    // comma-separated bytes.
    if (!TEDIT2INTEGER(ui->sndAutoOpenEdit, 0, 255, QStringLiteral("Zvuk auto otevření"), r.sndAutoOpen) ||
        !TEDIT2INTEGER(ui->sndOpenEdit, 0, 255, QStringLiteral("Zvuk otevření"), r.sndOpen) ||
        !TEDIT2INTEGER(ui->sndDeniedEdit, 0, 255, QStringLiteral("Zvuk zamítnutí"), r.sndDenied) ||
        !TEDIT2INTEGER(ui->HlasitostEdit, 0, 255, QStringLiteral("Hlasitost"), r.Hlasitost) ||
        !TEDIT2INTEGER0X(ui->AutoBeepEdit, 0, 255, 2, QStringLiteral("Automatické pípnutí"), r.AutoBeep) ||
        !USPORADANIRES(ui->ZmenaLEDEdit, QStringLiteral("Změna LED"), r.ZmenaLED.data(), 3))
        return;
    // Item 16 ("Neznámý") stands for no code: the field keeps its zero.
    if (!readCode(ui->NahradaCB, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 32, 33, 34, 35, 64, 65}, false, r.Nahrada)) {
        // The message is shown only for a typed value that cannot be read or lies outside 0..255.
        checkError("Chybně zadaná náhrada (0-255)");
        SHOWFOCUS(ui->NahradaCB);
        return;
    }
    // TCOMBOBOX2INTEGER stores the index of a selected item as it stands. Only a typed number is
    // checked against 0..255.
    if (!TEDIT2INTEGER(ui->ZmenaDelkyEdit, 0, 32, QStringLiteral("Změna délky"), r.ZmenaDelky) ||
        !TCOMBOBOX2INTEGER(ui->SifrovaniCB, 0, 255, QStringLiteral("Šifrování komunikace"), r.Sifrovani) ||
        !TCOMBOBOX2INTEGER(ui->PristupZamkuCB, 0, 255, QStringLiteral("Přístup k zámku"), r.PristupZamku))
        return;
    // The items stand for the codes 136, 150 and 153, in the same order as loadCode uses in
    // LOADDATA.
    if (!readCode(ui->ZpravaZJednotkyCB, {136, 150, 153}, false, r.ZpravaZJednotky)) {
        checkError("Chybně zadaný typ zprávy z jednotky (0-255)");
        SHOWFOCUS(ui->ZpravaZJednotkyCB);
        return;
    }

    // Eight signed byte values between commas; an empty piece is 0, the low eight bits are stored.
    {
        // Empty text is refused. Pieces after the eighth are ignored, and missing pieces count as
        // 0. For example, "5,-3" stores 5, then 0xFD (which reads back as -3), then six zeros. No
        // range is tested: 200 is stored as -56.
        const QString text = ui->UsporadaniEdit->text();
        bool good = !text.isEmpty();
        const QStringList pieces = text.split(QLatin1Char(','));
        for (int i = 0; good && i < 8; ++i) {
            const QString piece = i < pieces.size() ? pieces[i] : QString();
            int64_t value = 0;
            if (piece.isEmpty())
                value = 0;
            else
                good = numtext::ReadInteger64(piece, value);
            r.Usporadani[size_t(i)] = int8_t(uint8_t(value & 0xFF));
        }
        if (!good) {
            checkError("Chybně zadané uspořádání (max 8 hodnot -127 až 127 oddělených čárkami)");
            SHOWFOCUS(ui->UsporadaniEdit);
            return;
        }
    }

    // One byte in the image.
    if (!TEDIT2INTEGER(ui->SifrovaneOtevreniEdit, 0, 255, QStringLiteral("Cíl šifrovaného otevření"),
                       r.SifrovaneOtevreni))
        return;

    // Each entry pairs an edit with its destination in r and its two messages, so both frames go
    // through one loop.
    const struct
    {
        QLineEdit *edit;
        std::array<uint8_t, 16> *frame;
        const char *badHex;
        const char *badLength;
    } frames[] = {
        {ui->ZpravaOtevreniEdit, &r.ZpravaOtevreni, "Chybně zadaná zpráva pro otevření (hex)",
         "Chybně zadaná zpráva pro otevření (délka)"},
        {ui->ZpravaZavreniEdit, &r.ZpravaZavreni, "Chybně zadaná zpráva pro zavření (hex)",
         "Chybně zadaná zpráva pro zavření (délka)"},
    };
    // The opening frame is checked before the closing one, and the first bad frame stops the whole
    // check.
    for (const auto &f : frames) {
        const FrameResult result = readFrame(f.edit->text(), *f.frame);
        if (result != FrameResult::Good) {
            checkError(result == FrameResult::BadHex ? f.badHex : f.badLength);
            SHOWFOCUS(f.edit);
            return;
        }
    }

    // Entry k in each array belongs to device k+1, which matches the names used in the messages
    // and the ZarizeniID and ZarizeniPrikaz indexes.
    QLineEdit *const devices[] = {ui->ZarizeniEdit1, ui->ZarizeniEdit2, ui->ZarizeniEdit3, ui->ZarizeniEdit4,
                                  ui->ZarizeniEdit5, ui->ZarizeniEdit6, ui->ZarizeniEdit7, ui->ZarizeniEdit8};
    QComboBox *const commands[] = {ui->PrikazCB1, ui->PrikazCB2, ui->PrikazCB3, ui->PrikazCB4,
                                   ui->PrikazCB5, ui->PrikazCB6, ui->PrikazCB7, ui->PrikazCB8};
    for (int k = 0; k < 8; ++k) {
        int32_t value = 0;
        if (!TEDIT2INTEGER(devices[k], 0, 255, QStringLiteral("Zařízení %1 ID").arg(k + 1), value))
            return;
        r.ZarizeniID[size_t(k)] = uint8_t(value);
    }
    for (int k = 0; k < 8; ++k) {
        int32_t value = 0;
        if (!TCOMBOBOX2INTEGER(commands[k], 0, 255, QStringLiteral("Zařízení %1 příkaz").arg(k + 1), value))
            return;
        r.ZarizeniPrikaz[size_t(k)] = uint8_t(value);
    }
    // Both bytes are typed as hexadecimal without a prefix, so "1F" gives 31. LOADDATA shows them
    // with hex2.
    if (!TEDIT2HEX(ui->OpenByteIDEdit, 0, 255, QStringLiteral("Byte ID pro otevření"), r.OpenByteID) ||
        !TEDIT2HEX(ui->OpenByteValueEdit, 0, 255, QStringLiteral("Byte parametr pro otevření"), r.OpenByteValue))
        return;

    r.Heslo = ShownHeslo.bytesFor(ui->HesloEdit->text());
    r.Popis = ShownPopis.bytesFor(ui->PopisEdit->text());
    // A typed password is stored only as far as its characters fit whole, and the field then holds what
    // is stored, so that the next login sends the same bytes.
    const qsizetype whole = KardimoPN512Image::WholeCharacters(r.Heslo, KardimoPN512Image::PasswordSize);
    if (whole < KardimoPN512Image::PasswordSize && whole < r.Heslo.size()) {
        r.Heslo.truncate(whole);
        ui->HesloEdit->setText(QString::fromUtf8(r.Heslo));
    }

    // The application ID must fit in three bytes and cannot be 0.
    if (!TEDIT2INTEGER(ui->CardAddressEdit, 0, 255, QStringLiteral("Adresa"), r.CardAddress) ||
        !TEDIT2INTEGER(ui->DesfireAppIDEdit, 1, 0xFFFFFF, QStringLiteral("Aplikace"), r.DesfireAppID) ||
        !TEDIT2INTEGER(ui->DesfireFileNoEdit, 0, 255, QStringLiteral("Soubor"), r.DesfireFileNo))
        return;
    // The items stand for 10, 26 and 170. JednoduchyCipCBChange selects item 2, which is 170.
    if (!readCode(ui->AuthenticationSchemeCB, {10, 26, 170}, false, r.AuthenticationScheme)) {
        checkError("Chybně zadaný způsob ověření (0-255)");
        SHOWFOCUS(ui->AuthenticationSchemeCB);
        return;
    }
    if (!TCOMBOBOX2INTEGER(ui->AuthenticationKeyCB, 0, 255, QStringLiteral("Typ klíče"), r.AuthenticationKey))
        return;
    // The record holds the item index plus one, so item 3 stores 4. LOADDATA subtracts 1 to select
    // the item again. A typed number is shifted in the same way.
    r.AuthenticationKey += 1;
    // Both keys are read into their 24-byte arrays without a length byte. Each array is cleared
    // first, so a shorter key is followed by zeros.
    if (!TEDIT2INTEGER(ui->KeyNoEdit, 0, 255, QStringLiteral("Číslo klíče"), r.KeyNo) ||
        !TEDIT2INTEGER(ui->DelkaDatEdit, 0, 255, QStringLiteral("Délka dat"), r.DelkaDat) ||
        !TEDIT2INTEGER(ui->O_CisloEdit, 0, 65535, QStringLiteral("Číslo pro porovnávání"), r.O_Cislo) ||
        !GETMEMOHT(ui->CardKeyMemo, ui->CardKeyType, QStringLiteral("Přístupový klíč"), r.CardKey.data(), false, 24) ||
        !GETMEMOHT(ui->PevnaCastMemo, ui->PevnaCastType, QStringLiteral("Pevná část"), r.PevnaCast.data(), false, 24))
        return;

    // Grid row n (from 1) sets bit (n-1)%8 of byte (n-1)/8. For example, row 10 sets bit 1 of byte
    // 1. Rows beyond the array are ignored.
    r.Povoleni.fill(0);
    for (int row = 1; row < ui->PovoleniSG->RowCount() && (row - 1) / 8 < int(r.Povoleni.size()); ++row) {
        if (ui->PovoleniSG->Cells(1, row) == QLatin1String(StringGrid::CheckedValue))
            r.Povoleni[size_t((row - 1) / 8)] |= uint8_t(1u << ((row - 1) % 8));
    }

    // Checkbox k gives bit k of byte 0. Bit 7 and the other bytes stay zero, and LOADDATA uses the
    // same order of checkboxes.
    r.Priznaky.fill(0);
    const QCheckBox *const flagBoxes[] = {ui->OdeslatIDCB,     ui->OdeslatJmenoCB,   ui->OverovatIDCB,
                                          ui->OdeslatIDNameCB, ui->OvereniOteviraCB, ui->PovolitHavarieCB,
                                          ui->JednoduchyCipCB};
    for (int bit = 0; bit < 7; ++bit) {
        if (flagBoxes[bit]->isChecked())
            r.Priznaky[0] |= uint8_t(1u << bit);
    }

    r.CodeTable = CODETABLE;
    // Reached only when every read above has succeeded, so the stored configuration is never a
    // partly read one.
    Konfigurace = r;
    KonfiguraceOK = true;
}
