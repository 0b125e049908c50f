// The configuration record between the reader's FLASH image and the controls of the pages
// "Konfigurace", "Otevírání" and "Porovnávání".
#include "app/windows/KardimoPN512Unit.h"

#include "ui_KardimoPN512Unit.h"

#include "platform/ComboBoxes.h"
#include "platform/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// At least two upper-case hexadecimal digits: 5 gives "05" and 255 gives "FF".
QString hex2(int32_t value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// Selects the item that stands for the code, or shows the code as text when no item does.
void loadCode(QComboBox *combo, int32_t code, std::initializer_list<int32_t> itemCodes, const QString &otherText)
{
    // The position of the first matching code selects the item with the same index. For example,
    // 150 in {136, 150, 153} selects item 1. With no match the selection is cleared and otherText
    // is typed in, which readCode then reads back as a typed value.
    int index = 0;
    for (int32_t itemCode : itemCodes) {
        if (itemCode == code) {
            platform::setComboItemIndex(combo, index);
            return;
        }
        ++index;
    }
    platform::setComboItemIndex(combo, -1);
    combo->setEditText(otherText);
}

// A bus frame of the record: its byte 3 is its length; five bytes or fewer show nothing.
QString frameText(const std::array<uint8_t, 16> &frame)
{
    // The length comes from byte 3, clamped to 16. For example, byte 3 equal to 6 gives 12 digits
    // with no blanks, which readFrame accepts. A length of 0 to 5 shows an empty field, which
    // readFrame turns into an all-zero frame.
    const int length = std::min<int>(frame[3], 16);
    QString text;
    if (length > 5) {
        for (int i = 0; i < length; ++i)
            text += hex2(frame[i]);
    }
    return text;
}

} // namespace

// The device ID is returned by ToRecord rather than held in the record, so it is kept in
// IDZarizeni for LOADDATA and the check.
void TKardimoPN512Form::MEMORYTOSTRUCT(PKardimoPN512 record, PPOLE image)
{
    IDZarizeni = KardimoPN512Image::ToRecord(image, *record);
}

void TKardimoPN512Form::STRUCTTOMEMORY(PKardimoPN512 record, PPOLE image)
{
    KardimoPN512Image::FromRecord(*record, image);
}

