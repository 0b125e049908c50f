// Saves and opens through the program's own buttons that harm nothing: a save writes its target alone
// (files beside it, pipes, sockets and read-only files stay as they are), names as long as the system takes
// are saved, lines the program does not write are kept, and an opening says why it cannot open and waits
// on no pipe. Devices and other users are shown on the layer that every save shares (tst_safefile).
#include "AppFixture.h"
#include "FileButtons.h"
#include "app/chiplist/SeznamCipuUnit.h"
#include "app/windows/KardimoPN512Unit.h"
#include "tests/platform/TestFiles.h"
#include "ui_KardimoPN512Unit.h"
#include "ui_SeznamCipuUnit.h"

#include "link/crypt.h"
#include "platform/FileDialogs.h"
#include "platform/RadioGroup.h"
#include "platform/SafeFile.h"
#include "platform/StringGrid.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString saveLead(Kind kind)
{
    return kind == CodeTable ? QStringLiteral("Chyba při ukládání: ") : QStringLiteral("Soubor nelze uložit: ");
}

mode_t fileType(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// The files of the folder that this program's saves leave while they run.
QStringList temporariesIn(const QString &folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .filter(QString::fromLatin1(SaveTemporaryPrefix));
}

} // namespace

class TestFilesSafety : public QObject
{
    Q_OBJECT

    QString chosen;
    std::unique_ptr<AppFixture> app;

    Ui::TKardimoPN512Form *ui() const { return KardimoPN512Form->ui; }

    void press(Kind kind, bool save, const QString &file)
    {
        chosen = file;
        pressFileButton(kind, save);
    }

private slots:
    void initTestCase()
    {
        platform::setFileDialogHandler(
            [this](const platform::FileDialog &) -> std::optional<QString> { return chosen; });
    }

    void init() { app = windowsWithFilesToSave(); }

    void cleanup() { app.reset(); }

