#include "AppFixture.h"

#include "KardimoPN512Unit.h"
#include "ProgressUnit.h"
#include "SeznamCipuUnit.h"
#include "VyberDnuUnit.h"
#include "Zalvirek.h"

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
    KardimoPN512Form = new TKardimoPN512Form;
    ProgressForm = new TProgressForm;
    PruvodceVytvorenimKartyForm = new TPruvodceVytvorenimKartyForm;
    VyberDnuForm = new TVyberDnuForm;
    SeznamCipuForm = new TSeznamCipuForm;
    ConnectLinkToWindows();
}

AppFixture::~AppFixture()
{
    FlashProgress = nullptr;
    ProcessMessagesHook = nullptr;
    MessageBoxHook = nullptr;
    if (FTASSIGNED())
        CLOSEFTDI();
    delete SeznamCipuForm;
    delete VyberDnuForm;
    delete PruvodceVytvorenimKartyForm;
    delete ProgressForm;
    delete KardimoPN512Form;
    SeznamCipuForm = nullptr;
    VyberDnuForm = nullptr;
    PruvodceVytvorenimKartyForm = nullptr;
    ProgressForm = nullptr;
    KardimoPN512Form = nullptr;
    platform::setMessageBoxHandler(previousHandler);
#ifndef _WIN32
    DeviceFolder = oldDeviceFolder;
    UsbSerialDevicesFolder = oldUsbSerialDevicesFolder;
    ProcessFolder = oldProcessFolder;
#endif
}
