/*
 * Sets up, for each test, the windows with the port-list folders moved to an empty temporary tree.
 * Every message box is recorded and answered from the queue. The destructor checks that no frame
 * was kept back outside an operation, then undoes the setup.
 */
#include "AppFixture.h"

#include "app/windows/KardimoPN512Unit.h"

#include "link/hardware.h"
#include "link/hardware_checks.h"

#include <QTest>

AppFixture::AppFixture()
{
#ifndef _WIN32
    oldDeviceFolder = DeviceFolder;
    oldUsbSerialDevicesFolder = UsbSerialDevicesFolder;
    oldProcessFolder = ProcessFolder;
    DeviceFolder = emptyTree.path();
    UsbSerialDevicesFolder = emptyTree.path();
    ProcessFolder = emptyTree.path();
#endif
    previousHandler = platform::setMessageBoxHandler([this](const platform::MessageBoxRequest &request) {
        boxes << request;
        return answers.isEmpty() ? platform::ModalResult::OK : answers.takeFirst();
    });
    // The baseline is taken before CreateWindows, so any frame kept back while the windows are
    // created also fails the check.
    keptBackAtStart = framesKeptBackOutsideAnOperation();
    CreateWindows();
}

AppFixture::~AppFixture()
{
    if (framesKeptBackOutsideAnOperation() != keptBackAtStart) {
        const char *what = "a window sent a request to the reader outside any operation";
        // Inside a test function, only that test fails; elsewhere the process aborts.
        if (QTest::currentTestFunction())
            QTest::qFail(what, __FILE__, __LINE__);
        else
            qFatal("%s", what);
    }
    FlashProgress = nullptr;
    ProcessMessagesHook = nullptr;
    MayTalkHook = nullptr;
    MessageBoxHook = nullptr;
    // The port is closed before the windows are deleted.
    if (FTASSIGNED())
        CLOSEFTDI();
    DeleteWindows();
    // The handler is restored only after the windows are deleted, so boxes shown while they close
    // are still recorded.
    platform::setMessageBoxHandler(previousHandler);
#ifndef _WIN32
    DeviceFolder = oldDeviceFolder;
    UsbSerialDevicesFolder = oldUsbSerialDevicesFolder;
    ProcessFolder = oldProcessFolder;
#endif
}
