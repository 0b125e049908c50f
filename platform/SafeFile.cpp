#include "platform/SafeFile.h"

#include <QFile>
#include <QSaveFile>

#ifdef _WIN32
#include <QDir>

#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>
#endif

namespace {

[[noreturn]] void fail(const QString &fileName, const QString &reason)
{
    throw EFileError(QString::fromUtf8("%1: %2").arg(fileName, reason).toStdString());
}

#ifdef _WIN32
// Windows keeps who may open a file in its access list: the file gets a list of its own, not inherited
// from the folder, with one entry that gives the user running the program full access. 0 or the
// system's error code.
DWORD restrictToOwner(const QString &fileName)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return GetLastError();
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    const bool known = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    const DWORD tokenError = GetLastError();
    CloseHandle(token);
    if (!known)
        return tokenError;

    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = GENERIC_ALL;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_USER;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid);
    PACL list = nullptr;
    DWORD error = SetEntriesInAclW(1, &access, nullptr, &list);
    if (error != ERROR_SUCCESS)
        return error;
    std::wstring path = QDir::toNativeSeparators(fileName).toStdWString();
    error = SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  list, nullptr);
    LocalFree(list);
    return error;
}
#endif

} // namespace

void WriteFileReplacing(const QString &fileName, const QByteArray &data, bool ownerOnly)
{
    // The data goes into a temporary file beside the target; the commit flushes it to disk and renames it
    // over the target, and a failure on the way removes it and leaves the target as it was. A new file
    // gets the usual permissions, an existing one keeps its own.
    // Unbuffered, so that every write reports what really reached the file: a buffered write that comes
    // up short at the commit still counts as written and would leave a truncated file in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(fileName, file.errorString());
#ifndef _WIN32
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(fileName, reason);
    }
#endif
    for (qsizetype done = 0; done < data.size();) {
        const qint64 written = file.write(data.constData() + done, data.size() - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            fail(fileName, reason);
        }
        done += qsizetype(written);
    }
    if (!file.commit())
        fail(fileName, file.errorString());
#ifdef _WIN32
    if (ownerOnly) {
        const DWORD error = restrictToOwner(fileName);
        if (error != ERROR_SUCCESS)
            fail(fileName, qt_error_string(int(error)));
    }
#endif
}

QByteArray ReadWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fail(fileName, file.errorString());
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(fileName, file.errorString());
    return data;
}