// Every control is filled in the form that ZmenitButtonClick reads back: scaled values are
// divided, codes are mapped to items, and AuthenticationKey is shifted by one.
void TKardimoPN512Form::LOADDATA(PKardimoPN512 record)
{
    const TKardimoPN512 &r = *record;
    ui->IDEdit->setText(QString::number(IDZarizeni));
    ui->OznamovatEdit->setText(QString::number(r.Oznamovat));
    LOADCBNUM(ui->TypOznameniCB, r.TypOznameni);
    loadCode(ui->ZpravaZJednotkyCB, r.ZpravaZJednotky, {136, 150, 153}, QString::number(r.ZpravaZJednotky));
    // The stored tenths are shown with one decimal, so 25 appears as 2.5. TEDIT2INTEGER0X
    // multiplies by 10 again.
    LOADREALEDIT(ui->CasReleEdit, r.CasRele / 10.0, 1);
    LOADCBNUM(ui->PristupZamkuCB, r.PristupZamku);
    ui->HlasitostEdit->setText(QString::number(r.Hlasitost));
    LOADREALEDIT(ui->AutoBeepEdit, r.AutoBeep / 100.0, 2);
    ui->ZmenaDelkyEdit->setText(QString::number(r.ZmenaDelky));
    // Item 16 ("Neznámý") stands for no code and is never selected here.
    loadCode(ui->NahradaCB, r.Nahrada, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 32, 33, 34, 35, 64, 65},
             QString::number(r.Nahrada));
    LOADCBNUM(ui->SifrovaniCB, r.Sifrovani);
    ui->SifrovaneOtevreniEdit->setText(QString::number(r.SifrovaneOtevreni));
    // A LED code without an item is shown as hexadecimal without a prefix, because readCode adds
    // '$' when reading this combo.
    loadCode(ui->DefaultLEDCB, r.DefaultLED, {0, 1, 4, 16}, hex2(r.DefaultLED));
    ui->sndAutoOpenEdit->setText(QString::number(r.sndAutoOpen));
    ui->sndOpenEdit->setText(QString::number(r.sndOpen));
    ui->sndDeniedEdit->setText(QString::number(r.sndDenied));

    QStringList order;
    // The bytes are signed, so 0xFD is shown as -3.
    for (int8_t value : r.Usporadani)
        order << QString::number(value);
    ui->UsporadaniEdit->setText(order.join(QLatin1Char(',')));

    QCheckBox *const flagBoxes[] = {ui->OdeslatIDCB,      ui->OdeslatJmenoCB,   ui->OverovatIDCB,   ui->OdeslatIDNameCB,
                                    ui->OvereniOteviraCB, ui->PovolitHavarieCB, ui->JednoduchyCipCB};
    // Bit k of byte 0 sets checkbox k, in the same order that the check uses to build the flags.
    for (int bit = 0; bit < 7; ++bit)
        flagBoxes[bit]->setChecked(r.Priznaky[0] >> bit & 1);

    ui->ZpravaOtevreniEdit->setText(frameText(r.ZpravaOtevreni));
    ui->ZpravaZavreniEdit->setText(frameText(r.ZpravaZavreni));
    ui->CardAddressEdit->setText(QString::number(r.CardAddress));
    ui->DesfireAppIDEdit->setText(QString::number(r.DesfireAppID));
    ui->DesfireFileNoEdit->setText(QString::number(r.DesfireFileNo));
    loadCode(ui->AuthenticationSchemeCB, r.AuthenticationScheme, {10, 26, 170},
             QString::number(r.AuthenticationScheme));
    // A stored 0 gives -1, which LOADCBNUM turns into no selection.
    LOADCBNUM(ui->AuthenticationKeyCB, r.AuthenticationKey - 1);
    ui->KeyNoEdit->setText(QString::number(r.KeyNo));
    ui->DelkaDatEdit->setText(QString::number(r.DelkaDat));
    // LOADHTMEMO chooses Text or Hex for each memo from the bytes it is given.
    LOADHTMEMO(ui->CardKeyMemo, ui->CardKeyType, r.CardKey.data(), int32_t(r.CardKey.size()));
    LOADHTMEMO(ui->PevnaCastMemo, ui->PevnaCastType, r.PevnaCast.data(), int32_t(r.PevnaCast.size()));
    // The fixed part's change handler shows the length of a text fixed part; the field shows the stored
    // data length all the same.
    ui->DelkaDatEdit->setText(QString::number(r.DelkaDat));

    StringGrid *grid = ui->PovoleniSG;
    for (int row = 1; row < grid->RowCount(); ++row) {
        const int n = row - 1;
        // Row n (from 1) shows bit (n-1)%8 of byte (n-1)/8. Rows beyond the array are shown
        // unchecked.
        const bool allowed = n / 8 < int(r.Povoleni.size()) && (r.Povoleni[size_t(n / 8)] >> (n % 8) & 1);
        grid->SetCells(1, row, QString::fromLatin1(allowed ? StringGrid::CheckedValue : StringGrid::UncheckedValue));
    }

    ui->O_CisloEdit->setText(QString::number(r.O_Cislo));
    // showBytes also remembers the shown text and the stored bytes in ShownHeslo and ShownPopis,
    // which the check passes to bytesFor.
    showBytes(ui->HesloEdit, ShownHeslo, r.Heslo);
    showBytes(ui->PopisEdit, ShownPopis, r.Popis);

    QLineEdit *const devices[] = {ui->ZarizeniEdit1, ui->ZarizeniEdit2, ui->ZarizeniEdit3, ui->ZarizeniEdit4,
                                  ui->ZarizeniEdit5, ui->ZarizeniEdit6, ui->ZarizeniEdit7, ui->ZarizeniEdit8};
    QComboBox *const commands[] = {ui->PrikazCB1, ui->PrikazCB2, ui->PrikazCB3, ui->PrikazCB4,
                                   ui->PrikazCB5, ui->PrikazCB6, ui->PrikazCB7, ui->PrikazCB8};
    for (int k = 0; k < 8; ++k)
        devices[k]->setText(QString::number(r.ZarizeniID[size_t(k)]));
    for (int k = 0; k < 8; ++k)
        LOADCBNUM(commands[k], r.ZarizeniPrikaz[size_t(k)]);

    // Shown as two hexadecimal digits without a prefix, the form that TEDIT2HEX reads.
    ui->OpenByteIDEdit->setText(hex2(r.OpenByteID));
    ui->OpenByteValueEdit->setText(hex2(r.OpenByteValue));
    QStringList led;
    for (uint8_t value : r.ZmenaLED)
        led << QString::number(value);
    // Unsigned bytes joined by commas, which USPORADANIRES reads back without signs.
    ui->ZmenaLEDEdit->setText(led.join(QLatin1Char(',')));
}
