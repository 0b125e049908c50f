#pragma once
// A simulated reader behind the program's port, for the checks that talk to it through the windows.

#include "link/crypt.h"
#include "link/hardware.h"
#include "sim/ReaderSim.h"
#include "sim/SimPort.h"

// Started, with the port opened on its terminal (opened says whether both went); once it is gone the port
// is closed, the reader stopped and the program's code table zero again, as the program starts.
class ReaderOnPort
{
public:
    ReaderOnPort() { opened = sim.start() && openSimulatorPort(sim) >= 0; }
    ~ReaderOnPort()
    {
        if (FTASSIGNED())
            CLOSEFTDI();
        sim.stop();
        CODETABLE.fill(0);
    }
    ReaderOnPort(const ReaderOnPort &) = delete;
    ReaderOnPort &operator=(const ReaderOnPort &) = delete;

    ReaderSim sim;
    bool opened = false;
};
