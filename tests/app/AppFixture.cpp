#include "AppFixture.h"

#include "KardimoPN512Unit.h"

#include "link/hardware.h"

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
    CreateWindows();
}

AppFixture::~AppFixture()
{
    FlashProgress = nullptr;
    ProcessMessagesHook = nullptr;
    MessageBoxHook = nullptr;
    if (FTASSIGNED())
        CLOSEFTDI();
    DeleteWindows();
    platform::setMessageBoxHandler(previousHandler);
#ifndef _WIN32
    DeviceFolder = oldDeviceFolder;
    UsbSerialDevicesFolder = oldUsbSerialDevicesFolder;
    ProcessFolder = oldProcessFolder;
#endif
}
