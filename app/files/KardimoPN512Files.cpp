// The window's files: configuration files of the tab pages, the code table and the permission names; the
// permission grids' popup menu, the weekday picker and the help button.
#include "app/windows/KardimoPN512Unit.h"

#include "app/windows/HelpUnit.h"
#include "app/windows/VyberDnuUnit.h"
#include "ui_KardimoPN512Unit.h"

#include "link/crypt.h"
#include "platform/FileDialogs.h"
#include "platform/IniFile.h"
#include "platform/MessageDialogs.h"
#include "platform/NumberText.h"
#include "platform/RadioGroup.h"
#include "platform/SafeFile.h"
#include "platform/StringGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// A control with this tag is never stored.
constexpr int SkippedTag = -1000;
const QString CodeTableSection = QStringLiteral("Kardimo");
const QString CodeTableKey = QStringLiteral("CodeTable");
constexpr int CodeTableDigits = 512;

// The largest configuration file that is opened or saved over: a file saved by the program takes some
// kilobytes, about 100 KiB with every permission name at its longest.
constexpr qint64 ConfigurationFileLimit = qint64(256) << 10;
// Permission names longer than this are cut: the grids show a name on one line of their name column.
constexpr int PermissionNameLimit = 255;
// A permission-name file is read as far as its 120th line; lines that take more than this are refused.
constexpr qint64 PermissionFileLimit = qint64(16) << 20;

const QString CannotOpen = QStringLiteral("Soubor nelze otevřít");
const QString CannotSave = QStringLiteral("Soubor nelze uložit");

// What could not be done, the file and the reason, in one error box.
void reportFileError(const QString &what, const QString &fileName, const QString &reason)
{
    platform::MessageDlg(what + QStringLiteral(": ") + QDir::toNativeSeparators(fileName) + QLatin1Char('\n') + reason,
                         platform::MsgDlgType::Error, platform::mbOK);
}

void reportFileError(const QString &what, const EFileError &error)
{
    reportFileError(what, error.fileName(), error.reason());
}

const QString OutOfMemory = QStringLiteral("Pro soubor není dost paměti");

void programmerWarning(const QString &text, const QObject *component)
{
    platform::MessageDlg(QStringLiteral("Chyba programátora"),
                         text + QString::fromLatin1(component->metaObject()->className()),
                         platform::MsgDlgType::Warning, platform::mbOK);
}

bool isSkipped(const QObject *component)
{
    return component->property("Tag").toInt() == SkippedTag;
}

// Components that hold nothing to store.
bool isSilent(const QObject *component)
{
    return qobject_cast<const QLabel *>(component) || qobject_cast<const QGroupBox *>(component) ||
           qobject_cast<const QPushButton *>(component) || qobject_cast<const QToolButton *>(component) ||
           qobject_cast<const platform::FileDialog *>(component) || qobject_cast<const QTabWidget *>(component) ||
           qobject_cast<const StringGrid *>(component);
}

// The key of line n (from 2) of a memo: the first line stands under the memo's own key.
QString memoLineKey(const QString &key, int line)
{
    return key + QLatin1Char('.') + QString::number(line);
}

// How values stand in a configuration file: every edit, combo box, memo line and permission cell reads back
// whole (TIniFile::EncodedValue). A value that reading would change at its ends (blanks there, or a pair of
// quotation marks around it) is written in double quotation marks, which reading strips again; a value that
// would not read back whole or would break its line (a line break or another control character, and for the
// reader's password and description bytes that are no UTF-8) takes the escaped form \~"..." with \xHH for
// such bytes, which reads back byte for byte. Files written before read as they always did.
QString storedValue(const QByteArray &bytes)
{
    return TIniFile::EncodedValue(bytes);
}

QString storedValue(const QString &text)
{
    return TIniFile::EncodedValue(text.toUtf8());
}

// The text of a value as read: an escaped value's bytes read as UTF-8.
QString readValue(const QString &read)
{
    return TIniFile::IsEncodedValue(read) ? QString::fromUtf8(TIniFile::DecodedValue(read)) : read;
}

