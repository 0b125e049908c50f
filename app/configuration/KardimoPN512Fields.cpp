// Reading numbers, byte lists and keys from the controls, showing stored values in them, and the
// Text/Hex key memos.
#include "app/configuration/FieldReaders.h"
#include "app/windows/KardimoPN512Unit.h"

#include "ui_KardimoPN512Unit.h"

#include "controls/LclColor.h"
#include "platform/ComboBoxes.h"
#include "platform/MessageDialogs.h"
#include "platform/NumberText.h"
#include "platform/RadioGroup.h"
#include "platform/StringGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

// The most bytes any key memo may hold. It caps every limit passed to readMemoKey and the length
// of a Text to Hex conversion.
constexpr int32_t KeyBytesLimit = 24;
// The item indexes of each Text/Hex radio group.
constexpr int TextMode = 0;
constexpr int HexMode = 1;
// Marks a memo whose content is not valid or too long.
constexpr uint32_t InvalidMemoColor = 0xAAAAFF;

// Only shows the error box. Moving the focus is left to the caller.
void fieldError(const QString &text)
{
    platform::MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK);
}

// For example, "Chyba - Hlasitost (0-255)".
QString rangeText(const QString &name, const QString &min, const QString &max)
{
    return QStringLiteral("Chyba - ") + name + QStringLiteral(" (") + min + QLatin1Char('-') + max + QLatin1Char(')');
}

// Removes what hexLayout inserts, so that a laid-out key reads back as one run of pairs.
QString withoutBlanksAndLineEnds(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// Hexadecimal pairs from the start of the text (a last single digit alone); nothing when a piece is no
// hexadecimal number.
std::optional<QByteArray> hexPairs(const QString &text)
{
    // Empty text gives an empty array, not nothing. A last single digit is one byte, so "ABC"
    // gives 0xAB and 0x0C.
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); i += 2) {
        int32_t value = 0;
        if (!numtext::ReadInteger(QLatin1Char('$') + text.mid(i, 2), value))
            return std::nullopt;
        bytes.append(char(uint8_t(value)));
    }
    return bytes;
}

// Each byte as two upper-case digits, a blank after every byte but the last, a line feed after every 8th.
QString hexLayout(const uint8_t *data, qsizetype count)
{
    // With 9 bytes the text runs "... 07 08 \n09": the blank after the 8th byte comes before the
    // line feed. With exactly 8 bytes the text ends in a line feed.
    QString text;
    for (qsizetype i = 1; i <= count; ++i) {
        text += QStringLiteral("%1").arg(data[i - 1], 2, 16, QLatin1Char('0')).toUpper();
        if (i < count)
            text += QLatin1Char(' ');
        if (i % 8 == 0)
            text += QLatin1Char('\n');
    }
    return text;
}

// Bytes that are not valid UTF-8 change on the way through QString, so the comparison fails for
// them.
bool isValidUtf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// The group's signals are blocked while its item is set, so handlers connected to it do not run in
// response to this call.
void setGroupSilently(RadioGroup *group, int index)
{
    const QSignalBlocker blocker(group);
    group->setItemIndex(index);
}

} // namespace

bool fields::readInteger(QLineEdit *edit, int32_t Min, int32_t Max, const QString &name, int32_t &V)
{
    // The message is built from Min and Max; the focus is left to the caller.
    if (numtext::ReadInteger(edit->text(), V) && V >= Min && V <= Max)
        return true;
    fieldError(rangeText(name, QString::number(Min), QString::number(Max)));
    return false;
}

bool TKardimoPN512Form::TEDIT2INTEGER(QLineEdit *edit, int32_t Min, int32_t Max, const QString &name, int32_t &V)
{
    if (fields::readInteger(edit, Min, Max, name, V))
        return true;
    SHOWFOCUS(edit);
    return false;
}

