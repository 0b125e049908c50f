#include "HelpUnit.h"

#include "platform/MessageDialogs.h"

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
    QStringList boxes;
    QString previousFolder;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString viewer = dir.filePath(QStringLiteral("viewer.sh"));
        QFile script(viewer);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "out=\"$(dirname \"$0\")/record.$$\"\n"
                     "printf '%s\\n' \"$1\" > \"$out.tmp\"\n"
                     "ls /proc/$$/fd >> \"$out.tmp\"\n"
                     "mv \"$out.tmp\" \"$out\"\n");
        script.close();
        QVERIFY(QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        HELPVIEWER = viewer;
        platform::setMessageBoxHandler([this](const platform::MessageBoxRequest &request) {
            boxes << request.text;
            return platform::ModalResult::OK;
        });
        previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(QDir().mkpath(QStringLiteral("KardimoPN512")));
        QFile page(QStringLiteral("KardimoPN512/Porovnávání.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
    }

    void cleanupTestCase() { QDir::setCurrent(previousFolder); }

    void init()
    {
        boxes.clear();
        for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("record.*")}))
            QFile::remove(dir.filePath(name));
    }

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
        QTest::newRow("backslashes turned") << QStringLiteral("KardimoPN512\\Porovnávání.html");
    }

    void startsTheViewerWithThePage()
    {
        QFETCH(QString, name);
        // A descriptor of the program's own that the viewer must not inherit.
        const int held = ::open("/dev/null", O_RDONLY);
        QVERIFY(held > 2);
        HELPSHOW(nullptr, name);
        ::close(held);
        QTRY_COMPARE(records().size(), 1);
        QFile file(dir.filePath(records().first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("KardimoPN512/Porovnávání.html"));
        QVERIFY2(!lines.mid(1).contains(QString::number(held)), qPrintable(lines.join(u' ')));
        QVERIFY(boxes.isEmpty());
        // The program keeps no child behind: the viewer is detached and the helper process reaped.
        QCOMPARE(::waitpid(-1, nullptr, WNOHANG), pid_t(-1));
    }

    void twoClicksStartTwoViewers()
    {
        HELPSHOW(nullptr, QStringLiteral("KardimoPN512/Porovnávání.html"));
        HELPSHOW(nullptr, QStringLiteral("KardimoPN512/Porovnávání.html"));
        QTRY_COMPARE(records().size(), 2);
    }

    void missingPageIsReported()
    {
        HELPSHOW(nullptr, QStringLiteral("KardimoPN512\\Konfigurace.html"));
        QCOMPARE(boxes, QStringList{QStringLiteral("Není soubor s nápovědou:KardimoPN512/Konfigurace.html")});
        QVERIFY(records().isEmpty());
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
