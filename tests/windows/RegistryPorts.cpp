/*
 * A fixture that empties the SERIALCOMM registry list of serial ports for a test and restores it
 * afterwards. The constructor reads every string value into saved and deletes them. add and remove
 * write or delete single values, each call opening and closing the key itself. The destructor
 * deletes whatever string values the test left and writes saved back. Values that are not REG_SZ
 * are never read, so none of these steps touch them.
 */
#include "RegistryPorts.h"

#include <vector>

#include <windows.h>

namespace {

const wchar_t *const SerialCommKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

HKEY openKey()
{
    HKEY key = nullptr;
    // Creates the key if it is missing, as a volatile key; otherwise it is opened. A failure
    // returns null, and every caller then does nothing or returns false.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, SerialCommKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

QList<QPair<QString, QString>> readAll(HKEY key)
{
    QList<QPair<QString, QString>> values;
    // Enumeration stops at the first index RegEnumValueW does not return ERROR_SUCCESS for: the
    // end of the list, or a name or data too big for 512 wide characters.
    for (DWORD i = 0;; ++i) {
        wchar_t name[512];
        wchar_t data[512];
        // nameLength counts characters and dataSize counts bytes; the call overwrites both, so
        // they are reset on each pass.
        DWORD nameLength = 512, dataSize = sizeof data, type = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE *>(data), &dataSize) !=
            ERROR_SUCCESS)
            break;
        if (type == REG_SZ)
            values.append({QString::fromWCharArray(name, nameLength),
                           QString::fromWCharArray(data, dataSize / sizeof(wchar_t)).section(QChar(0), 0, 0)});
    }
    return values;
}

bool setValue(HKEY key, const QString &device, const QString &port)
{
    const std::wstring name = device.toStdWString();
    const std::wstring data = port.toStdWString();
    return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                          DWORD((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

} // namespace

RegistryPorts::RegistryPorts()
{
    HKEY key = openKey();
    if (!key)
        return;
    // All values are read before any is deleted, so deletions do not shift the indexes still to be
    // enumerated.
    saved = readAll(key);
    for (const auto &value : std::as_const(saved))
        RegDeleteValueW(key, value.first.toStdWString().c_str());
    RegCloseKey(key);
}

RegistryPorts::~RegistryPorts()
{
    HKEY key = openKey();
    if (!key)
        return;
    for (const auto &value : readAll(key))
        RegDeleteValueW(key, value.first.toStdWString().c_str());
    // A failed write back is ignored; the remaining values are still restored.
    for (const auto &value : std::as_const(saved))
        setValue(key, value.first, value.second);
    RegCloseKey(key);
}

bool RegistryPorts::add(const QString &device, const QString &port)
{
    HKEY key = openKey();
    const bool done = key && setValue(key, device, port);
    if (key)
        RegCloseKey(key);
    return done;
}

bool RegistryPorts::remove(const QString &device)
{
    HKEY key = openKey();
    // Deleting a value that does not exist fails, so false is returned.
    const bool done = key && RegDeleteValueW(key, device.toStdWString().c_str()) == ERROR_SUCCESS;
    if (key)
        RegCloseKey(key);
    return done;
}
