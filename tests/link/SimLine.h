#pragma once
// A reader simulator on a pty whose slave is the link's open port, for the duration of one test.

#include "link/crypt.h"
#include "link/hardware.h"
#include "sim/ReaderSim.h"
#include "sim/SimPort.h"

#include <QtTest>

#include <cerrno>
#include <chrono>
#include <memory>
#include <random>
#include <string>

#include <poll.h>
#include <unistd.h>

class SimLine
{
public:
    SimLine()
        : sim(std::make_unique<ReaderSim>())
    {
        if (!sim->start())
            qFatal("simulator: %s", sim->errorText().c_str());
        if (openSimulatorPort(*sim) < 0)
            qFatal("cannot open %s", sim->slavePath().c_str());
        CLEARFTERROR();
    }
    ~SimLine()
    {
        CLOSEFTDI();
        sim.reset();
        ProcessMessagesHook = [] {};
        MessageBoxHook = [](TLinkMessageType, const std::string &) {};
        FlashProgress = nullptr;
    }
    // The code table of the program and of the reader.
    void useCodeTable(const ReaderSim::CodeTable &table)
    {
        sim->setCodeTable(table);
        CODETABLE = table;
    }

    ReaderSim *operator->() { return sim.get(); }
    ReaderSim &operator*() { return *sim; }

    std::unique_ptr<ReaderSim> sim;
};

// A code table of bytes drawn from the generator.
inline ReaderSim::CodeTable randomCodeTable(std::mt19937 &random)
{
    ReaderSim::CodeTable table;
    for (uint8_t &entry : table)
        entry = uint8_t(random());
    return table;
}

// Milliseconds taken by f.
template <typename F> qint64 millisecondsOf(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

inline std::vector<uint8_t> bytesOf(const TPOLE &buffer, size_t count)
{
    return std::vector<uint8_t>(buffer.begin(), buffer.begin() + long(count));
}

inline QByteArray hexOf(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex(' ').toUpper();
}

// Writes the whole text to the open port past the link, as the line takes it (the port does not block: a
// long text goes in parts); false when the line takes nothing more for a second.
inline bool writeToPort(const std::string &text)
{
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t now = ::write(SERIALUSB, text.data() + written, text.size() - written);
        if (now > 0) {
            written += size_t(now);
            continue;
        }
        pollfd port{SERIALUSB, POLLOUT, 0};
        if ((now < 0 && errno != EAGAIN) || ::poll(&port, 1, 1000) != 1)
            return false;
    }
    return true;
}
