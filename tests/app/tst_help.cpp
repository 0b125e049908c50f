/*
 * Tests the help opener HELPSHOW by pointing HELPVIEWER at a shell script in a temporary folder.
 * The script writes a record file holding its first argument and the numbers of its open
 * descriptors. initTestCase installs the script and a message-box handler that collects texts into
 * boxes. It also makes the temporary folder current and creates an empty page there, so relative
 * page names resolve. init clears boxes and old records before each test. Because the viewer runs
 * on its own, tests poll records() with QTRY_COMPARE; tests that swap HELPVIEWER, PATH or
 * HelpDesktopOpener restore them before comparing.
 */
#include "AppFixture.h"
#include "app/windows/HelpUnit.h"
#include "app/windows/KardimoPN512Unit.h"
#include "app/wizard/Zalvirek.h"
#include "ui_KardimoPN512Unit.h"
#include "ui_Zalvirek.h"

#include "platform/MessageDialogs.h"

#include <QPushButton>
#include <QTabWidget>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// The help viewer is replaced by a script that records its arguments and its open descriptors.
class TestHelp : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString record;
    // Texts of every message box raised since init, appended by the handler installed in
    // initTestCase.
    QStringList boxes;
    // Working folder before initTestCase changed it, put back by cleanupTestCase.
    QString previousFolder;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString viewer = dir.filePath(QStringLiteral("viewer.sh"));
        QFile script(viewer);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes record.<pid>.tmp and only then renames it, so records() never sees a
        // half-written file. Line one is $1; the following lines are the entries of
        // /proc/<pid>/fd, one descriptor number each.
        script.write("#!/bin/sh\n"
                     "out=\"$(dirname \"$0\")/record.$$\"\n"
                     "printf '%s\\n' \"$1\" > \"$out.tmp\"\n"
                     "ls /proc/$$/fd >> \"$out.tmp\"\n"
                     "mv \"$out.tmp\" \"$out\"\n");
        script.close();
        // Owner execute permission is what lets the script be started as a program.
        QVERIFY(QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        HELPVIEWER = viewer;
        // Boxes are recorded instead of shown and answered with OK, so no test waits for a user
        // and texts can be compared exactly.
        platform::setMessageBoxHandler([this](const platform::MessageBoxRequest &request) {
            boxes << request.text;
            return platform::ModalResult::OK;
        });
        previousFolder = QDir::currentPath();
        // Page names are relative, so the temporary folder must be current for "KardimoPN512/..."
        // to reach the page created below.
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(QDir().mkpath(QStringLiteral("KardimoPN512")));
        QFile page(QStringLiteral("KardimoPN512/Porovnávání.html"));
        // Opening for writing creates the empty file; only its existence matters to HELPSHOW's
        // check.
        QVERIFY(page.open(QIODevice::WriteOnly));
    }

    void cleanupTestCase() { QDir::setCurrent(previousFolder); }

    void init()
    {
        boxes.clear();
        // The pattern also matches unfinished .tmp files, so every leftover from an earlier test
        // is removed and counts start at zero.
        for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("record.*")}))
            QFile::remove(dir.filePath(name));
    }

    // A record counts only after the script's rename, so a viewer still writing is not read too
    // early.
    QStringList records() const
    {
        QStringList found;
        for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("record.*")}))
            if (!name.endsWith(QLatin1String(".tmp")))
                found << name;
        return found;
    }

    void startsTheViewerWithThePage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("forward slashes") << QStringLiteral("KardimoPN512/Porovnávání.html");
        // The backslash row still expects the forward-slash name on the viewer's first line, which
        // is checked below for both rows.
        QTest::newRow("backslashes turned") << QStringLiteral("KardimoPN512\\Porovnávání.html");
    }

    void startsTheViewerWithThePage()
    {
        QFETCH(QString, name);
        // A descriptor of the program's own that the viewer must not inherit.
        const int held = ::open("/dev/null", O_RDONLY);
        // Descriptors 0 to 2 are the standard streams, so a number above 2 is an extra descriptor
        // that is still open while HELPSHOW starts the viewer.
        QVERIFY(held > 2);
        HELPSHOW(nullptr, name);
        ::close(held);
        // The viewer runs on its own, so the record appears some time after HELPSHOW returns;
        // QTRY_COMPARE polls until it does or times out.
        QTRY_COMPARE(records().size(), 1);
        QFile file(dir.filePath(records().first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("KardimoPN512/Porovnávání.html"));
        // Lines after the first are the viewer's descriptor numbers; finding held among them means
        // it was inherited. The message prints every line.
        QVERIFY2(!lines.mid(1).contains(QString::number(held)), qPrintable(lines.join(u' ')));
        QVERIFY(boxes.isEmpty());
        // The program keeps no child behind: the viewer is detached and the helper process reaped.
        QCOMPARE(::waitpid(-1, nullptr, WNOHANG), pid_t(-1));
    }

    void twoClicksStartTwoViewers()
    {
        HELPSHOW(nullptr, QStringLiteral("KardimoPN512/Porovnávání.html"));
        HELPSHOW(nullptr, QStringLiteral("KardimoPN512/Porovnávání.html"));
        // Each call must start its own viewer even for the same page, giving two records with
        // different pids.
        QTRY_COMPARE(records().size(), 2);
    }

    // Without the viewer's program the page goes to the desktop's program for web pages, by its full path;
    // when that cannot be started either, a box says so, and says why when no such program is installed.
    void withoutTheViewerTheDesktopOpensThePage_data()
    {
        QTest::addColumn<bool>("desktopOpens");
        QTest::addColumn<bool>("openerInstalled");
        QTest::addColumn<QString>("box");
        const QString page = QStringLiteral("KardimoPN512/Porovnávání.html");
        QTest::newRow("desktop opens it") << true << true << QString();
        QTest::newRow("the opener fails") << false << true << helpNotOpenedText(page);
        QTest::newRow("no program for web pages") << false << false << helpNoWebViewerText(page);
    }
    void withoutTheViewerTheDesktopOpensThePage()
    {
        QFETCH(bool, desktopOpens);
        QFETCH(bool, openerInstalled);
        QFETCH(QString, box);
        // The programs found are those of PATH: a folder with a desktop opener, or an empty one.
        const QString bin = dir.filePath(openerInstalled ? QStringLiteral("bin-opener") : QStringLiteral("bin-empty"));
        QVERIFY(QDir().mkpath(bin));
        if (openerInstalled) {
            QFile opener(bin + QStringLiteral("/xdg-open"));
            QVERIFY(opener.open(QIODevice::WriteOnly));
            // The script only has to exist and be runnable; whether the desktop "opens" the page
            // is decided by the HelpDesktopOpener stub below.
            opener.write("#!/bin/sh\nexit 1\n");
            opener.close();
            QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin));
        const QString viewer = HELPVIEWER;
        // A path to nothing, so the viewer cannot start and HELPSHOW must fall back to the
        // desktop.
        HELPVIEWER = dir.filePath(QStringLiteral("no-such-viewer"));
        QStringList opened;
        const auto previous = HelpDesktopOpener;
        // The stub captures locals by reference, so it is replaced by the previous opener before
        // they go out of scope.
        HelpDesktopOpener = [&](const QString &path) {
            opened << path;
            return desktopOpens;
        };
        HELPSHOW(nullptr, QStringLiteral("KardimoPN512/Porovnávání.html"));
        HelpDesktopOpener = previous;
        HELPVIEWER = viewer;
        qputenv("PATH", path);
        // In every row, including failing ones, the desktop is asked once, with the absolute path
        // under the temporary folder.
        QCOMPARE(opened, QStringList{dir.filePath(QStringLiteral("KardimoPN512/Porovnávání.html"))});
        // An empty expected text means no box at all.
        QCOMPARE(boxes, box.isEmpty() ? QStringList() : QStringList{box});
        QVERIFY(records().isEmpty());
    }

    // A viewer that is there but cannot be run is reported in a box, not only on standard output.
    void aViewerThatCannotRunIsReported()
    {
        const QString viewer = HELPVIEWER;
        const QString broken = dir.filePath(QStringLiteral("not-a-program"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("no program\n");
        file.close();
        HELPVIEWER = broken;
        bool desktopAsked = false;
        const auto previous = HelpDesktopOpener;
        // The assignment's value is true, so the stub would report success if called; the test
        // requires that it is never called.
        HelpDesktopOpener = [&](const QString &) { return desktopAsked = true; };
        HELPSHOW(nullptr, QStringLiteral("KardimoPN512/Porovnávání.html"));
        HelpDesktopOpener = previous;
        HELPVIEWER = viewer;
        // A viewer that exists but cannot run gives the "cannot open" box. Unlike a missing
        // viewer, it does not lead to the desktop.
        QCOMPARE(boxes, QStringList{QStringLiteral("Nápovědu nelze otevřít:KardimoPN512/Porovnávání.html")});
        QVERIFY(!desktopAsked);
        QCOMPARE(::waitpid(-1, nullptr, WNOHANG), pid_t(-1));
    }

    // Every page that "Nápověda" of the main window and the wizard's help button can ask for is in the
    // project and where the build puts it beside the program; the main window's button opens its page.
    void everyPageTheProgramAsksForExists()
    {
        AppFixture windows;
        QStringList names;
        // Page names come from tab texts: each main tab's text plus ".html" under KardimoPN512/,
        // and each wizard tab under KardimoPN512/Pruvodce/.
        QTabWidget *main = KardimoPN512Form->ui->PageControl1;
        for (int k = 0; k < main->count(); ++k)
            names << QStringLiteral("KardimoPN512/") + main->tabText(k) + QStringLiteral(".html");
        QTabWidget *wizard = PruvodceVytvorenimKartyForm->ui->PageControl1;
        for (int k = 0; k < wizard->count(); ++k)
            names << QStringLiteral("KardimoPN512/Pruvodce/") + wizard->tabText(k) + QStringLiteral(".html");
        // 7 main tabs and 10 wizard tabs; a changed tab count fails here, before any page is
        // looked for.
        QCOMPARE(names.size(), 7 + 10);
        for (const QString &name : names) {
            // Each page must exist both in the source folder and in the build output; both paths
            // are fixed when the tests are built.
            for (const QString &folder : {QStringLiteral(KARDIMO_HELP_SOURCE), QStringLiteral(KARDIMO_HELP_BUILD)}) {
                QFile page(folder + QLatin1Char('/') + name);
                QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
                const QString text = QString::fromUtf8(page.readAll());
                QVERIFY2(text.contains(QStringLiteral("<meta charset=\"utf-8\">")), qPrintable(name));
            }
        }

        // From the build folder, as ./run.sh starts the program.
        QVERIFY(QDir::setCurrent(QStringLiteral(KARDIMO_HELP_BUILD)));
        // Per the check below, tab 4's text is "Přístupový čip", so the button must pass that
        // page.
        main->setCurrentIndex(4);
        KardimoPN512Form->ui->HelpButton->click();
        QDir::setCurrent(dir.path());
        QTRY_COMPARE(records().size(), 1);
        QFile file(dir.filePath(records().first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readLine()).trimmed(), QStringLiteral("KardimoPN512/Přístupový čip.html"));
        // windows.boxes is the fixture's own list, separate from this suite's boxes.
        QVERIFY(windows.boxes.isEmpty());
    }

    void missingPageIsReported()
    {
        // The page does not exist in the temporary folder. The box names it with forward slashes,
        // so backslashes are turned before the existence check, and no viewer is started.
        HELPSHOW(nullptr, QStringLiteral("KardimoPN512\\Konfigurace.html"));
        QCOMPARE(boxes, QStringList{QStringLiteral("Není soubor s nápovědou:KardimoPN512/Konfigurace.html")});
        QVERIFY(records().isEmpty());
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