// The typed text is read as hexadecimal with '$' added in front: "FF" gives 255.
bool TKardimoPN512Form::TEDIT2HEX(QLineEdit *edit, int32_t Min, int32_t Max, const QString &name, int32_t &V)
{
    if (numtext::ReadInteger(QLatin1Char('$') + edit->text(), V) && V >= Min && V <= Max)
        return true;
    fieldError(rangeText(name, QString::number(Min), QString::number(Max)));
    SHOWFOCUS(edit);
    return false;
}

// The number is multiplied by 10^Decimals and rounded half to even. With one decimal, "2.25" gives
// 22.5 and rounds to 22, while "2.35" gives 23.5 and rounds to 24. The message shows the limits
// divided back, for example 0.1-6553.5.
bool TKardimoPN512Form::TEDIT2INTEGER0X(QLineEdit *edit, int32_t Min, int32_t Max, int32_t Decimals,
                                        const QString &name, int32_t &V)
{
    // With Decimals below 1 the value is read as a whole number, without scaling.
    const long double scale = Decimals < 1 ? 1.0L : std::pow(10.0L, Decimals);
    long double number = 0;
    bool good = numtext::ReadReal(edit->text(), number) && std::isfinite(number);
    if (good) {
        const long double scaled = numtext::RoundHalfEven(number * scale);
        // A value beyond the integer range is out of every range the fields have.
        good = scaled >= INT32_MIN && scaled <= INT32_MAX;
        // An out-of-range value is written to V as INT32_MIN or INT32_MAX, and the call returns
        // false.
        V = good ? int32_t(scaled) : (scaled < 0 ? INT32_MIN : INT32_MAX);
        good = good && V >= Min && V <= Max;
    }
    if (good)
        return true;
    const int decimals = Decimals < 1 ? 0 : Decimals;
    fieldError(
        rangeText(name, numtext::FormatFixed(Min / scale, decimals), numtext::FormatFixed(Max / scale, decimals)));
    SHOWFOCUS(edit);
    return false;
}

// A selected item returns its index without checking it against Min and Max. Only typed text is
// read and range-checked.
bool TKardimoPN512Form::TCOMBOBOX2INTEGER(QComboBox *combo, int32_t Min, int32_t Max, const QString &name, int32_t &V)
{
    const int index = platform::comboItemIndex(combo);
    if (index >= 0) {
        V = index;
        return true;
    }
    if (numtext::ReadInteger(combo->currentText(), V) && V >= Min && V <= Max)
        return true;
    fieldError(rangeText(name, QString::number(Min), QString::number(Max)));
    SHOWFOCUS(combo);
    return false;
}

// Up to Count comma-separated pieces go to destination. Empty text is refused, and an empty or
// missing piece gives 0. Only the low eight bits are kept, so 300 stores 44.
bool TKardimoPN512Form::USPORADANIRES(QLineEdit *edit, const QString &name, uint8_t *destination, int32_t Count)
{
    const QString text = edit->text();
    bool good = !text.isEmpty();
    const QStringList pieces = text.split(QLatin1Char(','));
    for (int32_t i = 0; good && i < Count; ++i) {
        const QString piece = i < pieces.size() ? pieces[i] : QString();
        if (piece.isEmpty()) {
            destination[i] = 0;
            continue;
        }
        // No sign: the number is read as it stands.
        const QString unsignedPiece = piece.trimmed();
        int64_t value = 0;
        // The sign test uses the trimmed piece, while the number is read from the piece as typed.
        good = !unsignedPiece.startsWith(QLatin1Char('-')) && !unsignedPiece.startsWith(QLatin1Char('+')) &&
               numtext::ReadInteger64(piece, value);
        if (good)
            destination[i] = uint8_t(value & 0xFF);
    }
    if (good)
        return true;
    fieldError(QStringLiteral("Chyba ") + name + QStringLiteral(" (max ") + QString::number(Count) +
               QStringLiteral(" hodnot -127 až 127 oddělených čárkami)"));
    SHOWFOCUS(edit);
    return false;
}

