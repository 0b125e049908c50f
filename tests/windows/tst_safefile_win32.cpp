// Saving files on Windows: a save that cannot complete leaves the old file, a file for secrets is open to
// its owner alone, a save through a symbolic link writes the file it leads to, text files end their lines
// with CR LF, and the reasons of failures are Czech.

#include "platform/IniFile.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<BYTE> currentUser()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    return user;
}

} // namespace

class TestSafeFileWin32 : public QObject
{
    Q_OBJECT

private slots:
    void interruptedSaveLeavesTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("table.CodeTable"));
        WriteFileReplacing(path, QByteArray("old"), false);
        // Another program holds the file open and shares it with nobody: it cannot be replaced.
        HANDLE held = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                  GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
        bool failed = false;
        try {
            WriteFileReplacing(path, QByteArray(4096, 'x'), false);
        } catch (const EFileError &error) {
            failed = true;
            QVERIFY(QString::fromStdString(error.what()).contains(path));
        }
        CloseHandle(held);
        QVERIFY(failed);
        QCOMPARE(readFile(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
    }

    void ownerOnlyFileIsOpenToItsOwnerAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secret.Kardimo"));
        // Saved twice: a file that was there already is restricted as well.
        WriteFileReplacing(path, QByteArray("old"), false);
        WriteFileReplacing(path, QByteArray("secret"), true);
        QCOMPARE(readFile(path), QByteArray("secret"));

        // Its access list gives the owner full access and nobody else any, but the operating system
        // itself (which wine lists for every file).
        std::wstring name = QDir::toNativeSeparators(path).toStdWString();
        PACL list = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        QCOMPARE(GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                                       nullptr, &descriptor),
                 DWORD(ERROR_SUCCESS));
        QVERIFY(list);
        std::vector<BYTE> user = currentUser();
        PSID owner = reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid;
        BYTE systemSid[SECURITY_MAX_SID_SIZE];
        DWORD systemSize = sizeof systemSid;
        QVERIFY(CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid, &systemSize));
        bool ownerHasAll = false;
        QStringList others;
        for (DWORD i = 0; i < list->AceCount; ++i) {
            void *entry = nullptr;
            QVERIFY(GetAce(list, i, &entry));
            const auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(entry);
            if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
                continue;
            PSID sid = const_cast<DWORD *>(&allowed->SidStart);
            if (EqualSid(sid, owner))
                ownerHasAll = (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
            else if (!EqualSid(sid, systemSid)) {
                LPWSTR text = nullptr;
                ConvertSidToStringSidW(sid, &text);
                others << QString::fromWCharArray(text);
                LocalFree(text);
            }
        }
        LocalFree(descriptor);
        QVERIFY(ownerHasAll);
        QCOMPARE(others, QStringList());
    }

    void configurationFilesEndTheirLinesWithCrLf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("reader.Kardimo"));
        TIniFile file(path);
        file.WriteString(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("1"));
        file.WriteString(QStringLiteral("B"), QStringLiteral("K"), QStringLiteral("2"));
        file.UpdateFile();
        QCOMPARE(readFile(path), QByteArray("[A]\r\nK=1\r\n\r\n[B]\r\nK=2\r\n"));
        QCOMPARE(TIniFile(path).ReadString(QStringLiteral("B"), QStringLiteral("K"), QString()), QStringLiteral("2"));
    }

    // As on Linux: the file the link leads to gets the data and the link stays; a link that leads to no
    // file is refused and nothing is created.
    void savesThroughLinks_data()
    {
        QTest::addColumn<QString>("linkTo");
        QTest::addColumn<QString>("reason"); // empty: saved
        QTest::newRow("link to a file") << "cil.Kardimo" << QString();
        QTest::newRow("dangling link") << "chybi.Kardimo"
                                       << "Odkaz vede na soubor, který neexistuje (%1)";
        QTest::newRow("link into a missing folder") << "nikde\\cil.Kardimo"
                                                    << "Odkaz vede do složky, která neexistuje (%1)";
    }

    void savesThroughLinks()
    {
        QFETCH(QString, linkTo);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        const QString target = folder.filePath(QStringLiteral("cil.Kardimo"));
        WriteFileReplacing(target, QByteArray("old"), false);
        const QString link = folder.filePath(QStringLiteral("odkaz.Kardimo"));
        const std::wstring linkName = QDir::toNativeSeparators(link).toStdWString();
        const std::wstring targetName = QDir::toNativeSeparators(folder.filePath(linkTo)).toStdWString();
        if (!CreateSymbolicLinkW(linkName.c_str(), targetName.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
            QSKIP(qPrintable(QStringLiteral("No symbolic link can be made here (%1)").arg(GetLastError())));
        // Wine makes the link a link of the host's, which it shows to programs as the file it leads to.
        if (!QFileInfo(link).isSymbolicLink())
            QSKIP("The system shows the link as no symbolic link");

        if (reason.isEmpty()) {
            WriteFileReplacing(link, QByteArray("new"), true);
            QCOMPARE(readFile(target), QByteArray("new"));
        } else {
            try {
                WriteFileReplacing(link, QByteArray("new"), false);
                QFAIL("saved through a link that leads to no file");
            } catch (const EFileError &error) {
                QCOMPARE(error.reason(), reason.arg(QDir::toNativeSeparators(QFileInfo(link).symLinkTarget())));
            }
            QVERIFY(!QFileInfo::exists(folder.filePath(linkTo)));
            QCOMPARE(readFile(target), QByteArray("old"));
        }
        QVERIFY(QFileInfo(link).isSymbolicLink());
    }

    // A read-only file is refused as on Linux, with the same reason, and keeps its content and attribute;
    // files beside the target whose names look like a temporary file's stay.
    void readOnlyFileIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ro.Kardimo"));
        WriteFileReplacing(path, QByteArray("old"), false);
        const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
        QVERIFY(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
        try {
            WriteFileReplacing(path, QByteArray("new"), false);
            QFAIL("a read-only file was replaced");
        } catch (const EFileError &error) {
            QCOMPARE(error.reason(), QStringLiteral("Soubor je jen pro čtení"));
        }
        QCOMPARE(readFile(path), QByteArray("old"));
        QVERIFY(GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_READONLY);
        SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    void filesBesideTheTargetStay()
    {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        const QStringList beside = {".cil.Kardimo.backup", ".cil.Kardimo.ABC123", "cil.Kardimo.ABC123"};
        for (const QString &name : beside)
            WriteFileReplacing(folder.filePath(name), QByteArray("user"), false);
        // A name of 255 characters leaves no room for anything after it.
        const QString longName = QString(247, QLatin1Char('n')) + QStringLiteral(".Kardimo");
        for (const QString &target : {QStringLiteral("cil.Kardimo"), longName}) {
            WriteFileReplacing(folder.filePath(target), QByteArray("new"), false);
            QCOMPARE(readFile(folder.filePath(target)), QByteArray("new"));
        }
        for (const QString &name : beside)
            QCOMPARE(readFile(folder.filePath(name)), QByteArray("user"));
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden | QDir::System).size(), beside.size() + 2);
    }

    void reasonsAreCzech()
    {
        QCOMPARE(SystemErrorText(ERROR_DISK_FULL), QStringLiteral("Na disku není volné místo"));
        QTemporaryDir dir;
        try {
            WriteFileReplacing(dir.filePath(QStringLiteral("nikde/x.Kardimo")), QByteArray("x"), false);
            QFAIL("saved into a missing folder");
        } catch (const EFileError &error) {
            QCOMPARE(error.reason(), QStringLiteral("Složka neexistuje"));
        }
    }
};

QTEST_MAIN(TestSafeFileWin32)
#include "tst_safefile_win32.moc"
