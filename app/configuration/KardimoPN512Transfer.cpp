// "Přečíst" and "Zapsat": the configuration image between the reader's FLASH and the window.
#include "app/windows/KardimoPN512Unit.h"

#include "app/configuration/TransferOutcome.h"
#include "app/reader/ReaderOperation.h"
#include "app/windows/ProgressUnit.h"
#include "ui_KardimoPN512Unit.h"

#include "link/crypt.h"
#include "link/hardware.h"
#include "link/protocol.h"
#include "platform/MessageDialogs.h"

#include <QLineEdit>

#include <algorithm>

namespace {

constexpr int32_t ImageSize = KardimoPN512Image::Size;
constexpr int32_t BlockSize = KardimoPN512Image::BlockSize;
constexpr int32_t FlashAnswerCode = protocol::FlashWriteCode;
using protocol::EncipheredLevel;
using protocol::PcAddress;
constexpr char ReadFailed[] = "Chyba při načítání dat z FLASH";

} // namespace

void TKardimoPN512Form::ReadButtonClick()
{
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    if (!ReaderConnected())
        return;
    const auto end = [this](const char *message) {
        setEnabled(true);
        ProgressForm->hide();
        if (message)
            platform::MessageDlg(QString::fromUtf8(message), platform::MsgDlgType::Error, platform::mbAbort);
    };

    // From the showing of the progress window on, its hiding stops the read: the identification and the
    // login too, which then say nothing of their own.
    const TStopScope stopScope;
    if (!DEVICEINIT(KardimoPN512Form, UART_DEVID, KARDIMO_PN512_DEVICE_TYPE)) {
        if (userStopped())
            end(ReadFailed);
        return;
    }
    UrovenPristupu = PRISTUP(UART_DEVID, ui->HesloEdit->text(), true);
    if (UrovenPristupu == 0)
        return end(userStopped() ? ReadFailed : nullptr);
    ProgressForm->setWindowTitle(QStringLiteral("Čtu data"));

    TPOLE buffer{};
    if (!ReadFlashImage(buffer))
        return end(ReadFailed);
    if (UrovenPristupu == EncipheredLevel && !std::equal(CODETABLE.begin(), CODETABLE.end(), buffer.begin()))
        return end("Chyba při dešifrování dat z FLASH");

    TKardimoPN512 record;
    MEMORYTOSTRUCT(&record, buffer.data());
    LOADDATA(&record);
    std::copy(buffer.begin(), buffer.begin() + ImageSize, LastReadImage.begin());
    end(nullptr);
}

void TKardimoPN512Form::WriteButtonClick()
{
    const ReaderOperation operation = ReaderOperation::begin();
    if (!operation)
        return;
    if (!ReaderConnected())
        return;
    ZmenitButtonClick();
    if (!KonfiguraceOK)
        return;
    const auto end = [this](const QString &message) {
        setEnabled(true);
        ProgressForm->hide();
        if (!message.isEmpty())
            platform::MessageDlg(message, platform::MsgDlgType::Error, platform::mbAbort);
    };
    // Stopped once the reader had been asked to take the image: what it may hold, said as a warning.
    const auto endStopped = [this](const QString &outcome) {
        setEnabled(true);
        ProgressForm->hide();
        platform::MessageDlg(outcome, platform::MsgDlgType::Warning, platform::mbOK);
    };
    const auto notWritten = [&end](int32_t address) {
        end(QStringLiteral("Chyba při zápisu do FLASH na adrese %1").arg(address));
    };

    // From the showing of the progress window on, its hiding stops the write: the identification and the
    // login too, which then say nothing of their own; nothing has been written then.
    const TStopScope stopScope;
    if (!DEVICEINIT(KardimoPN512Form, UART_DEVID, KARDIMO_PN512_DEVICE_TYPE)) {
        if (userStopped())
            notWritten(0);
        return;
    }
    // The password the reader last accepted first, silently; then the one in the field.
    UrovenPristupu = PRISTUP(UART_DEVID, PosledniHeslo, false);
    if (UrovenPristupu == 0 && !userStopped())
        UrovenPristupu = PRISTUP(UART_DEVID, ui->HesloEdit->text(), true);
    if (UrovenPristupu == 0)
        return userStopped() ? notWritten(0) : end(QString());
    ProgressForm->setWindowTitle(QStringLiteral("Zapisuji zařízení"));

    const TPOLE image = WriteImage();
    TPOLE buffer = image;
    if (UrovenPristupu == EncipheredLevel) {
        for (int32_t block = 0; block < ImageSize; block += BlockSize)
            ENCRYPTHKX(KLIC.data(), buffer.data() + block, 8, BlockSize, 96);
    }

    // The reader takes the blocks only with the completion: stopped before it (the last block answered
    // included), the reader keeps the image it had.
    const int32_t written =
        FLASH_WRITE(UART_DEVID, ImageSize, 0, 0, ImageSize, BlockSize, FlashAnswerCode, buffer.data());
    if (written != ImageSize || userStopped())
        return notWritten(written);
    if (!FLASH_COMPLETE(PcAddress, UART_DEVID, IDZarizeni, FlashAnswerCode, 0)) {
        if (userStopped())
            return endStopped(transferoutcome::completionMayHaveBeenTaken());
        return notWritten(ImageSize - 1);
    }

    // The reader's write answers do not name the block they answer, so a late answer can stand in for a
    // block the reader never got: the write is good only when the reader now holds the image.
    TPOLE held{};
    if (!ReadFlashImage(held)) {
        if (userStopped())
            return endStopped(transferoutcome::takenNotVerified());
        return end(QStringLiteral("Chyba při ověření zápisu do FLASH"));
    }
    const auto differs = std::mismatch(image.begin(), image.begin() + ImageSize, held.begin());
    if (differs.first != image.begin() + ImageSize)
        return end(QStringLiteral("Chyba při ověření zápisu do FLASH na adrese %1").arg(differs.first - image.begin()));
    end(QString());
}

TPOLE TKardimoPN512Form::WriteImage()
{
    // Bytes that no control shows (389, 461..479) come from the image last read, so a write never wipes them.
    TPOLE buffer{};
    std::copy(LastReadImage.begin(), LastReadImage.end(), buffer.begin());
    STRUCTTOMEMORY(&Konfigurace, buffer.data());
    buffer[KardimoPN512Image::ReserveOffset] = LastReadImage[KardimoPN512Image::ReserveOffset];
    buffer[KardimoPN512Image::DeviceIdOffset] = uint8_t(IDZarizeni);
    return buffer;
}

bool TKardimoPN512Form::ReadFlashImage(TPOLE &image)
{
    if (!FLASH_READ(PcAddress, UART_DEVID, ImageSize, 0, BlockSize, image.data()))
        return false;
    if (UrovenPristupu == EncipheredLevel) {
        for (int32_t block = 0; block < ImageSize; block += BlockSize)
            DECRYPTHKX(KLIC.data(), image.data() + block, 8, BlockSize, 96);
    }
    return true;
}