// The values an opening cut to what their fields hold (key names), while an opening runs.
QStringList *cutValues = nullptr;

// Sets a line edit's text; a text longer than the field holds is cut there and noted.
void setFieldText(QLineEdit *edit, const QString &key, const QString &text)
{
    if (text.size() > edit->maxLength() && cutValues && !cutValues->contains(key))
        *cutValues << key;
    edit->setText(text);
}

// Sets a combo box's text as the toolkit does: an editable box takes any text, a drop-down list selects
// the item of that text (and keeps its selection when it has no such item).
void setComboText(QComboBox *combo, const QString &text)
{
    if (combo->isEditable()) {
        if (combo->lineEdit() && text.size() > combo->lineEdit()->maxLength() && cutValues &&
            !cutValues->contains(combo->objectName()))
            *cutValues << combo->objectName();
        combo->setEditText(text);
        return;
    }
    const int item = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (item >= 0)
        combo->setCurrentIndex(item);
}

QString codeTableText()
{
    QString text;
    text.reserve(CodeTableDigits);
    for (const uint8_t byte : CODETABLE)
        text += QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return text;
}

// The code table of a stored value: padded with "0" to 512 digits, each pair one byte, a bad pair 0.
void setCodeTableFromText(QString text)
{
    if (text.size() < CodeTableDigits)
        text += QString(CodeTableDigits - text.size(), QLatin1Char('0'));
    for (int k = 0; k < int(CODETABLE.size()); ++k) {
        const int high = numtext::HexDigitValue(text.at(2 * k).unicode());
        const int low = numtext::HexDigitValue(text.at(2 * k + 1).unicode());
        CODETABLE[size_t(k)] = high < 0 || low < 0 ? 0 : uint8_t(high * 16 + low);
    }
}

// Cuts a permission name to what the grids show; tells whether it was longer.
bool cutPermissionName(QString &name)
{
    if (name.size() <= PermissionNameLimit)
        return false;
    name.truncate(PermissionNameLimit);
    if (name.back().isHighSurrogate())
        name.chop(1);
    return true;
}

void warnOfCutValues(const QString &fileName, const QStringList &keys)
{
    platform::MessageDlg(QStringLiteral("Hodnoty v souboru %1 delší, než pojme jejich pole, byly zkráceny: %2")
                             .arg(QDir::toNativeSeparators(fileName), keys.join(QStringLiteral(", "))),
                         platform::MsgDlgType::Warning, platform::mbOK);
}

// The radio-group index that a value gives, checked at the value's full width; nothing when the value is
// no number. A decimal number past 64 bits gives the 64-bit bound on its side (outside every group).
std::optional<int64_t> groupIndex(const QString &value)
{
    int64_t index = 0;
    if (numtext::ReadInteger64(value, index))
        return index;
    static const QRegularExpression decimal(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (decimal.match(value).hasMatch())
        return value.trimmed().startsWith(QLatin1Char('-')) ? INT64_MIN : INT64_MAX;
    return std::nullopt;
}

void warnOfCutNames(const QString &fileName)
{
    platform::MessageDlg(QStringLiteral("Jména povolení v souboru %1 delší než %2 znaků byla zkrácena")
                             .arg(QDir::toNativeSeparators(fileName))
                             .arg(PermissionNameLimit),
                         platform::MsgDlgType::Warning, platform::mbOK);
}

// A file that was not valid UTF-8 is read with what could not be read replaced; saving it again keeps the
// replacement, so the user is told.
void warnOfReplacedCharacters(const QString &fileName)
{
    platform::MessageDlg(QStringLiteral("Soubor %1 není v kódování UTF-8: znaky, které nešly přečíst, byly nahrazeny")
                             .arg(QDir::toNativeSeparators(fileName)),
                         platform::MsgDlgType::Warning, platform::mbOK);
}

} // namespace

