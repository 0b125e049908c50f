// Replacing a file through a temporary file beside it: a save killed midway leaves the old or the new file
// whole, and the next save of the same file removes the temporary files such saves left behind. Reading
// takes no more of a file than its reader can use, and the reasons of failures are Czech.

#include "platform/SafeFile.h"
#include "tests/platform/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary files of saves in the folder.
QStringList temporariesOf(const QDir &folder)
{
    const QRegularExpression temporary(QStringLiteral("^") +
                                       QRegularExpression::escape(QString::fromLatin1(SaveTemporaryPrefix)) +
                                       QStringLiteral("[A-Za-z0-9]{6}$"));
    return folder.entryList(QDir::Files | QDir::Hidden | QDir::System).filter(temporary);
}

// The reason of the save's failure, empty when it saved.
QString saveFailure(const QString &path, const QByteArray &data = "nový")
{
    try {
        WriteFileReplacing(path, data, false);
        return QString();
    } catch (const EFileError &error) {
        return error.reason();
    }
}

QString readFailure(const QString &path)
{
    try {
        ReadWholeFile(path, 1 << 20);
        return QString();
    } catch (const EFileError &error) {
        return error.reason();
    }
}

// Runs the writer of the checks once (saving the file, or with --read reading it) behind the command
// (another user, a mount namespace); its exit code and what it printed.
std::pair<int, QString> runWriter(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {-1, QStringLiteral("did not end")};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// The writer run as an ordinary user (nobody), who has no right to what root owns.
std::pair<int, QString> runAsUser(const QStringList &arguments)
{
    return runWriter(QStringLiteral("setpriv"),
                     QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                 QStringLiteral("--clear-groups"), QStringLiteral(SAFEFILE_WRITER)} +
                         arguments);
}

