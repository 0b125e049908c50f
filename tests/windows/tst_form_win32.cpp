// What the Windows build of the main window does differently: the caption-less radio groups sit higher
// and are taller, help pages are opened by the shell, and Qt's own texts come from the translations in the
// program's folder.

#include "AppFixture.h"
#include "app/windows/HelpUnit.h"
#include "app/windows/KardimoPN512Unit.h"
#include "app/windows/QtTranslation.h"
#include "ui_KardimoPN512Unit.h"

#include "platform/RadioGroup.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <windows.h>

namespace {

// A file type whose "open" action copies the opened file to the given path, so a test sees what the
// shell was asked to open. Registered for the machine (the prefix's own registry under wine).
class RecordingFileType
{
public:
    static constexpr const wchar_t *Extension = L".kardimohelp";
    static constexpr const wchar_t *TypeName = L"KardimoTest.HelpPage";

    explicit RecordingFileType(const QString &copyTo)
    {
        const QString command =
            QStringLiteral("cmd.exe /c copy /y \"%1\" \"") + QDir::toNativeSeparators(copyTo) + QLatin1Char('"');
        registered =
            setDefault(Extension, TypeName) &&
            setDefault((std::wstring(TypeName) + L"\\shell\\open\\command").c_str(), command.toStdWString().c_str());
    }
    ~RecordingFileType()
    {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, TypeName);
        RegDeleteTreeW(HKEY_CLASSES_ROOT, Extension);
    }
    bool registered = false;

private:
    static bool setDefault(const wchar_t *keyName, const wchar_t *value)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return false;
        const std::wstring text(value);
        const bool done = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                                         DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        RegCloseKey(key);
        return done;
    }
};

} // namespace

class TestFormWin32 : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString previousFolder;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
    }

    void cleanupTestCase() { QDir::setCurrent(previousFolder); }

    void captionlessRadioGroupsSitHigherAndAreTaller_data()
    {
        // The groups as the form defines them; on Windows each is 10 pixels higher and 10 pixels taller.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("defined");
        QTest::newRow("CardKeyType") << "CardKeyType" << QRect(556, 68, 74, 62);
        QTest::newRow("PevnaCastType") << "PevnaCastType" << QRect(556, 168, 74, 62);
        QTest::newRow("PevnaCipGroup") << "PevnaCipGroup" << QRect(242, 62, 74, 62);
        QTest::newRow("CipKlicGroup") << "CipKlicGroup" << QRect(566, 62, 74, 62);
        QTest::newRow("AppKlicGroup") << "AppKlicGroup" << QRect(566, 154, 74, 62);
        QTest::newRow("NovyKlicGroup") << "NovyKlicGroup" << QRect(566, 246, 74, 62);
    }

    void captionlessRadioGroupsSitHigherAndAreTaller()
    {
        QFETCH(QString, name);
        QFETCH(QRect, defined);
        AppFixture app;
        const auto *group = KardimoPN512Form->findChild<RadioGroup *>(name);
        QVERIFY(group);
        QVERIFY(group->title().isEmpty());
        QCOMPARE(group->geometry(), defined.adjusted(0, -10, 0, 0));
        QCOMPARE(KardimoPN512Form->findChildren<RadioGroup *>().size(), 6);
    }

    void missingPageNamesThePathWithBackslashes()
    {
        AppFixture app;
        TKardimoPN512Form &form = *KardimoPN512Form;
        form.ui->PageControl1->setCurrentWidget(form.ui->PorovnavaniSheet);
        form.ui->HelpButton->click();
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes.first().text, QStringLiteral("Není soubor s nápovědou:KardimoPN512\\Porovnávání.html"));
    }

    void theShellOpensThePage()
    {
        const QString copy = dir.filePath(QStringLiteral("opened.txt"));
        RecordingFileType type(copy);
        QVERIFY(type.registered);
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("KardimoPN512")));
        QFile page(dir.filePath(QStringLiteral("KardimoPN512/Porovnávání.kardimohelp")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("the page");
        page.close();

        AppFixture app;
        HELPSHOW(KardimoPN512Form, QStringLiteral("KardimoPN512/Porovnávání.kardimohelp"));
        QVERIFY(app.boxes.isEmpty());
        // The shell started the page's program with the page, accents and all.
        const auto copied = [&] {
            QFile opened(copy);
            return opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray();
        };
        QTRY_COMPARE_WITH_TIMEOUT(copied(), QByteArray("the page"), 20000);
    }

    // Qt's Czech catalogues travel with the program: an edit's context menu speaks Czech. (Last: the
    // catalogue stays installed.)
    void qtTextsAreCzech()
    {
        QVERIFY(InstallQtCzechTranslation());
        QLineEdit edit;
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (const QAction *action : menu->actions())
            if (!action->isSeparator())
                texts << action->text().section(QLatin1Char('\t'), 0, 0);
        QVERIFY2(texts.size() >= 5, qPrintable(texts.join(u'|')));
        QCOMPARE(texts.first(), QStringLiteral("&Zpět"));
        QVERIFY2(!texts.contains(QStringLiteral("&Undo")) && !texts.contains(QStringLiteral("&Paste")),
                 qPrintable(texts.join(u'|')));
    }
};

QTEST_MAIN(TestFormWin32)
#include "tst_form_win32.moc"