// ---- One control ------------------------------------------------------------------------------------------

void TKardimoPN512Form::WRITECOMPONENT(QObject *component, TIniFile &file, const QString &section)
{
    const QString key = component->objectName();
    if (auto *edit = qobject_cast<QLineEdit *>(component)) {
        // The password and the description stand for the bytes the reader gave while they show them.
        const ShownBytes *shown = edit == ui->HesloEdit ? &ShownHeslo : edit == ui->PopisEdit ? &ShownPopis : nullptr;
        if (!isSkipped(edit))
            file.WriteString(section, key, storedValue(shown ? shown->bytesFor(edit->text()) : edit->text().toUtf8()));
    } else if (auto *combo = qobject_cast<QComboBox *>(component)) {
        if (!isSkipped(combo))
            file.WriteString(section, key, storedValue(combo->currentText()));
    } else if (auto *check = qobject_cast<QCheckBox *>(component)) {
        if (!isSkipped(check))
            file.WriteString(section, key, check->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(component)) {
        if (!isSkipped(memo)) {
            // A value is one line: the first line stands under the memo's key, line n under "<key>.n".
            const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
            file.WriteString(section, key, storedValue(lines.first()));
            for (int n = 2; n <= lines.size(); ++n)
                file.WriteString(section, memoLineKey(key, n), storedValue(lines[n - 1]));
            for (int n = int(lines.size()) + 1; file.ValueExists(section, memoLineKey(key, n)); ++n)
                file.DeleteKey(section, memoLineKey(key, n));
        }
    } else if (auto *group = qobject_cast<RadioGroup *>(component)) {
        if (!isSkipped(group))
            file.WriteString(section, key, QString::number(group->itemIndex()));
    } else if (!isSilent(component)) {
        programmerWarning(QStringLiteral("Neuložena položka:"), component);
    }
}

void TKardimoPN512Form::LOADCOMPONENT(QObject *component, TIniFile &file, const QString &section)
{
    const QString key = component->objectName();
    if (auto *edit = qobject_cast<QLineEdit *>(component)) {
        ShownBytes *shown = edit == ui->HesloEdit ? &ShownHeslo : edit == ui->PopisEdit ? &ShownPopis : nullptr;
        if (!isSkipped(edit) && file.ValueExists(section, key)) {
            const QByteArray bytes = TIniFile::DecodedValue(file.ReadString(section, key, QString()));
            setFieldText(edit, key, QString::fromUtf8(bytes));
            // The password and the description keep bytes that are no UTF-8 as they came, as when the
            // reader gave them (unless the field cut them).
            if (shown)
                showBytes(edit, *shown,
                          edit->text().size() < QString::fromUtf8(bytes).size() ? edit->text().toUtf8() : bytes);
        }
    } else if (auto *combo = qobject_cast<QComboBox *>(component)) {
        if (!isSkipped(combo))
            setComboText(combo, readValue(file.ReadString(section, key, combo->currentText())));
    } else if (auto *check = qobject_cast<QCheckBox *>(component)) {
        const QString value = isSkipped(check) ? QString() : file.ReadString(section, key, QString());
        if (!value.isEmpty())
            check->setChecked(value.startsWith(QLatin1Char('1')));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(component)) {
        if (!isSkipped(memo) && file.ValueExists(section, key)) {
            QString text = readValue(file.ReadString(section, key, QString()));
            for (int n = 2; file.ValueExists(section, memoLineKey(key, n)); ++n)
                text += QLatin1Char('\n') + readValue(file.ReadString(section, memoLineKey(key, n), QString()));
            memo->setPlainText(text);
        }
    } else if (auto *group = qobject_cast<RadioGroup *>(component)) {
        const std::optional<int64_t> index =
            isSkipped(group) ? std::nullopt : groupIndex(file.ReadString(section, key, QString()));
        // An index outside the items is refused (std::out_of_range), also one past 32 bits.
        if (index && (*index < INT32_MIN || *index > INT32_MAX))
            throw std::out_of_range("radio group index");
        if (index)
            group->setItemIndex(int32_t(*index));
    } else if (!isSilent(component)) {
        programmerWarning(QStringLiteral("Nenačtena položka:"), component);
    }
}

void TKardimoPN512Form::WRITECOMPONENTS(QWidget *container, TIniFile &file, const QString &section)
{
    for (QObject *component : container->children())
        WRITECOMPONENT(component, file, section);
}

void TKardimoPN512Form::LOADCOMPONENTS(QWidget *container, TIniFile &file, const QString &section)
{
    for (QObject *component : container->children())
        LOADCOMPONENT(component, file, section);
}

// ---- Configuration files ----------------------------------------------------------------------------------

namespace {

// Calls visit(control, caption of its page) for every control that sits directly on a tab page, in the
// order of the form definition.
template <typename Visit> void forEachPageControl(QTabWidget *pages, Visit visit)
{
    for (int page = 0; page < pages->count(); ++page) {
        const QString caption = pages->tabText(page);
        for (QObject *component : pages->widget(page)->children())
            if (component->isWidgetType())
                visit(component, caption);
    }
}

} // namespace

void TKardimoPN512Form::SaveButtonClick()
{
    if (!SaveDialog1->Execute(this))
        return;
    try {
        TIniFile file(SaveDialog1->FileName, ConfigurationFileLimit);
        // The file holds the reader's password and code table.
        file.SetOwnerOnly(true);
        forEachPageControl(ui->PageControl1, [&](QObject *component, const QString &section) {
            WRITECOMPONENT(component, file, section);
        });
        StringGrid *grid = ui->PovoleniSG;
        const QString section = ui->PageControl1->tabText(ui->PageControl1->indexOf(ui->PorovnavaniSheet));
        for (int n = 1; n < grid->RowCount(); ++n) {
            file.WriteString(section, QStringLiteral("JmenoPovoleni%1").arg(n), storedValue(grid->Cells(0, n)));
            file.WriteString(section, QStringLiteral("BitPovoleni%1").arg(n), storedValue(grid->Cells(1, n)));
        }
        file.WriteString(CodeTableSection, CodeTableKey, codeTableText());
        file.UpdateFile();
    } catch (const EFileError &error) {
        reportFileError(CannotSave, error);
    } catch (const std::bad_alloc &) {
        reportFileError(CannotSave, SaveDialog1->FileName, OutOfMemory);
    }
}

namespace {

// The caption under which the user sees a Text/Hex group: the label of the key memo beside it.
QString groupCaption(const Ui::TKardimoPN512Form *ui, const RadioGroup *group)
{
    const std::pair<const RadioGroup *, const QLabel *> captions[] = {
        {ui->CardKeyType, ui->Label49},  {ui->PevnaCastType, ui->Label50}, {ui->PevnaCipGroup, ui->Label54},
        {ui->CipKlicGroup, ui->Label65}, {ui->AppKlicGroup, ui->Label66},  {ui->NovyKlicGroup, ui->Label67}};
    for (const auto &[known, label] : captions)
        if (known == group)
            return label->text();
    return group->title().isEmpty() ? group->objectName() : group->title();
}

// Whether the component is a control that a configuration file stores.
bool isStored(const QObject *component)
{
    return (qobject_cast<const QLineEdit *>(component) || qobject_cast<const QComboBox *>(component) ||
            qobject_cast<const QCheckBox *>(component) || qobject_cast<const QPlainTextEdit *>(component) ||
            qobject_cast<const RadioGroup *>(component)) &&
           !isSkipped(component);
}

} // namespace

void TKardimoPN512Form::OpenButtonClick()
{
    if (!OpenDialog1->Execute(this))
        return;
    const QString fileName = OpenDialog1->FileName;
    try {
        TIniFile file(fileName, ConfigurationFileLimit, true);
        StringGrid *permissions = ui->PovoleniSG;
        StringGrid *mask = ui->MaskaSG;
        const QString permissionSection = ui->PageControl1->tabText(ui->PageControl1->indexOf(ui->PorovnavaniSheet));

        // The file is checked before anything is taken from it: it is opened whole or not at all. A file
        // that holds no key of the window is no configuration (an empty, a binary or another program's file).
        bool holdsConfiguration = file.ValueExists(CodeTableSection, CodeTableKey);
        for (int n = 1; n < permissions->RowCount() && !holdsConfiguration; ++n)
            holdsConfiguration = file.ValueExists(permissionSection, QStringLiteral("JmenoPovoleni%1").arg(n)) ||
                                 file.ValueExists(permissionSection, QStringLiteral("BitPovoleni%1").arg(n));
        QString refused;
        forEachPageControl(ui->PageControl1, [&](QObject *component, const QString &section) {
            if (!isStored(component) || !file.ValueExists(section, component->objectName()))
                return;
            holdsConfiguration = true;
            // The only values a control refuses are radio-group indexes outside its items.
            auto *group = qobject_cast<RadioGroup *>(component);
            if (!group || !refused.isEmpty())
                return;
            const QString value = file.ReadString(section, group->objectName(), QString());
            const std::optional<int64_t> index = groupIndex(value);
            if (!index || (*index >= -1 && *index < group->items().size()))
                return;
            const bool past64Bits = *index == INT64_MIN || *index == INT64_MAX;
            refused = QStringLiteral("Pole „%1“ na stránce „%2“ má volbu %3, platné jsou -1 až %4; ze souboru nebylo "
                                     "načteno nic")
                          .arg(groupCaption(ui, group), section, past64Bits ? value.trimmed() : QString::number(*index))
                          .arg(group->items().size() - 1);
        });
        if (!holdsConfiguration)
            refused = QStringLiteral("Soubor neobsahuje žádnou položku konfigurace čtečky");
        if (!refused.isEmpty()) {
            reportFileError(CannotOpen, fileName, refused);
            return;
        }
        if (file.CharactersReplaced())
            warnOfReplacedCharacters(fileName);

        QStringList cut;
        cutValues = &cut;
        const auto noted = qScopeGuard([] { cutValues = nullptr; });
        forEachPageControl(ui->PageControl1, [&](QObject *component, const QString &section) {
            // A file saved while no port was open names none, and one saved on another machine may name a
            // port that is not here: the port in use stays open. A port of this machine is chosen.
            if (component == ui->DeviceSelect) {
                const QString port = file.ReadString(section, component->objectName(), QString());
                if (port.isEmpty() || ui->DeviceSelect->findText(port, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
                    return;
            }
            // A radio group takes its saved index without converting the memo beside it. A key memo is
            // judged once the whole file is in, in the mode the file gives (its group may come after it).
            const QSignalBlocker groupBlocker(qobject_cast<RadioGroup *>(component));
            const QSignalBlocker memoBlocker(qobject_cast<QPlainTextEdit *>(component));
            LOADCOMPONENT(component, file, section);
        });
        bool namesCut = false;
        const auto nameOf = [&](int n, const QString &present) {
            QString name =
                readValue(file.ReadString(permissionSection, QStringLiteral("JmenoPovoleni%1").arg(n), present));
            namesCut = cutPermissionName(name) || namesCut;
            return name;
        };
        const auto bitOf = [&](int n, const QString &present) {
            return readValue(file.ReadString(permissionSection, QStringLiteral("BitPovoleni%1").arg(n), present));
        };
        for (int n = 1; n < permissions->RowCount(); ++n) {
            permissions->SetCells(0, n, nameOf(n, permissions->Cells(0, n)));
            permissions->SetCells(1, n, bitOf(n, permissions->Cells(1, n)));
        }
        for (int n = 1; n < mask->RowCount(); ++n) {
            const bool inPermissions = n < permissions->RowCount();
            mask->SetCells(0, n, nameOf(n, inPermissions ? permissions->Cells(0, n) : mask->Cells(0, n)));
            mask->SetCells(1, n, bitOf(n, inPermissions ? permissions->Cells(1, n) : mask->Cells(1, n)));
        }
        const QString table = file.ReadString(CodeTableSection, CodeTableKey, QString());
        if (!table.isEmpty()) {
            setCodeTableFromText(table);
            Konfigurace.CodeTable = CODETABLE;
        }
        if (namesCut)
            warnOfCutNames(fileName);
        if (!cut.isEmpty())
            warnOfCutValues(fileName, cut);
    } catch (const EFileError &error) {
        reportFileError(CannotOpen, error);
        return;
    } catch (const std::bad_alloc &) {
        reportFileError(CannotOpen, fileName, OutOfMemory);
        return;
    }
    // The memos are judged in the mode they now have. A text fixed part's handler shows the text's length
    // in "Délka dat"; the field keeps the value that the file gave it all the same, as a reading of the
    // reader keeps the record's.
    const QString dataLength = ui->DelkaDatEdit->text();
    CardKeyMemoChange();
    PevnaCastMemoChange();
    PevnaCipMemoChange();
    CipKlicMemoChange();
    AppKlicMemoChange();
    NovyKlicMemoChange();
    ui->DelkaDatEdit->setText(dataLength);
}

// ---- Code table and permission names ----------------------------------------------------------------------

void TKardimoPN512Form::LoadSTBtnClick()
{
    if (!OpenDialog2->Execute(this))
        return;
    const QString fileName = OpenDialog2->FileName;
    // A missing file is passed over without a word; any other file that cannot be read is told with its
    // reason (a link that leads nowhere, a folder that the user may not search).
    if (FileMissing(fileName))
        return;
    try {
        // Only the table is read, however long the file.
        const QByteArray data = ReadFileStart(fileName, qint64(CODETABLE.size()));
        // A short file is refused whole: the loaded table stays as it was.
        if (data.size() < qsizetype(CODETABLE.size())) {
            reportFileError(
                CannotOpen, fileName,
                QStringLiteral("Soubor je kratší než %1 bajtů (má jich %2)").arg(CODETABLE.size()).arg(data.size()));
            return;
        }
        std::copy_n(reinterpret_cast<const uint8_t *>(data.constData()), CODETABLE.size(), CODETABLE.begin());
        Konfigurace.CodeTable = CODETABLE;
    } catch (const EFileError &error) {
        reportFileError(CannotOpen, error);
    }
}

void TKardimoPN512Form::SaveSTBtnClick()
{
    if (!SaveDialog2->Execute(this))
        return;
    try {
        WriteFileReplacing(SaveDialog2->FileName,
                           QByteArray(reinterpret_cast<const char *>(CODETABLE.data()), qsizetype(CODETABLE.size())),
                           true);
    } catch (const EFileError &error) {
        reportFileError(QStringLiteral("Chyba při ukládání"), error);
    }
}

void TKardimoPN512Form::NacitstPovoleniBtnClick()
{
    if (!OpenDialog3->Execute(this))
        return;
    const QString fileName = OpenDialog3->FileName;
    try {
        // Only the names of the rows are read: the file's first lines, each as far as a name goes.
        const TextFileLines names =
            ReadTextFileLines(fileName, ui->PovoleniSG->RowCount() - 1, PermissionNameLimit, PermissionFileLimit);
        if (names.replaced)
            warnOfReplacedCharacters(fileName);
        for (int n = 1; n < ui->PovoleniSG->RowCount(); ++n) {
            const QString name = n <= names.lines.size() ? names.lines[n - 1] : QString();
            ui->PovoleniSG->SetCells(0, n, name);
            if (n < ui->MaskaSG->RowCount())
                ui->MaskaSG->SetCells(0, n, name);
        }
        if (names.cut)
            warnOfCutNames(fileName);
    } catch (const EFileError &error) {
        reportFileError(CannotOpen, error);
    }
}

void TKardimoPN512Form::UlozitPovoleniBtnClick()
{
    if (!SaveDialog3->Execute(this))
        return;
#ifdef _WIN32
    const QByteArray lineEnd("\r\n");
#else
    const QByteArray lineEnd("\n");
#endif
    // A name is one line of the file: a name holding a line break would become two names, and the file is
    // not written.
    QByteArray data;
    for (int n = 1; n < ui->PovoleniSG->RowCount(); ++n) {
        const QString name = ui->PovoleniSG->Cells(0, n);
        if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'))) {
            reportFileError(CannotSave, SaveDialog3->FileName,
                            QStringLiteral("Jméno povolení %1 obsahuje konec řádku, v souboru by se rozdělilo").arg(n));
            return;
        }
        data += name.toUtf8() + lineEnd;
    }
    try {
        WriteFileReplacing(SaveDialog3->FileName, data, false);
    } catch (const EFileError &error) {
        reportFileError(CannotSave, error);
    }
}

namespace {

void setAllPermissions(QWidget *component, const char *value)
{
    auto *grid = qobject_cast<StringGrid *>(component);
    if (!grid)
        return;
    for (int row = 1; row < grid->RowCount(); ++row)
        grid->SetCells(1, row, QString::fromLatin1(value));
}

} // namespace

void TKardimoPN512Form::ZrusitVechnaPovoleniMIClick()
{
    setAllPermissions(PopupComponent, StringGrid::UncheckedValue);
}

void TKardimoPN512Form::PovolitVsechnaPovoleniMIClick()
{
    setAllPermissions(PopupComponent, StringGrid::CheckedValue);
}

// ---- Weekday picker, help and the handlers without effect -------------------------------------------------

void TKardimoPN512Form::NastavOtevDnyBtnClick()
{
    VyberDnuForm->NASTAVSTR(ui->PovoleneDnyEdit->text());
    if (VyberDnuForm->exec() == QDialog::Accepted)
        ui->PovoleneDnyEdit->setText(TVyberDnuForm::daysText(VyberDnuForm->MaskaDnu));
}

void TKardimoPN512Form::HelpButtonClick()
{
    HELPSHOW(this, QStringLiteral("KardimoPN512/") + ui->PageControl1->tabText(ui->PageControl1->currentIndex()) +
                       QStringLiteral(".html"));
}

void TKardimoPN512Form::HWIDButtonClick()
{}

void TKardimoPN512Form::ObnovitBtnClick()
{}

void TKardimoPN512Form::connectFileHandlers()
{
    connect(ui->SaveButton, &QPushButton::clicked, this, &TKardimoPN512Form::SaveButtonClick);
    connect(ui->OpenButton, &QPushButton::clicked, this, &TKardimoPN512Form::OpenButtonClick);
    connect(ui->LoadSTBtn, &QPushButton::clicked, this, &TKardimoPN512Form::LoadSTBtnClick);
    connect(ui->SaveSTBtn, &QPushButton::clicked, this, &TKardimoPN512Form::SaveSTBtnClick);
    connect(ui->NacitstPovoleniBtn, &QPushButton::clicked, this, &TKardimoPN512Form::NacitstPovoleniBtnClick);
    connect(ui->UlozitPovoleniBtn, &QPushButton::clicked, this, &TKardimoPN512Form::UlozitPovoleniBtnClick);
    connect(ZrusitVechnaPovoleniMI, &QAction::triggered, this, &TKardimoPN512Form::ZrusitVechnaPovoleniMIClick);
    connect(PovolitVsechnaPovoleniMI, &QAction::triggered, this, &TKardimoPN512Form::PovolitVsechnaPovoleniMIClick);
    connect(ui->NastavOtevDnyBtn, &QPushButton::clicked, this, &TKardimoPN512Form::NastavOtevDnyBtnClick);
    connect(ui->HelpButton, &QPushButton::clicked, this, &TKardimoPN512Form::HelpButtonClick);
}