mode_t fileType(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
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
            const QStringList before = temporariesOf(folder);
            const auto newOne = [&] {
                const QStringList now = temporariesOf(folder);
                return std::any_of(now.begin(), now.end(), [&](const QString &t) { return !before.contains(t); });
            };
            while (!newOne() && waited.elapsed() < 5000)
                ::usleep(100);
            writer.kill();
            QVERIFY(writer.waitForFinished());
            leftBehind += temporariesOf(folder).isEmpty() ? 0 : 1;
            if (QFile::exists(path))
                QVERIFY(isWholeGeneration(ReadWholeFile(path, 64 << 20)));
        }

        QVERIFY(leftBehind > 0);
        WriteFileReplacing(path, "posledni", false);
        QCOMPARE(ReadWholeFile(path, 64 << 20), QByteArray("posledni"));
        QVERIFY2(temporariesOf(folder).isEmpty(), qPrintable(temporariesOf(folder).join(' ')));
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
        QVERIFY2(temporariesOf(QDir(dir.path())).isEmpty(), qPrintable(temporariesOf(QDir(dir.path())).join(' ')));
    }

    // A save removes nothing but this program's abandoned temporary files: the user's files whose names
    // look like a temporary file's of the target, or of another program, stay, and so does a link or a
    // running save's file with the name of a temporary file.
    void otherFilesAndRunningSavesAreLeftAlone()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir folder(dir.path());
        const QString prefix = QString::fromLatin1(SaveTemporaryPrefix);
        const QStringList others = {".dvere.Kardimo.backup", ".dvere.Kardimo.zaloha", ".dvere.Kardimo.ABC123",
                                    "dvere.Kardimo.abc123",  ".okno.Kardimo.abc123",  prefix + "abc12",
                                    prefix + "abc1234",      prefix + "ab-123",       prefix.mid(1) + "abc123"};
        for (const QString &name : others)
            writeFile(folder.filePath(name), "uživatel");
        // A link with the name of a temporary file, and the temporary file of a save still running.
        QVERIFY(QFile::link(folder.filePath("dvere.Kardimo.abc123"), folder.filePath(prefix + "Link01")));
        const QByteArray running = QFile::encodeName(folder.filePath(prefix + "Run001"));
        const int fd = ::open(running.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX), 0);

        WriteFileReplacing(folder.filePath("dvere.Kardimo"), "obsah", false);
        ::close(fd);
        for (const QString &name : others)
            QVERIFY2(readFile(folder.filePath(name)) == "uživatel", qPrintable(name));
        QVERIFY(QFileInfo(folder.filePath(prefix + "Link01")).isSymLink());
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
        // A file of the system without a size: read as far as it goes, within the limit.
        QVERIFY(ReadWholeFile(QStringLiteral("/proc/self/status"), 1 << 20).startsWith("Name:"));
    }

    // A target that is no regular file, directly or through a link, is refused with the reason and stays
    // what it was; no temporary file is left. /dev/null is reached only by an ordinary user, who could not
    // replace it if the save tried; a device node of its own is made in a private mount namespace.
    void targetsThatAreNoFilesStay_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        const QString pipe = QStringLiteral("Je to pojmenovaná roura, ne obyčejný soubor");
        const QString device = QStringLiteral("Je to zařízení, ne obyčejný soubor");
        QTest::newRow("named pipe") << "pipe" << pipe;
        QTest::newRow("link to a named pipe") << "link to pipe" << pipe;
        QTest::newRow("socket") << "socket" << QStringLiteral("Je to soket, ne obyčejný soubor");
        QTest::newRow("folder") << "folder" << QStringLiteral("Je to složka");
        QTest::newRow("link to /dev/null, as an ordinary user") << "link to /dev/null" << device;
        QTest::newRow("device node, through a link") << "device node" << device;
    }

    void targetsThatAreNoFilesStay()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir folder(dir.path());
        const QString path = folder.filePath(QStringLiteral("cil"));
        const QByteArray name = QFile::encodeName(path);
        mode_t type = 0;
        if (target == QLatin1String("pipe") || target == QLatin1String("link to pipe")) {
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
            type = S_IFIFO;
        } else if (target == QLatin1String("socket")) {
            makeSocket(path);
            type = S_IFSOCK;
        } else if (target == QLatin1String("folder")) {
            QVERIFY(folder.mkdir(QStringLiteral("cil")));
            type = S_IFDIR;
        }
        QString saved = path;
        if (target.startsWith(QLatin1String("link to"))) {
            saved = folder.filePath(QStringLiteral("odkaz"));
            const QByteArray to = target == QLatin1String("link to pipe") ? QByteArray("cil") : QByteArray("/dev/null");
            QCOMPARE(::symlink(to.constData(), QFile::encodeName(saved).constData()), 0);
        }

        if (target == QLatin1String("link to /dev/null")) {
            if (::geteuid() != 0)
                QSKIP("needs the superuser to run the save as another user");
            QCOMPARE(fileType(QStringLiteral("/dev/null")), mode_t(S_IFCHR));
            QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
            const auto [code, output] = runAsUser({saved, QStringLiteral("1")});
            QCOMPARE(code, 1);
            QVERIFY2(output.contains(reason), qPrintable(output));
            QCOMPARE(fileType(QStringLiteral("/dev/null")), mode_t(S_IFCHR));
        } else if (target == QLatin1String("device node")) {
            if (::geteuid() != 0)
                QSKIP("needs the superuser for a mount namespace");
            // The node and the link to it live in a file system of the namespace alone; the writer's result
            // is its exit code, 99 when the node is no longer a device afterwards.
            const QString script =
                QStringLiteral("mount -t tmpfs none \"$0\" && mknod \"$0/node\" c 1 3 && ln -s node \"$0/odkaz\" && "
                               "{ \"$1\" \"$0/odkaz\" 1; code=$?; test -c \"$0/node\" || code=99; "
                               "ls -A \"$0\" | grep -q -- '^\\.KardimoPN512' && code=98; exit $code; }");
            const auto [code, output] = runWriter(
                QStringLiteral("unshare"),
                {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                 QStringLiteral("sh"), QStringLiteral("-c"), script, dir.path(), QStringLiteral(SAFEFILE_WRITER)});
            QVERIFY2(code == 1, qPrintable(QStringLiteral("%1: %2").arg(code).arg(output)));
            QVERIFY2(output.contains(reason), qPrintable(output));
        } else {
            QCOMPARE(saveFailure(saved), reason);
            QCOMPARE(fileType(path), type);
        }
        QCOMPARE(temporariesOf(folder), QStringList());
    }

    // A read-only file is refused, as the superuser (whom the system would let write it) and as an
    // ordinary user in a folder where the rename would be allowed; the file keeps its content and mode.
    void readOnlyFilesAreRefused_data()
    {
        QTest::addColumn<bool>("asUser");
        QTest::newRow("as the user running the checks") << false;
        QTest::newRow("as an ordinary user") << true;
    }

    void readOnlyFilesAreRefused()
    {
        QFETCH(bool, asUser);
        if (asUser && ::geteuid() != 0)
            QSKIP("needs the superuser to run the save as another user");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("ro.Kardimo"));
        writeFile(path, "starý");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QString reason;
        if (asUser) {
            QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
            const auto [code, output] = runAsUser({path, QStringLiteral("1")});
            QCOMPARE(code, 1);
            reason = output.section(QStringLiteral(": "), -1).trimmed();
        } else {
            reason = saveFailure(path);
        }
        QCOMPARE(reason, QStringLiteral("Soubor je jen pro čtení"));
        QCOMPARE(readFile(path), QByteArray("starý"));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0444));
        QCOMPARE(temporariesOf(QDir(dir.path())), QStringList());
    }

    // The temporary file's name fits wherever the target's does: every name the file system takes is saved
    // (an existing file and a new one); a longer one is refused with the system's reason.
    void longNames_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("exists");
        for (int length : {247, 248, 254, 255})
            for (bool exists : {false, true})
                QTest::addRow("%d bytes, %s", length, exists ? "existing" : "new") << length << exists;
        QTest::newRow("256 bytes") << 256 << false;
    }

    void longNames()
    {
        QFETCH(int, length);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        // Two-byte characters as well, for the limit is in bytes.
        QString name = QStringLiteral("č").repeated(length / 4) +
                       QString(length - 2 * (length / 4) - 8, QLatin1Char('x')) + QStringLiteral(".Kardimo");
        QCOMPARE(QFile::encodeName(name).size(), qsizetype(length));
        const QString path = dir.filePath(name);
        if (exists)
            writeFile(path, "starý");
        const QString reason = saveFailure(path);
        if (length > 255) {
            QCOMPARE(reason, QStringLiteral("Název souboru je příliš dlouhý"));
        } else {
            QCOMPARE(reason, QString());
            QCOMPARE(readFile(path), QByteArray("nový"));
        }
        QCOMPARE(temporariesOf(QDir(dir.path())), QStringList());
    }

    // Reading says why a file cannot be read, and waits on nothing that is no regular file.
    void openReasons_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason"); // %1 the folder
        QTest::newRow("missing") << "chybi"
                                 << "Soubor nebo složka neexistuje";
        QTest::newRow("dangling link") << "odkaz na nic"
                                       << "Odkaz vede na soubor, který neexistuje (%1/chybi)";
        QTest::newRow("link loop") << "smycka"
                                   << "Příliš mnoho úrovní symbolických odkazů";
        QTest::newRow("named pipe with a silent writer") << "roura"
                                                         << "Je to pojmenovaná roura, ne obyčejný soubor";
        QTest::newRow("device") << "/dev/zero"
                                << "Je to zařízení, ne obyčejný soubor";
        QTest::newRow("unreadable, as an ordinary user") << "necitelny"
                                                         << "Přístup byl odepřen";
    }

    void openReasons()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        const QString path = file.startsWith(QLatin1Char('/')) ? file : folder.filePath(file);
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("chybi")), folder.filePath(QStringLiteral("odkaz na nic"))));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("smycka")), folder.filePath(QStringLiteral("smycka"))));
        QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("roura"))).constData(), 0644), 0);
        // The pipe's writer opens it and stays silent; it waits in its opening for as long as no one reads.
        QProcess writer;
        writer.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 3>\"$0\"; sleep 30"),
                                            folder.filePath(QStringLiteral("roura"))});
        QVERIFY(writer.waitForStarted());
        writeFile(folder.filePath(QStringLiteral("necitelny")), "tajné");
        QVERIFY(QFile::setPermissions(folder.filePath(QStringLiteral("necitelny")), QFileDevice::WriteOwner));

        if (file == QLatin1String("necitelny")) {
            if (::geteuid() != 0)
                QSKIP("needs the superuser to read as another user");
            const auto [code, output] = runAsUser({QStringLiteral("--read"), path});
            QCOMPARE(code, 1);
            QCOMPARE(output.section(QStringLiteral(": "), -1).trimmed(), reason);
        } else {
            QCOMPARE(readFailure(path), reason.contains(QLatin1String("%1")) ? reason.arg(dir.path()) : reason);
        }
        writer.kill();
        writer.waitForFinished();
    }

    void textFileLines_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("cut");
        QTest::newRow("line ends") << QByteArray("a\r\nb\rc\n\nd") << 10 << QStringList{"a", "b", "c", "", "d"}
                                   << false;
        QTest::newRow("CR LF across pieces") << QByteArray(65535, 'a') + "\r\nb\n"
                                             << 10 << QStringList{QString(6, 'a'), "b"} << true;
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
