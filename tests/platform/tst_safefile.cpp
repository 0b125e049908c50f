// Replacing a file through a temporary file beside it: a save killed midway leaves the old or the new file
// whole, and the next save of the same file removes the temporary files such saves left behind. Reading
// takes no more of a file than its reader can use, and the reasons of failures are Czech.

#include "platform/SafeFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QStringList temporariesOf(const QDir &folder, const QString &name)
{
    const QRegularExpression temporary(QStringLiteral("^\\.") + QRegularExpression::escape(name) +
                                       QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    return folder.entryList(QDir::Files | QDir::Hidden | QDir::System).filter(temporary);
}

// A generation of the writer: 32 MiB of one byte (64 KiB when it saves a given number of times).
bool isWholeGeneration(const QByteArray &data, qsizetype size = 32 << 20)
{
    return data.size() == size && data.count(data.at(0)) == data.size();
}

} // namespace

class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void killedSavesAreCleanedUpByTheNextSave()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString name = QStringLiteral("dvere.Kardimo");
        const QString path = dir.filePath(name);
        const QDir folder(dir.path());
        // Kill the writer while its save's temporary file exists, ten times.
        int leftBehind = 0;
        for (int kill = 0; kill < 10; ++kill) {
            QProcess writer;
            writer.start(QStringLiteral(SAFEFILE_WRITER), {path});
            QVERIFY(writer.waitForStarted());
            QElapsedTimer waited;
            waited.start();
            const QStringList before = temporariesOf(folder, name);
            const auto newOne = [&] {
                const QStringList now = temporariesOf(folder, name);
                return std::any_of(now.begin(), now.end(), [&](const QString &t) { return !before.contains(t); });
            };
            while (!newOne() && waited.elapsed() < 5000)
                ::usleep(100);
            writer.kill();
            QVERIFY(writer.waitForFinished());
            leftBehind += temporariesOf(folder, name).isEmpty() ? 0 : 1;
            if (QFile::exists(path))
                QVERIFY(isWholeGeneration(ReadWholeFile(path, 64 << 20)));
        }

        QVERIFY(leftBehind > 0);
        WriteFileReplacing(path, "posledni", false);
        QCOMPARE(ReadWholeFile(path, 64 << 20), QByteArray("posledni"));
        QVERIFY2(temporariesOf(folder, name).isEmpty(), qPrintable(temporariesOf(folder, name).join(' ')));
    }

    // Two programs saving one file over and over: each one's clean-up of temporary files left behind never
    // takes the other's save in progress, every save succeeds and the file is always whole.
    void twoProgramsSaveOneFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("dvere.Kardimo"));
        WriteFileReplacing(path, QByteArray(64 << 10, 'x'), false);
        QProcess writers[2];
        for (QProcess &writer : writers) {
            writer.setProcessChannelMode(QProcess::MergedChannels);
            writer.start(QStringLiteral(SAFEFILE_WRITER), {path, QStringLiteral("1000")});
            QVERIFY(writer.waitForStarted());
        }
        const auto running = [&] {
            return std::any_of(std::begin(writers), std::end(writers),
                               [](const QProcess &writer) { return writer.state() != QProcess::NotRunning; });
        };
        int reads = 0;
        while (running()) {
            QVERIFY(isWholeGeneration(ReadWholeFile(path, 64 << 20), 64 << 10));
            ++reads;
            for (QProcess &writer : writers)
                writer.waitForFinished(1);
        }
        for (QProcess &writer : writers) {
            QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
            QVERIFY2(writer.exitCode() == 0, writer.readAll().constData());
        }
        QVERIFY(reads > 0);
        QVERIFY(isWholeGeneration(ReadWholeFile(path, 64 << 20), 64 << 10));
        QVERIFY2(temporariesOf(QDir(dir.path()), QStringLiteral("dvere.Kardimo")).isEmpty(),
                 qPrintable(temporariesOf(QDir(dir.path()), QStringLiteral("dvere.Kardimo")).join(' ')));
    }

    void otherFilesAndRunningSavesAreLeftAlone()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir folder(dir.path());
        const QStringList others = {".dvere.Kardimo.abc12", ".dvere.Kardimo.abc1234", "dvere.Kardimo.abc123",
                                    ".okno.Kardimo.abc123", ".dvere.Kardimo.ab-123"};
        for (const QString &name : others) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // A link with the name of a temporary file, and the temporary file of a save still running.
        QVERIFY(QFile::link(folder.filePath("dvere.Kardimo.abc123"), folder.filePath(".dvere.Kardimo.Link01")));
        const QByteArray running = QFile::encodeName(folder.filePath(".dvere.Kardimo.Run001"));
        const int fd = ::open(running.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX), 0);

        WriteFileReplacing(folder.filePath("dvere.Kardimo"), "obsah", false);
        ::close(fd);
        for (const QString &name : others)
            QVERIFY2(QFile::exists(folder.filePath(name)), qPrintable(name));
        QVERIFY(QFileInfo(folder.filePath(".dvere.Kardimo.Link01")).isSymLink());
        QVERIFY(QFile::exists(QFile::decodeName(running)));
    }

    void readsAreBounded()
    {
        QTemporaryDir dir;
        const QString sparse = dir.filePath(QStringLiteral("sparse"));
        {
            QFile file(sparse);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(100) << 20));
        }
        QCOMPARE(ReadFileStart(sparse, 256), QByteArray(256, '\0'));
        QCOMPARE(ReadWholeFile(sparse, qint64(100) << 20).size(), qsizetype(100) << 20);
        try {
            ReadWholeFile(sparse, 1 << 20);
            QFAIL("a file over the limit was read");
        } catch (const EFileTooLarge &error) {
            QCOMPARE(error.size(), qint64(100) << 20);
            QCOMPARE(error.reason(), QStringLiteral("Soubor je příliš velký (104857600 bajtů, nejvýše 1048576 bajtů)"));
        }
        // A device without end: its size cannot be told, and no more than the limit is read.
        try {
            ReadWholeFile(QStringLiteral("/dev/zero"), 1 << 20);
            QFAIL("an endless file was read");
        } catch (const EFileTooLarge &error) {
            QCOMPARE(error.size(), qint64(-1));
            QCOMPARE(error.reason(), QStringLiteral("Soubor je příliš velký (více než 1048576 bajtů)"));
        }
    }

    void textFileLines_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("cut");
        QTest::newRow("line ends") << QByteArray("a\r\nb\rc\n\nd") << 10 << QStringList{"a", "b", "c", "", "d"} << false;
        QTest::newRow("CR LF across pieces") << QByteArray(65535, 'a') + "\r\nb\n" << 10
                                             << QStringList{QString(6, 'a'), "b"} << true;
        QTest::newRow("first lines only") << QByteArray("1\n2\n3\n4\n") << 2 << QStringList{"1", "2"} << false;
        QTest::newRow("long line cut") << QByteArray("abcdefgh\nxy") << 10 << QStringList{"abcdef", "xy"} << true;
        QTest::newRow("long last line") << QByteArray("ab\nčččččččččč") << 10 << QStringList{"ab", "čččččč"} << true;
        QTest::newRow("exactly the limit") << QByteArray("abcdef") << 10 << QStringList{"abcdef"} << false;
    }

    void textFileLines()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, maxLines);
        QFETCH(QStringList, lines);
        QFETCH(bool, cut);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("names.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        const TextFileLines read = ReadTextFileLines(path, maxLines, 6, 1 << 20);
        QCOMPARE(read.lines, lines);
        QCOMPARE(read.cut, cut);
        QVERIFY(!read.replaced);
    }

    void textFileLinesOverTheLimitAreRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("names.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(300 << 10, 'x') + "\n" + QByteArray(300 << 10, 'y') + "\n");
        file.close();
        QCOMPARE(ReadTextFileLines(path, 1, 6, 512 << 10).lines, QStringList{"xxxxxx"});
        QVERIFY_THROWS_EXCEPTION(EFileTooLarge, ReadTextFileLines(path, 2, 6, 512 << 10));
    }

    void reasonsAreCzech()
    {
        QCOMPARE(SystemErrorText(ENOSPC), QStringLiteral("Na zařízení není volné místo"));
        QVERIFY(!SystemErrorText(EOWNERDEAD).isEmpty());
        QTemporaryDir dir;
        try {
            WriteFileReplacing(dir.filePath(QStringLiteral("nikde/x.Kardimo")), "x", false);
            QFAIL("saved into a missing folder");
        } catch (const EFileError &error) {
            QCOMPARE(error.fileName(), dir.filePath(QStringLiteral("nikde/x.Kardimo")));
            QCOMPARE(error.reason(), QStringLiteral("Soubor nebo složka neexistuje"));
        }
        try {
            ReadWholeFile(dir.path(), 1 << 20);
            QFAIL("read a folder");
        } catch (const EFileError &error) {
            QCOMPARE(error.reason(), QStringLiteral("Je to složka"));
        }
    }
};

QTEST_MAIN(TestSafeFile)
#include "tst_safefile.moc"
