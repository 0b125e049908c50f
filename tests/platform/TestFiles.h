#pragma once
// Reading and writing a whole file, and making a socket, for the checks of the program's files and saves.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#ifndef _WIN32
#include <algorithm>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

// The file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file's content with data (the check fails when it cannot).
inline void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

#ifndef _WIN32
// A socket bound at path and closed again: the socket stays in the folder as a file of its own kind.
inline void makeSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(name.size()) < sizeof address.sun_path);
    std::copy(name.begin(), name.end(), address.sun_path);
    QCOMPARE(::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(socket);
}
#endif

#ifndef _WIN32
// While it lives, the process runs as an ordinary user ("nobody", in the superuser's groups still) when it
// runs as the superuser, whom no permission of a file or folder would hold back; it becomes the superuser
// again at the end. An ordinary user stays who they are. What the user is to reach must let its group and
// others reach it as well as its owner.
class AsAnOrdinaryUser
{
public:
    AsAnOrdinaryUser()
        : changed(::geteuid() == 0 && ::setresuid(NobodyId, NobodyId, 0) == 0)
    {}
    ~AsAnOrdinaryUser()
    {
        if (changed && ::setresuid(0, 0, 0) != 0)
            qFatal("cannot become the superuser again");
    }
    AsAnOrdinaryUser(const AsAnOrdinaryUser &) = delete;
    AsAnOrdinaryUser &operator=(const AsAnOrdinaryUser &) = delete;

private:
    static constexpr uid_t NobodyId = 65534;
    bool changed;
};
#endif