    // Files of the user whose names look like a temporary file of the target survive every save.
    void savesLeaveFilesBesideAlone_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("exists");
        for (const auto &[kind, name] : savedKinds) {
            QTest::addRow("%s, new file", name) << int(kind) << false;
            QTest::addRow("%s, existing file", name) << int(kind) << true;
        }
    }

    void savesLeaveFilesBesideAlone()
    {
        QFETCH(int, kind);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        const QString target = folder.filePath(QStringLiteral("nastaveni.Kardimo"));
        if (exists)
            writeFile(target, "[Konfigurace]\nIDEdit=1\n");
        const QStringList beside = {".nastaveni.Kardimo.backup", ".nastaveni.Kardimo.zaloha",
                                    ".nastaveni.Kardimo.ABC123", "nastaveni.Kardimo.ABC123"};
        for (const QString &name : beside)
            writeFile(folder.filePath(name), "uživatelův soubor");

        press(Kind(kind), true, target);

        QVERIFY2(app->boxes.isEmpty(), qPrintable(app->boxTexts().join('\n')));
        QVERIFY(fileType(target) == S_IFREG);
        for (const QString &name : beside)
            QVERIFY2(readFile(folder.filePath(name)) == "uživatelův soubor", qPrintable(name));
        QCOMPARE(temporariesIn(dir.path()), QStringList());
    }

    // A named pipe or a socket, directly or through a link, and a read-only file are refused with the
    // save's error, the path and the reason, and stay what they were.
    void savesRefuseWhatTheyMayNotReplace_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        const QString pipe = QStringLiteral("Je to pojmenovaná roura, ne obyčejný soubor");
        for (const auto &[kind, name] : savedKinds) {
            QTest::addRow("%s, named pipe", name) << int(kind) << "pipe" << pipe;
            QTest::addRow("%s, link to a named pipe", name) << int(kind) << "link" << pipe;
            QTest::addRow("%s, socket", name) << int(kind) << "socket"
                                              << "Je to soket, ne obyčejný soubor";
            QTest::addRow("%s, read-only file", name) << int(kind) << "read-only"
                                                      << "Soubor je jen pro čtení";
        }
    }

    void savesRefuseWhatTheyMayNotReplace()
    {
        QFETCH(int, kind);
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cil"));
        QString chosenPath = path;
        mode_t type = S_IFREG;
        if (target == QLatin1String("pipe") || target == QLatin1String("link")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
            type = S_IFIFO;
            if (target == QLatin1String("link")) {
                chosenPath = dir.filePath(QStringLiteral("odkaz"));
                QVERIFY(QFile::link(path, chosenPath));
            }
        } else if (target == QLatin1String("socket")) {
            makeSocket(path);
            type = S_IFSOCK;
        } else {
            writeFile(path, "[Konfigurace]\nIDEdit=1\n");
            QVERIFY(
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }

        press(Kind(kind), true, chosenPath);

        QCOMPARE(app->boxTexts(), QStringList{saveLead(Kind(kind)) + chosenPath + QLatin1Char('\n') + reason});
        QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Error);
        QCOMPARE(fileType(path), type);
        if (type == S_IFREG) {
            QCOMPARE(readFile(path), QByteArray("[Konfigurace]\nIDEdit=1\n"));
            QCOMPARE(QFileInfo(path).permissions() &
                         (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                     QFileDevice::Permissions());
        }
        QCOMPARE(temporariesIn(dir.path()), QStringList());
    }

    // Every name the file system takes is saved, however little room it leaves.
    void longNamesAreSaved_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("length");
        for (const auto &[kind, name] : savedKinds)
            for (int length : {247, 248, 255})
                QTest::addRow("%s, %d bytes", name, length) << int(kind) << length;
    }

    void longNamesAreSaved()
    {
        QFETCH(int, kind);
        QFETCH(int, length);
        QTemporaryDir dir;
        const QString name = QStringLiteral("ž").repeated(length / 4) +
                             QString(length - 2 * (length / 4) - 4, QLatin1Char('n')) + QStringLiteral(".csv");
        QCOMPARE(QFile::encodeName(name).size(), qsizetype(length));
        press(Kind(kind), true, dir.filePath(name));
        QVERIFY2(app->boxes.isEmpty(), qPrintable(app->boxTexts().join('\n')));
        QVERIFY(QFileInfo(dir.filePath(name)).size() > 0);
        QCOMPARE(temporariesIn(dir.path()), QStringList());
    }

    // Saving over an older configuration in another code page keeps every line that the program does not
    // write as the file had it.
    void olderFileInAnotherCodePageSavedOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stary.Kardimo"));
        const QByteArray foreign(
            "[Ciz\xED]\nklic=D\xEDlna \x9A\xE8\n\n[Konfigurace]\nStaryKlic=\xE8\xE1rka\nPopisEdit=p\n");
        writeFile(path, foreign);
        press(Configuration, true, path);
        QVERIFY2(app->boxes.isEmpty(), qPrintable(app->boxTexts().join('\n')));
        const QByteArray saved = readFile(path);
        QVERIFY2(saved.startsWith("[Ciz\xED]\nklic=D\xEDlna \x9A\xE8\n\n[Konfigurace]\nStaryKlic=\xE8\xE1rka\n"),
                 saved.left(80).constData());
        QVERIFY(!saved.contains("\xEF\xBF\xBD")); // no replacement character anywhere
        QVERIFY(saved.contains("\nPopisEdit=\n"));
    }

    // An opening that fails says why, for every kind; a pipe whose writer stays silent is refused at once
    // (the writer waits 30 s: the window would be blocked that long).
    void opensSayWhy_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason"); // %1 the folder; empty: nothing is shown
        for (const auto &[kind, name] : openedKinds) {
            QTest::addRow("%s, missing", name)
                << int(kind) << "chybi"
                << (kind == CodeTable ? QString() : QStringLiteral("Soubor nebo složka neexistuje"));
            QTest::addRow("%s, dangling link", name) << int(kind) << "odkaz"
                                                     << "Odkaz vede na soubor, který neexistuje (%1/chybi)";
            QTest::addRow("%s, link loop", name) << int(kind) << "smycka"
                                                 << "Příliš mnoho úrovní symbolických odkazů";
            QTest::addRow("%s, socket", name) << int(kind) << "soket"
                                              << "Je to soket, ne obyčejný soubor";
            QTest::addRow("%s, folder", name) << int(kind) << "slozka"
                                              << "Je to složka";
            QTest::addRow("%s, pipe with a silent writer", name) << int(kind) << "roura"
                                                                 << "Je to pojmenovaná roura, ne obyčejný soubor";
        }
    }

    void opensSayWhy()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("chybi")), folder.filePath(QStringLiteral("odkaz"))));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("smycka")), folder.filePath(QStringLiteral("smycka"))));
        makeSocket(folder.filePath(QStringLiteral("soket")));
        QVERIFY(folder.mkdir(QStringLiteral("slozka")));
        QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("roura"))).constData(), 0644), 0);
        QProcess writer;
        writer.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 3>\"$0\"; sleep 30"),
                                            folder.filePath(QStringLiteral("roura"))});
        QVERIFY(writer.waitForStarted());
        ui()->PopisEdit->setText(QStringLiteral("beze změny"));
        const auto table = CODETABLE;

        QElapsedTimer clock;
        clock.start();
        press(Kind(kind), false, folder.filePath(file));
        const qint64 elapsed = clock.elapsed();
        writer.kill();
        writer.waitForFinished();

        const QString text =
            reason.isEmpty() ? QString()
                             : QStringLiteral("Soubor nelze otevřít: ") + folder.filePath(file) + QLatin1Char('\n') +
                                   (reason.contains(QLatin1String("%1")) ? reason.arg(dir.path()) : reason);
        QCOMPARE(app->boxTexts(), text.isEmpty() ? QStringList() : QStringList{text});
        QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
        QCOMPARE(ui()->PopisEdit->text(), QStringLiteral("beze změny"));
        QCOMPARE(CODETABLE, table);
        QCOMPARE(ui()->PovoleniSG->Cells(0, 1), QStringLiteral("1"));
    }

    // A choice number is checked at its full width: one past 32 (or 64) bits is refused, not cut.
    void choicesPastThirtyTwoBits_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("2^32 + 1") << "4294967297";
        QTest::newRow("-(2^32) + 1") << "-4294967295";
        QTest::newRow("hexadecimal 2^32 + 1") << "$100000001";
        QTest::newRow("largest 64-bit") << "9223372036854775807";
        QTest::newRow("past 64 bits") << "99999999999999999999";
    }

    void choicesPastThirtyTwoBits()
    {
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("volba.Kardimo"));
        writeFile(path, "[Porovnávání]\nCardAddressEdit=12\nCardKeyType=" + value.toUtf8() + "\n");
        ui()->CardKeyType->setItemIndex(0);
        ui()->CardAddressEdit->setText(QStringLiteral("beze změny"));
        press(Configuration, false, path);
        QCOMPARE(app->boxes.size(), 1);
        QVERIFY2(app->boxes[0].text.contains(
                     QStringLiteral("Pole „%1“ na stránce „Porovnávání“ má volbu ").arg(ui()->Label49->text())),
                 qPrintable(app->boxes[0].text));
        QCOMPARE(ui()->CardKeyType->itemIndex(), 0);
        QCOMPARE(ui()->CardAddressEdit->text(), QStringLiteral("beze změny"));
    }

    // A value longer than its field is cut there, with one warning that names the values cut.
    void longValuesAreCutWithOneWarning()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dlouhy.Kardimo"));
        writeFile(path, "[Konfigurace]\nIDEdit=" + QByteArray(40000, '1') + "\nPopisEdit=" + QByteArray(200000, 'x') +
                            "\nOznamovatEdit=5\n");
        press(Configuration, false, path);
        QCOMPARE(app->boxTexts(),
                 QStringList{QStringLiteral(
                                 "Hodnoty v souboru %1 delší, než pojme jejich pole, byly zkráceny: IDEdit, PopisEdit")
                                 .arg(path)});
        QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Warning);
        QCOMPARE(ui()->PopisEdit->text(), QString(ui()->PopisEdit->maxLength(), QLatin1Char('x')));
        QCOMPARE(ui()->OznamovatEdit->text(), QStringLiteral("5"));
    }

    // A permission name holding a line break would become two names in the name file: nothing is written.
    void namesWithLineBreaksAreNotSaved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("jmena.txt"));
        ui()->PovoleniSG->SetCells(0, 7, QStringLiteral("Sklad\nZmenaLEDEdit=9"));
        press(Names, true, path);
        QCOMPARE(
            app->boxTexts(),
            QStringList{QStringLiteral(
                            "Soubor nelze uložit: %1\nJméno povolení 7 obsahuje konec řádku, v souboru by se rozdělilo")
                            .arg(path)});
        QVERIFY(!QFileInfo::exists(path));
        // The configuration file keeps the same name whole.
        const QString configuration = dir.filePath(QStringLiteral("jmena.Kardimo"));
        press(Configuration, true, configuration);
        ui()->PovoleniSG->SetCells(0, 7, QStringLiteral("jiné"));
        press(Configuration, false, configuration);
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(ui()->PovoleniSG->Cells(0, 7), QStringLiteral("Sklad\nZmenaLEDEdit=9"));
        QCOMPARE(ui()->MaskaSG->Cells(0, 7), QStringLiteral("Sklad\nZmenaLEDEdit=9"));
    }
};

QTEST_MAIN(TestFilesSafety)
#include "tst_files_safety.moc"
