// The window's files: configuration files of the tab pages, the code table and the permission names; the
// permission grids' popup menu, the weekday picker and the help button.
#include "KardimoPN512Unit.h"

#include "HelpUnit.h"
#include "VyberDnuUnit.h"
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
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <exception>

namespace {

// A control with this tag is never stored.
constexpr int SkippedTag = -1000;
const QString CodeTableSection = QStringLiteral("Kardimo");
const QString CodeTableKey = QStringLiteral("CodeTable");
constexpr int CodeTableDigits = 512;

// The error report of an operation that failed: a box with the failure's text.
void reportError(const std::exception &error)
{
    platform::MessageDlg(QString::fromUtf8(error.what()), platform::MsgDlgType::Error, platform::mbOK);
}

void programmerWarning(const QString &text, const QObject *component)
{
    platform::MessageDlg(QStringLiteral("Chyba programátora"), text + QString::fromLatin1(component->metaObject()->className()),
                         platform::MsgDlgType::Warning, platform::mbOK);
}

bool isSkipped(const QObject *component)
{
    return component->property("Tag").toInt() == SkippedTag;
}

// Components that hold nothing to store.
bool isSilent(const QObject *component)
{
    return qobject_cast<const QLabel *>(component) || qobject_cast<const QGroupBox *>(component)
        || qobject_cast<const QPushButton *>(component) || qobject_cast<const QToolButton *>(component)
        || qobject_cast<const platform::FileDialog *>(component) || qobject_cast<const QTabWidget *>(component)
        || qobject_cast<const StringGrid *>(component);
}

// The key of line n (from 2) of a memo: the first line stands under the memo's own key.
QString memoLineKey(const QString &key, int line)
{
    return key + QLatin1Char('.') + QString::number(line);
}

// A memo line as a value that reads back as it stands: a line that reading would change (blanks or
// control characters at an end, a pair of quotation marks around it) is written in double quotation marks,
// which reading strips again.
QString memoLineValue(const QString &line)
{
    const bool edgeBlank = !line.isEmpty() && (line.front().unicode() <= u' ' || line.back().unicode() <= u' ');
    const bool quoted = line.size() >= 2 && line.front() == line.back() && (line.front() == u'"' || line.front() == u'\'');
    return edgeBlank || quoted ? QLatin1Char('"') + line + QLatin1Char('"') : line;
}

// Sets a combo box's text as the toolkit does: an editable box takes any text, a drop-down list selects
// the item of that text (and keeps its selection when it has no such item).
void setComboText(QComboBox *combo, const QString &text)
{
    if (combo->isEditable()) {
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

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The code table of a stored value: padded with "0" to 512 digits, each pair one byte, a bad pair 0.
void setCodeTableFromText(QString text)
{
    if (text.size() < CodeTableDigits)
        text += QString(CodeTableDigits - text.size(), QLatin1Char('0'));
    for (int k = 0; k < int(CODETABLE.size()); ++k) {
        const int high = hexDigit(text.at(2 * k));
        const int low = hexDigit(text.at(2 * k + 1));
        CODETABLE[size_t(k)] = high < 0 || low < 0 ? 0 : uint8_t(high * 16 + low);
    }
}

// A file that was not valid UTF-8 is read with what could not be read replaced; saving it again keeps the
// replacement, so the user is told.
void warnOfReplacedCharacters(const QString &fileName)
{
    platform::MessageDlg(
        QStringLiteral("Soubor %1 není v kódování UTF-8: znaky, které nešly přečíst, byly nahrazeny").arg(QDir::toNativeSeparators(fileName)),
                         platform::MsgDlgType::Warning, platform::mbOK);
}

} // namespace

// ---- One control ------------------------------------------------------------------------------------------

void TKardimoPN512Form::WRITECOMPONENT(QObject *component, TIniFile &file, const QString &section)
{
    const QString key = component->objectName();
    if (auto *edit = qobject_cast<QLineEdit *>(component)) {
        if (!isSkipped(edit))
            file.WriteString(section, key, edit->text());
    } else if (auto *combo = qobject_cast<QComboBox *>(component)) {
        if (!isSkipped(combo))
            file.WriteString(section, key, combo->currentText());
    } else if (auto *check = qobject_cast<QCheckBox *>(component)) {
        if (!isSkipped(check))
            file.WriteString(section, key, check->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(component)) {
        if (!isSkipped(memo)) {
            // A value is one line: the first line stands under the memo's key, line n under "<key>.n".
            const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
            file.WriteString(section, key, memoLineValue(lines.first()));
            for (int n = 2; n <= lines.size(); ++n)
                file.WriteString(section, memoLineKey(key, n), memoLineValue(lines[n - 1]));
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
        if (!isSkipped(edit))
            edit->setText(file.ReadString(section, key, edit->text()));
    } else if (auto *combo = qobject_cast<QComboBox *>(component)) {
        if (!isSkipped(combo))
            setComboText(combo, file.ReadString(section, key, combo->currentText()));
    } else if (auto *check = qobject_cast<QCheckBox *>(component)) {
        const QString value = isSkipped(check) ? QString() : file.ReadString(section, key, QString());
        if (!value.isEmpty())
            check->setChecked(value.startsWith(QLatin1Char('1')));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(component)) {
        if (!isSkipped(memo) && file.ValueExists(section, key)) {
            QString text = file.ReadString(section, key, QString());
            for (int n = 2; file.ValueExists(section, memoLineKey(key, n)); ++n)
                text += QLatin1Char('\n') + file.ReadString(section, memoLineKey(key, n), QString());
            memo->setPlainText(text);
        }
    } else if (auto *group = qobject_cast<RadioGroup *>(component)) {
        int32_t index = 0;
        if (!isSkipped(group) && numtext::ReadInteger(file.ReadString(section, key, QString()), index))
            group->setItemIndex(index); // an index outside the items is refused (std::out_of_range)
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
        TIniFile file(SaveDialog1->FileName);
        // The file holds the reader's password and code table.
        file.SetOwnerOnly(true);
        forEachPageControl(ui->PageControl1, [&](QObject *component, const QString &section) {
            WRITECOMPONENT(component, file, section);
        });
        StringGrid *grid = ui->PovoleniSG;
        const QString section = ui->PageControl1->tabText(ui->PageControl1->indexOf(ui->PorovnavaniSheet));
        for (int n = 1; n < grid->RowCount(); ++n) {
            file.WriteString(section, QStringLiteral("JmenoPovoleni%1").arg(n), grid->Cells(0, n));
            file.WriteString(section, QStringLiteral("BitPovoleni%1").arg(n), grid->Cells(1, n));
        }
        file.WriteString(CodeTableSection, CodeTableKey, codeTableText());
        file.UpdateFile();
    } catch (const std::exception &error) {
        reportError(error);
    }
}

void TKardimoPN512Form::OpenButtonClick()
{
    if (!OpenDialog1->Execute(this))
        return;
    bool loading = false;
    try {
        TIniFile file(OpenDialog1->FileName);
        if (file.CharactersReplaced())
            warnOfReplacedCharacters(OpenDialog1->FileName);
        loading = true;
        forEachPageControl(ui->PageControl1, [&](QObject *component, const QString &section) {
            // A file saved while no port was open names none: the port in use stays open.
            if (component == ui->DeviceSelect && file.ReadString(section, component->objectName(), QString()).isEmpty())
                return;
            // A radio group takes its saved index without converting the memo beside it. A key memo is
            // judged once the whole file is in, in the mode the file gives (its group may come after it).
            const QSignalBlocker groupBlocker(qobject_cast<RadioGroup *>(component));
            const QSignalBlocker memoBlocker(qobject_cast<QPlainTextEdit *>(component));
            LOADCOMPONENT(component, file, section);
        });
        StringGrid *permissions = ui->PovoleniSG;
        StringGrid *mask = ui->MaskaSG;
        const QString section = ui->PageControl1->tabText(ui->PageControl1->indexOf(ui->PorovnavaniSheet));
        for (int n = 1; n < permissions->RowCount(); ++n) {
            permissions->SetCells(0, n, file.ReadString(section, QStringLiteral("JmenoPovoleni%1").arg(n), permissions->Cells(0, n)));
            permissions->SetCells(1, n, file.ReadString(section, QStringLiteral("BitPovoleni%1").arg(n), permissions->Cells(1, n)));
        }
        for (int n = 1; n < mask->RowCount(); ++n) {
            const bool inPermissions = n < permissions->RowCount();
            mask->SetCells(0, n, file.ReadString(section, QStringLiteral("JmenoPovoleni%1").arg(n),
                                                 inPermissions ? permissions->Cells(0, n) : mask->Cells(0, n)));
            mask->SetCells(1, n, file.ReadString(section, QStringLiteral("BitPovoleni%1").arg(n),
                                                 inPermissions ? permissions->Cells(1, n) : mask->Cells(1, n)));
        }
        const QString table = file.ReadString(CodeTableSection, CodeTableKey, QString());
        if (!table.isEmpty()) {
            setCodeTableFromText(table);
            Konfigurace.CodeTable = CODETABLE;
        }
    } catch (const std::exception &error) {
        reportError(error);
    }
    // Also after an opening that ended midway: the memos it has set are judged as they now stand.
    if (!loading)
        return;
    CardKeyMemoChange();
    PevnaCastMemoChange();
    PevnaCipMemoChange();
    CipKlicMemoChange();
    AppKlicMemoChange();
    NovyKlicMemoChange();
}

// ---- Code table and permission names ----------------------------------------------------------------------

void TKardimoPN512Form::LoadSTBtnClick()
{
    if (!OpenDialog2->Execute(this))
        return;
    const QString fileName = OpenDialog2->FileName;
    if (!QFileInfo::exists(fileName))
        return;
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EFileError(QStringLiteral("%1: %2").arg(fileName, file.errorString()).toStdString());
        const QByteArray data = file.read(qint64(CODETABLE.size()));
        // A short file is refused whole: the loaded table stays as it was.
        if (data.size() < qsizetype(CODETABLE.size()))
            throw EFileError(QStringLiteral("%1: soubor je kratší než %2 bajtů").arg(fileName).arg(CODETABLE.size()).toStdString());
        std::copy_n(reinterpret_cast<const uint8_t *>(data.constData()), CODETABLE.size(), CODETABLE.begin());
        Konfigurace.CodeTable = CODETABLE;
    } catch (const std::exception &error) {
        reportError(error);
    }
}

void TKardimoPN512Form::SaveSTBtnClick()
{
    if (!SaveDialog2->Execute(this))
        return;
    try {
        WriteFileReplacing(SaveDialog2->FileName,
                           QByteArray(reinterpret_cast<const char *>(CODETABLE.data()), qsizetype(CODETABLE.size())), true);
    } catch (const EFileError &) {
        platform::MessageDlg(QStringLiteral("Chyba při ukládání"), platform::MsgDlgType::Error, platform::mbOK);
    }
}

void TKardimoPN512Form::NacitstPovoleniBtnClick()
{
    if (!OpenDialog3->Execute(this))
        return;
    try {
        bool replaced = false;
        const QStringList lines = TextLines(TextOfBytes(ReadWholeFile(OpenDialog3->FileName), &replaced));
        if (replaced)
            warnOfReplacedCharacters(OpenDialog3->FileName);
        for (int n = 1; n < ui->PovoleniSG->RowCount(); ++n) {
            const QString name = n <= lines.size() ? lines[n - 1] : QString();
            ui->PovoleniSG->SetCells(0, n, name);
            if (n < ui->MaskaSG->RowCount())
                ui->MaskaSG->SetCells(0, n, name);
        }
    } catch (const std::exception &error) {
        reportError(error);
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
    QByteArray data;
    for (int n = 1; n < ui->PovoleniSG->RowCount(); ++n)
        data += ui->PovoleniSG->Cells(0, n).toUtf8() + lineEnd;
    try {
        WriteFileReplacing(SaveDialog3->FileName, data, false);
    } catch (const std::exception &error) {
        reportError(error);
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
    HELPSHOW(this, QStringLiteral("KardimoPN512/") + ui->PageControl1->tabText(ui->PageControl1->currentIndex())
                       + QStringLiteral(".html"));
}

void TKardimoPN512Form::HWIDButtonClick()
{
}

void TKardimoPN512Form::ObnovitBtnClick()
{
}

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
