#pragma once
// A reader simulator on a pty whose slave is the link's open port, for the duration of one test.

#include "link/hardware.h"
#include "sim/ReaderSim.h"
#include "sim/SimPort.h"

#include <QtTest>

#include <chrono>
#include <memory>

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
    ReaderSim *operator->() { return sim.get(); }
    ReaderSim &operator*() { return *sim; }

    std::unique_ptr<ReaderSim> sim;
};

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