bool fields::readMemoKey(QPlainTextEdit *memo, RadioGroup *group, const QString &name, uint8_t *destination,
                         bool lengthFirst, int32_t Size, int32_t limit)
{
    // The limit passed in can only lower the cap; it can never raise it above 24.
    limit = std::min(limit, KeyBytesLimit);
    // All Size bytes are cleared first, so a shorter key is padded with zeros.
    std::fill(destination, destination + Size, uint8_t(0));
    const auto fail = [&](const char *what) {
        fieldError(QStringLiteral("Chyba - ") + name + QStringLiteral(" (") + QString::fromUtf8(what) +
                   QLatin1Char(')'));
        return false;
    };
    if (group->itemIndex() == HexMode) {
        const QString text = withoutBlanksAndLineEnds(memo->toPlainText());
        // Byte 0 holds the length, so at most 23 pairs fit.
        if (lengthFirst)
            limit = std::min(limit, KeyBytesLimit - 1);
        int32_t count = 0;
        for (qsizetype i = 0; i < text.size(); i += 2) {
            int32_t value = 0;
            if (!numtext::ReadInteger(QLatin1Char('$') + text.mid(i, 2), value))
                return fail("hex");
            // Tested before the byte is stored, so the pair that would go past the limit fails
            // instead of being written.
            if (count >= limit)
                return fail("délka");
            destination[lengthFirst ? count + 1 : count] = uint8_t(value);
            ++count;
        }
        if (lengthFirst)
            destination[0] = uint8_t(count + 1);
        return true;
    }
    // The text is counted in UTF-8 bytes, so "č" counts as 2 bytes toward the limit.
    const QByteArray bytes = memo->toPlainText().toUtf8();
    if (bytes.size() > limit)
        return fail("délka");
    std::copy(bytes.begin(), bytes.end(), destination);
    return true;
}

bool TKardimoPN512Form::GETMEMOHT(QPlainTextEdit *memo, RadioGroup *group, const QString &name, uint8_t *destination,
                                  bool lengthFirst, int32_t Size)
{
    // The default limit of 24 is used, and the focus moves to the memo only on failure.
    if (fields::readMemoKey(memo, group, name, destination, lengthFirst, Size))
        return true;
    SHOWFOCUS(memo);
    return false;
}

// Only a control whose direct parent is one of PageControl1's pages is shown. For any other
// control nothing happens, and it does not even get the focus.
void TKardimoPN512Form::SHOWFOCUS(QWidget *control)
{
    QWidget *parent = control->parentWidget();
    if (!parent || ui->PageControl1->indexOf(parent) < 0)
        return;
    ui->PageControl1->setCurrentWidget(parent);
    control->setFocus();
}

// Values below the item count select that item, and anything below -1 clears the selection. For
// example, with 4 items, 7 is typed as the text "7".
void TKardimoPN512Form::LOADCBNUM(QComboBox *combo, int32_t Value)
{
    if (Value < combo->count())
        platform::setComboItemIndex(combo, Value < -1 ? -1 : Value);
    else
        combo->setEditText(QString::number(Value));
}

void TKardimoPN512Form::LOADREALEDIT(QLineEdit *edit, double Value, int32_t Decimals)
{
    edit->setText(numtext::FormatFixed(Value, Decimals));
}

// Text is chosen when none of the Len bytes is 1..31 and the bytes up to the first zero are valid
// UTF-8. Otherwise all Len bytes are laid out as hexadecimal, trailing zeros included. For
// example, "ABC" followed by zeros is shown as the text ABC.
void TKardimoPN512Form::LOADHTMEMO(QPlainTextEdit *memo, RadioGroup *group, const uint8_t *data, int32_t Len)
{
    const QString layout = hexLayout(data, Len);
    const bool text = std::none_of(data, data + Len, [](uint8_t b) { return b >= 1 && b <= 31; });
    const QByteArray bytes(reinterpret_cast<const char *>(data),
                           qsizetype(std::find(data, data + Len, uint8_t(0)) - data));
    // The mode is set before the text, so the memo's change handler judges the text in its own mode.
    if (text && isValidUtf8(bytes)) {
        setGroupSilently(group, TextMode);
        memo->setPlainText(QString::fromUtf8(bytes));
    } else {
        setGroupSilently(group, HexMode);
        memo->setPlainText(layout);
    }
}

