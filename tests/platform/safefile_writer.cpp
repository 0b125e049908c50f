// Saves the file given again and again until it is killed: generation g holds 32 MiB of the byte g.
#include "platform/SafeFile.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: safefile_writer FILE\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    for (unsigned generation = 1;; ++generation)
        WriteFileReplacing(file, QByteArray(32 << 20, char(generation % 256)), true);
}
