// Saves the file given again and again: without a count until it is killed, generation g holding 32 MiB of
// the byte g; with a count that many times, generation g holding 64 KiB of the byte g, ending with 0 when
// every save succeeded and with 1 and the failure's text at the first save that failed. With --read it
// reads the file instead, ending with 0 when it could and with 1 and the failure's text when not (for
// checks run as another user).
#include "platform/SafeFile.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char **argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--read") {
        try {
            ReadWholeFile(QString::fromLocal8Bit(argv[2]), 1 << 20);
            return 0;
        } catch (const EFileError &error) {
            std::fprintf(stderr, "%s", error.what());
            return 1;
        }
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: safefile_writer FILE [SAVES]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    if (argc == 2) {
        for (unsigned generation = 1;; ++generation)
            WriteFileReplacing(file, QByteArray(32 << 20, char(generation % 256)), true);
    }
    const long saves = std::atol(argv[2]);
    for (long generation = 1; generation <= saves; ++generation) {
        try {
            WriteFileReplacing(file, QByteArray(64 << 10, char(generation % 256)), false);
        } catch (const EFileError &error) {
            std::fprintf(stderr, "save %ld: %s\n", generation, error.what());
            return 1;
        }
    }
    return 0;
}