void TKardimoPN512Form::CHANGEHT(QPlainTextEdit *memo, RadioGroup *group)
{
    fields::convertMemo(memo, group);
}

void fields::convertMemo(QPlainTextEdit *memo, RadioGroup *group)
{
    if (group->itemIndex() == HexMode) {
        // The text's UTF-8 bytes, cut to 24, are laid out as pairs: "AB" becomes "41 42".
        const QByteArray bytes = memo->toPlainText().toUtf8().left(KeyBytesLimit);
        memo->setPlainText(hexLayout(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size()));
        return;
    }
    const QString previous = memo->toPlainText();
    const std::optional<QByteArray> bytes = hexPairs(withoutBlanksAndLineEnds(previous));
    if (!bytes) {
        // Not hexadecimal: what was typed counts as text from now on.
        setGroupSilently(group, TextMode);
        return;
    }
    // Bytes that the memo cannot hold as text (a zero byte, invalid UTF-8, line ends it would change)
    // keep their hexadecimal form.
    if (!bytes->contains('\0') && isValidUtf8(*bytes)) {
        memo->setPlainText(QString::fromUtf8(*bytes));
        if (memo->toPlainText().toUtf8() == *bytes)
            return;
    }
    // The hexadecimal text is put back and the group is returned to Hex, so the switch to Text is
    // undone.
    memo->setPlainText(previous);
    setGroupSilently(group, HexMode);
}

std::optional<int32_t> fields::memoKeyBytes(const QPlainTextEdit *memo, const RadioGroup *group)
{
    // In Text mode the UTF-8 byte count is returned. In Hex mode the number of pairs is returned,
    // with a last single digit counted as one byte.
    if (group->itemIndex() != HexMode)
        return int32_t(memo->toPlainText().toUtf8().size());
    const std::optional<QByteArray> bytes = hexPairs(withoutBlanksAndLineEnds(memo->toPlainText()));
    if (!bytes)
        return std::nullopt;
    return int32_t(bytes->size());
}

void fields::markMemo(QPlainTextEdit *memo, bool valid)
{
    QPalette palette = memo->palette();
    // A valid memo gets the default Base colour back rather than keeping an earlier colour.
    palette.setColor(QPalette::Base, valid ? QPalette().color(QPalette::Base) : lcl::toQColor(InvalidMemoColor));
    memo->setPalette(palette);
}

// A memo is marked invalid when its hexadecimal text cannot be read or its key has more than
// MaxLen bytes.
void TKardimoPN512Form::CHCEKCODE(QPlainTextEdit *memo, RadioGroup *group, int32_t MaxLen)
{
    const std::optional<int32_t> bytes = fields::memoKeyBytes(memo, group);
    fields::markMemo(memo, bytes && *bytes <= MaxLen);
}

void TKardimoPN512Form::CardKeyTypeClick()
{
    // The check after the conversion makes the colour follow the memo's new mode and content. The
    // other group handlers below do the same.
    CHANGEHT(ui->CardKeyMemo, ui->CardKeyType);
    CardKeyMemoChange();
}

void TKardimoPN512Form::PevnaCastTypeClick()
{
    CHANGEHT(ui->PevnaCastMemo, ui->PevnaCastType);
    PevnaCastMemoChange();
}

void TKardimoPN512Form::PevnaCipGroupClick()
{
    CHANGEHT(ui->PevnaCipMemo, ui->PevnaCipGroup);
    PevnaCipMemoChange();
}

void TKardimoPN512Form::CipKlicGroupClick()
{
    CHANGEHT(ui->CipKlicMemo, ui->CipKlicGroup);
    CipKlicMemoChange();
}

void TKardimoPN512Form::AppKlicGroupClick()
{
    CHANGEHT(ui->AppKlicMemo, ui->AppKlicGroup);
    AppKlicMemoChange();
}

