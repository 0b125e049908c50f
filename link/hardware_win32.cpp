// The serial line routines of the Windows build: flushing, closing, writing and timed reading on the
// port's handle in SERIALUSB, and the serial-port layer that opens and sets up a port.

#include "link/hardware.h"
#include "link/hardware_line.h"
#include "link/serial_win32.h"

#include <algorithm>
#include <cctype>
#include <map>

#include <windows.h>

namespace {

constexpr DWORD QueueSize = 2048;
constexpr DWORD WriteTimeoutMs = 30000;

HANDLE portHandle(TPortHandle port)
{
    return reinterpret_cast<HANDLE>(port);
}

HANDLE currentPort()
{
    return portHandle(SERIALUSB);
}

// Waits until the port has sent everything it was given: the buffers are flushed, then the output queue
// is asked for until it is empty. A queue that does not empty within the write time-out is given up.
void drain()
{
    HANDLE port = currentPort();
    FlushFileBuffers(port);
    const ULONGLONG giveUp = GetTickCount64() + WriteTimeoutMs;
    for (;;) {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(port, &errors, &status) || status.cbOutQue == 0 || GetTickCount64() >= giveUp)
            return;
        Sleep(0);
    }
}

// The hold of every port this program has open, by the port's handle (see serial::Open).
std::map<TPortHandle, HANDLE> &holds()
{
    static std::map<TPortHandle, HANDLE> held;
    return held;
}

void releaseHold(TPortHandle port)
{
    const auto hold = holds().find(port);
    if (hold == holds().end())
        return;
    CloseHandle(hold->second);
    holds().erase(hold);
}

// The port's name in a device path (\\.\COM3: COM3), in upper case: the same port under any spelling.
std::string portName(const std::string &path)
{
    const size_t slash = path.find_last_of('\\');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return name;
}

// Whether the port's error and queue state can still be asked (it cannot once the device has gone).
bool portAnswers(HANDLE port)
{
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(port, &errors, &status) != 0;
}

} // namespace

void CLEARFTBUFFERS()
{
    PurgeComm(currentPort(), PURGE_RXCLEAR | PURGE_RXABORT);
    PurgeComm(currentPort(), PURGE_TXCLEAR | PURGE_TXABORT);
}

void CLOSEFTDI()
{
    if (SERIALUSB != NO_PORT)
        serial::Close(SERIALUSB);
    SERIALUSB = NO_PORT;
    hardware_line::portClosed();
}

int32_t READFTRAW(char *buffer, int32_t count, int32_t timeoutMs)
{
    if (LINELOST())
        return 0;
    HANDLE port = currentPort();
    // One read that ends when all characters have arrived or the time is up; the rest of the port's
    // time-outs stay as the port was set up (no total multiplier).
    COMMTIMEOUTS timeouts{};
    if (GetCommTimeouts(port, &timeouts)) {
        timeouts.ReadIntervalTimeout = 0;
        timeouts.ReadTotalTimeoutConstant = DWORD(timeoutMs < 1 ? 1 : timeoutMs);
        SetCommTimeouts(port, &timeouts);
    }
    // A failed read still tells how many characters it delivered.
    DWORD got = 0;
    // A read that fails (the adapter was pulled out, the port's device has gone) would fail again at once
    // on every pass of a wait: the line is lost. A time-out is no failure: the read succeeds with fewer
    // characters. A port whose state can no longer be asked after a short read has gone as well.
    if (count > 0 && !ReadFile(port, buffer, DWORD(count), &got, nullptr))
        hardware_line::portHungUp();
    else if (got < DWORD(count) && !portAnswers(port))
        hardware_line::portHungUp();
    return int32_t(got);
}

namespace hardware_line {

bool writeText(const char *text, size_t length)
{
    DWORD written = 0;
    const bool accepted = WriteFile(currentPort(), text, DWORD(length), &written, nullptr);
    const bool complete = accepted && written == length;
    if (!complete)
        FTERROR = "Chyba zápisu do sériového portu";
    if (!accepted && !portAnswers(currentPort())) {
        portHungUp();
        return false;
    }
    drain();
    return complete;
}

int32_t readTimed(char *buffer, int32_t count, int32_t timeoutMs)
{
    return READFTRAW(buffer, count, timeoutMs);
}

void pauseBetweenWaitPasses()
{
    // The timed read itself waits; the Windows build does not pause between the passes of a wait.
}

void keepReaderLine()
{
    // The port is the program's alone (opened unshared, and held): no other program changes its line.
}

} // namespace hardware_line

namespace serial {

TPortHandle Open(const std::string &path, bool *inUse)
{
    if (inUse)
        *inUse = false;
    HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        // Windows lets a serial port have one opener at a time and refuses another with "access denied" (a
        // device that honours share modes with a sharing violation).
        const DWORD error = GetLastError();
        if (inUse)
            *inUse = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        return NO_PORT;
    }
    // Where the port's driver lets a second opener in (wine, virtual ports), the copies of the program
    // still keep out of each other: each holds the port's name while it has the port open, from before
    // anything changes on the line. The system drops the hold with the process however it ends.
    // (A copy run by another user whose hold this user may not open is one as well.)
    HANDLE hold = CreateMutexA(nullptr, FALSE, ("Global\\KardimoPN512-port-" + portName(path)).c_str());
    const DWORD holdError = GetLastError();
    if (hold ? holdError == ERROR_ALREADY_EXISTS : holdError == ERROR_ACCESS_DENIED) {
        if (hold)
            CloseHandle(hold);
        CloseHandle(port);
        if (inUse)
            *inUse = true;
        return NO_PORT;
    }
    const auto handle = reinterpret_cast<TPortHandle>(port);
    if (hold)
        holds()[handle] = hold;
    if (!SetLine(handle, 9600)) {
        Close(handle);
        return NO_PORT;
    }
    return handle;
}

void Close(TPortHandle port)
{
    CloseHandle(portHandle(port));
    releaseHold(port);
}

bool SetLine(TPortHandle handle, uint32_t baudRate)
{
    HANDLE port = portHandle(handle);
    DCB line{};
    line.DCBlength = sizeof line;
    if (!GetCommState(port, &line))
        return false;
    line.BaudRate = baudRate;
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = FALSE;
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDtrControl = DTR_CONTROL_ENABLE;
    line.fRtsControl = RTS_CONTROL_ENABLE;
    line.fDsrSensitivity = FALSE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fErrorChar = FALSE;
    line.fNull = FALSE;
    line.fAbortOnError = FALSE;
    if (!SetCommState(port, &line))
        return false;
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = WriteTimeoutMs;
    return SetupComm(port, QueueSize, QueueSize) && SetCommTimeouts(port, &timeouts);
}

} // namespace serial