void TKardimoPN512Form::NovyKlicGroupClick()
{
    CHANGEHT(ui->NovyKlicMemo, ui->NovyKlicGroup);
    NovyKlicMemoChange();
}

void TKardimoPN512Form::CardKeyMemoChange()
{
    CHCEKCODE(ui->CardKeyMemo, ui->CardKeyType, KeyBytesLimit);
}

void TKardimoPN512Form::PevnaCastMemoChange()
{
    // In Text mode the data length follows the UTF-8 byte count of the fixed part, which is why
    // LOADDATA sets DelkaDat again after loading this memo.
    if (ui->PevnaCastType->itemIndex() == TextMode)
        ui->DelkaDatEdit->setText(QString::number(ui->PevnaCastMemo->toPlainText().toUtf8().size()));
    CHCEKCODE(ui->PevnaCastMemo, ui->PevnaCastType, KeyBytesLimit);
}

void TKardimoPN512Form::PevnaCipMemoChange()
{
    CHCEKCODE(ui->PevnaCipMemo, ui->PevnaCipGroup, KeyBytesLimit);
}

namespace {
// MIFARE keys have 6 bytes, DESFire keys up to 24.
int32_t chipKeyLimit(const QComboBox *chipType)
{
    return chipType->currentIndex() == 0 ? 6 : KeyBytesLimit;
}
} // namespace

void TKardimoPN512Form::CipKlicMemoChange()
{
    // The limit depends on the chip type currently selected. The colour is set only when the memo
    // changes, not when the chip type changes.
    CHCEKCODE(ui->CipKlicMemo, ui->CipKlicGroup, chipKeyLimit(ui->TypCipuCB));
}

void TKardimoPN512Form::AppKlicMemoChange()
{
    CHCEKCODE(ui->AppKlicMemo, ui->AppKlicGroup, chipKeyLimit(ui->TypCipuCB));
}

void TKardimoPN512Form::NovyKlicMemoChange()
{
    CHCEKCODE(ui->NovyKlicMemo, ui->NovyKlicGroup, chipKeyLimit(ui->TypCipuCB));
}

void TKardimoPN512Form::JmenoUzivateleEditChange()
{
    // Mirrors the user name into the card name field on every change.
    ui->JCCardNameEdit->setText(ui->JmenoUzivateleEdit->text());
}

void TKardimoPN512Form::MaskaSGEditingDone(int column, int row)
{
    // Column 0 of MaskaSG is copied into PovoleniSG, and PovoleniSGEditingDone below copies the
    // other way, so the two grids keep the same first column.
    if (column == 0)
        ui->PovoleniSG->SetCells(column, row, ui->MaskaSG->Cells(column, row));
}

void TKardimoPN512Form::PovoleniSGEditingDone(int column, int row)
{
    if (column == 0)
        ui->MaskaSG->SetCells(column, row, ui->PovoleniSG->Cells(column, row));
}

// Checking the box fills in preset values, and unchecking it leaves them as they are. Item 2 of
// the scheme combo stands for code 170, and item 3 of the key combo is stored as 4.
void TKardimoPN512Form::JednoduchyCipCBChange(bool checked)
{
    if (!checked)
        return;
    ui->DesfireAppIDEdit->setText(QStringLiteral("1"));
    ui->DesfireFileNoEdit->setText(QStringLiteral("1"));
    platform::setComboItemIndex(ui->AuthenticationSchemeCB, 2);
    platform::setComboItemIndex(ui->AuthenticationKeyCB, 3);
    ui->KeyNoEdit->setText(QStringLiteral("0"));
}

void TKardimoPN512Form::showBytes(QLineEdit *edit, ShownBytes &shown, const QByteArray &bytes)
{
    edit->setText(QString::fromUtf8(bytes));
    // The text is read back from the edit rather than taken from the converted string, so it
    // matches exactly what the edit shows. The original bytes are kept beside it.
    shown.text = edit->text();
    shown.bytes = bytes;
}
