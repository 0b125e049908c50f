// "Stop" during "Přečíst" and "Zapsat", in the program's windows against the simulated reader: during every
// request of the identification and the login and at every block, while the reader keeps saying it is busy
// or says nothing, at both access levels; as the login is granted; after the last block; while the
// completion of a write or its check is awaited; and during "Přístup", which resets the reader. The windows
// are usable again within the program's promise, nothing more goes to the reader after the Stop, and the
// user is told what the reader now holds: a write stopped before its completion leaves the reader's image as
// it was, and a stopped login is no refusal and accepts nothing.

#include "AppFixture.h"
#include "ReaderOnPort.h"
#include "StopPromise.h"
#include "ValidConfig.h"
#include "app/configuration/TransferOutcome.h"
#include "app/windows/KardimoPN512Unit.h"
#include "app/windows/ProgressUnit.h"
#include "ui_KardimoPN512Unit.h"
#include "ui_ProgressUnit.h"

#include "link/crypt.h"
#include "link/hardware.h"
#include "sim/ReaderSim.h"
#include "tests/link/StillTimes.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace {

using Frame = ReaderSim::Frame;

constexpr int ImageSize = 480;
constexpr int BlockSize = 32;
constexpr int Blocks = ImageSize / BlockSize;
// A stuck reader's busy frames: what they ask for, and how often they come.
constexpr uint8_t BusyAskMs = 200;
constexpr int BusyIntervalMs = 40;

const QString ReadFailed = QStringLiteral("Chyba při načítání dat z FLASH");
const QString WriteFailedAt = QStringLiteral("Chyba při zápisu do FLASH na adrese %1");
// A password the program saw accepted before, which the reader no longer takes: a write's first, silent
// login is refused, and the field's password gets the second.
const QString EarlierPassword = QStringLiteral("dřívější");

enum class Reader {
    BusyForEver, // the reader sends busy frames and never answers
    Silent,      // the reader never answers
};

// The FLASH requests: a block read, a block write (it carries data) and the completion of a write.
bool isBlockRead(const Frame &frame)
{
    return frame.size() == 10 && frame[0] == 1 && frame[5] == 15;
}
bool isBlockWrite(const Frame &frame)
{
    return frame.size() > 10 && frame[0] == 1 && frame[5] == 14;
}
bool isCompletion(const Frame &frame)
{
    return frame.size() == 10 && frame[0] == 1 && frame[5] == 14;
}
int addressOf(const Frame &frame)
{
    return frame[6] + 256 * frame[7];
}
bool isFlashRequest(const Frame &frame)
{
    return frame.size() >= 10 && frame[0] == 1 && (frame[5] == 14 || frame[5] == 15);
}

// The requests of the identification and the login, in the order they go out.
enum class Request {
    DeviceType,        // the device type (configuration request 9)
    ConfigurationMode, // entering configuration mode (configuration request 1)
    Challenge,         // the login challenge (short command 3, 0)
    PasswordBlock,     // the enciphered password block (data frame 5)
    FactoryReset,      // restoring the factory configuration (configuration request 46, "Přístup")
    LeaveConfiguration // leaving configuration mode (configuration request 2)
};

bool isRequest(Request request, const Frame &frame)
{
    switch (request) {
    case Request::DeviceType:
        return frame.size() == 7 && frame[0] == 1 && frame[5] == 9;
    case Request::ConfigurationMode:
        return frame.size() == 9 && frame[0] == 1 && frame[5] == 1;
    case Request::Challenge:
        return frame.size() == 8 && frame[0] == 3 && frame[4] == 3 && frame[5] == 3;
    case Request::PasswordBlock:
        return frame.size() == 24 && frame[0] == 4 && frame[6] == 5;
    case Request::FactoryReset:
        return frame.size() == 7 && frame[0] == 1 && frame[5] == 46;
    case Request::LeaveConfiguration:
        return frame.size() == 7 && frame[0] == 1 && frame[5] == 2;
    }
    return false;
}

// The received frames of the request's kind from its nth on (the test runs on the simulator's thread, once
// for every frame it receives).
SimLineFaults::FrameTest fromTheNth(Request request, int nth)
{
    return [request, nth, seen = std::make_shared<int>(0)](const Frame &frame) {
        return isRequest(request, frame) && ++*seen >= nth;
    };
}

ReaderSim::CodeTable someTable()
{
    ReaderSim::CodeTable table;
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = uint8_t(i * 37 + 11);
    return table;
}

// Presses "Stop" as the windows are served (in the program's waits and between its blocks) once `when`
// holds. From then on it counts the frames the program still sends, and it times the way to a usable window.
class StopPress
{
public:
    explicit StopPress(std::function<bool()> when)
        : when_(std::move(when))
        , serve_(ProcessMessagesHook)
        , mayTalk_(MayTalkHook)
    {
        ProcessMessagesHook = [this] {
            if (!pressed() && when_()) {
                clock_.start();
                still_.start();
                ProgressForm->ui->BitBtn1->click();
            }
            if (serve_)
                serve_();
        };
        MayTalkHook = [this] {
            if (pressed())
                ++framesAfter_;
            return !mayTalk_ || mayTalk_();
        };
    }
    ~StopPress()
    {
        ProcessMessagesHook = serve_;
        MayTalkHook = mayTalk_;
    }
    StopPress(const StopPress &) = delete;
    StopPress &operator=(const StopPress &) = delete;

    bool pressed() const { return clock_.isValid(); }
    int framesAfter() const { return framesAfter_; }
    // Once the handler has returned: the promise kept, from the click to the usable window.
    bool keptThePromise() { return stopKeptItsPromise(QTest::currentDataTag(), clock_.elapsed(), still_.longest()); }

private:
    StillTimes still_; // wraps the windows' hook first, so the presses are timed with it
    std::function<bool()> when_;
    std::function<void()> serve_;
    std::function<bool()> mayTalk_;
    QElapsedTimer clock_;
    int framesAfter_ = 0;
};

// Whether the reader has received a frame that `which` accepts.
bool received(const ReaderSim &sim, const std::function<bool(const Frame &)> &which)
{
    for (const Frame &frame : sim.receivedFrames()) {
        if (which(frame))
            return true;
    }
    return false;
}

int countReceived(const ReaderSim &sim, const std::function<bool(const Frame &)> &which)
{
    int count = 0;
    for (const Frame &frame : sim.receivedFrames())
        count += which(frame) ? 1 : 0;
    return count;
}

void addLevelColumn(const std::function<void(int level, const QByteArray &suffix)> &rows)
{
    QTest::addColumn<int>("level");
    for (int level : {1, 2})
        rows(level, ", level " + QByteArray::number(level));
}

} // namespace

Q_DECLARE_METATYPE(Reader)
Q_DECLARE_METATYPE(Request)

class TestTransferStop : public QObject
{
    Q_OBJECT

    std::optional<ReaderOnPort> reader;
    ReaderSim *sim = nullptr;
    ReaderSim::Flash before{}; // the reader's image before the transfer

    void useLevel(int level)
    {
        const ReaderSim::CodeTable table = someTable();
        ReaderSim::Flash image = ReaderSim::factoryFlash();
        std::copy(table.begin(), table.end(), image.begin());
        sim->setFlash(image);
        sim->setPassword("tajne");
        sim->setAccessLevel(uint8_t(level));
        std::copy(table.begin(), table.end(), CODETABLE.begin());
        before = sim->flash();
    }

    // The reader does what the row says from the first frame that `which` accepts on.
    void shapeReader(Reader reader, SimLineFaults::FrameTest which)
    {
        if (reader == Reader::BusyForEver) {
            sim->busyForeverOn(std::move(which), BusyAskMs, BusyIntervalMs);
            return;
        }
        sim->setResponder([which](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (which(frame))
                return std::vector<Frame>{};
            return std::nullopt;
        });
    }

    // "Zapsat" or "Přečíst", as the user clicks it.
    static void click(bool write)
    {
        QTest::mouseClick(write ? KardimoPN512Form->ui->WriteButton : KardimoPN512Form->ui->ReadButton, Qt::LeftButton);
    }

    void expectIdle()
    {
        QVERIFY(KardimoPN512Form->isEnabled());
        QVERIFY(!ProgressForm->isVisible());
    }

    // After a stop before the first FLASH block: the message of a stopped read or write of nothing, never a
    // refusal or a missing reader; the login has accepted nothing, and no FLASH request went out.
    void expectStoppedBeforeTheTransfer(const AppFixture &app, bool write)
    {
        QCOMPARE(app.boxTexts(), QStringList{write ? WriteFailedAt.arg(0) : ReadFailed});
        QCOMPARE(app.boxes[0].type, platform::MsgDlgType::Error);
        QCOMPARE(app.boxes[0].buttons, platform::MsgDlgButtons(platform::mbAbort));
        expectIdle();
        QCOMPARE(KardimoPN512Form->PosledniHeslo, EarlierPassword);
        QCOMPARE(KardimoPN512Form->KlicRelace, (std::array<uint8_t, 8>{}));
        QCOMPARE(KardimoPN512Form->UrovenPristupu, 0);
        QCOMPARE(countReceived(*sim, isFlashRequest), 0);
        QCOMPARE(sim->flash(), before);
        QCOMPARE(KardimoPN512Form->ui->PopisEdit->text(), QStringLiteral("zůstane"));
    }

private slots:
    void init()
    {
        sim = &reader.emplace().sim;
        QVERIFY(reader->opened);
    }

    void cleanup()
    {
        sim = nullptr;
        reader.reset();
    }

    // "Stop" while the reader holds back the answer to a request of the identification or the login (the nth
    // of its kind; a write's second login follows the refusal of its first): the handler ends with the
    // message of a stopped read or write of nothing, and nothing more goes out.
    void stopInTheIdentificationAndLogin_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<Request>("request");
        QTest::addColumn<int>("nth");
        struct Step
        {
            const char *name;
            Request request;
            int nth;
            bool write; // only in a write
        };
        const Step steps[] = {
            {"device type", Request::DeviceType, 1, false},
            {"configuration mode", Request::ConfigurationMode, 1, false},
            {"challenge", Request::Challenge, 1, false},
            {"password block", Request::PasswordBlock, 1, false},
            {"second challenge", Request::Challenge, 2, true},
            {"second password block", Request::PasswordBlock, 2, true},
        };
        addLevelColumn([&](int level, const QByteArray &suffix) {
            for (bool write : {false, true}) {
                for (Reader reader : {Reader::BusyForEver, Reader::Silent}) {
                    for (const Step &step : steps) {
                        if (step.write && !write)
                            continue;
                        QTest::addRow("%s, %s, %s%s", write ? "Zapsat" : "Přečíst",
                                      reader == Reader::BusyForEver ? "busy for ever" : "silent", step.name,
                                      suffix.constData())
                            << write << reader << step.request << step.nth << level;
                    }
                }
            }
        });
    }
    void stopInTheIdentificationAndLogin()
    {
        QFETCH(bool, write);
        QFETCH(Reader, reader);
        QFETCH(Request, request);
        QFETCH(int, nth);
        QFETCH(int, level);
        useLevel(level);
        shapeReader(reader, fromTheNth(request, nth));
        AppFixture app;
        fillValidConfiguration();
        KardimoPN512Form->ui->PopisEdit->setText(QStringLiteral("zůstane"));
        KardimoPN512Form->PosledniHeslo = EarlierPassword;
        const auto theRequest = [request](const Frame &frame) { return isRequest(request, frame); };
        StopPress stop([&] { return countReceived(*sim, theRequest) >= nth; });

        click(write);

        QVERIFY(stop.pressed());
        QVERIFY(stop.keptThePromise());
        QCOMPARE(stop.framesAfter(), 0);
        QCOMPARE(countReceived(*sim, theRequest), nth);
        expectStoppedBeforeTheTransfer(app, write);
    }

    // "Stop" during "Přístup", which restores the reader's factory configuration (and so clears its code
    // table): stopped in the identification, nothing is reset and nothing is said; stopped while the reset's
    // answer is awaited, the user is told that the reader may have carried it out. Nothing goes out after
    // the Stop, not even the end of configuration mode.
    void stopInTheAccessRecovery_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<Request>("request");
        for (Reader reader : {Reader::BusyForEver, Reader::Silent}) {
            const char *how = reader == Reader::BusyForEver ? "busy for ever" : "silent";
            QTest::addRow("%s, device type", how) << reader << Request::DeviceType;
            QTest::addRow("%s, configuration mode", how) << reader << Request::ConfigurationMode;
            QTest::addRow("%s, factory configuration", how) << reader << Request::FactoryReset;
        }
    }
    void stopInTheAccessRecovery()
    {
        QFETCH(Reader, reader);
        QFETCH(Request, request);
        const ReaderSim::Flash image = sim->flash();
        shapeReader(reader, fromTheNth(request, 1));
        AppFixture app;
        app.answers << platform::ModalResult::Yes;
        const auto theRequest = [request](const Frame &frame) { return isRequest(request, frame); };
        StopPress stop([&] { return received(*sim, theRequest); });

        QTest::mouseClick(KardimoPN512Form->ui->PristupBtn, Qt::LeftButton);

        QVERIFY(stop.pressed());
        QVERIFY(stop.keptThePromise());
        QCOMPARE(stop.framesAfter(), 0);
        QStringList told{app.boxes[0].text};
        if (request == Request::FactoryReset)
            told << transferoutcome::recoveryMayHaveReset();
        QCOMPARE(app.boxTexts(), told);
        if (request == Request::FactoryReset)
            QCOMPARE(app.boxes[1].type, platform::MsgDlgType::Warning);
        expectIdle();
        QCOMPARE(countReceived(*sim, [](const Frame &frame) { return isRequest(Request::FactoryReset, frame); }),
                 request == Request::FactoryReset ? 1 : 0);
        QCOMPARE(countReceived(*sim, [](const Frame &frame) { return isRequest(Request::LeaveConfiguration, frame); }),
                 0);
        QCOMPARE(sim->flash(), image);
    }

    // "Stop" while the verdict that grants the login is on its way: the reader asks for time, sends the
    // verdict's first part, and its rest right after the Stop. The verdict comes whole within the wait, yet
    // after the Stop: the login is not taken (no password, key or level), and the handler ends as stopped.
    void stopAsTheLoginIsGranted_data()
    {
        QTest::addColumn<bool>("write");
        addLevelColumn([](int level, const QByteArray &suffix) {
            QTest::newRow("Přečíst" + suffix) << false << level;
            QTest::newRow("Zapsat, second login" + suffix) << true << level;
        });
    }
    void stopAsTheLoginIsGranted()
    {
        QFETCH(bool, write);
        QFETCH(int, level);
        useLevel(level);
        const int nth = write ? 2 : 1;
        const SimLineFaults::FrameTest granted = fromTheNth(Request::PasswordBlock, nth);
        sim->setResponder([granted](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (granted(frame))
                return std::vector<Frame>{ReaderSim::makeFrame(10, {0, 250})};
            return std::nullopt;
        });
        const std::string verdict = ReaderSim::lineText(ReaderSim::makeFrame(3, {5, 5, uint8_t(level)}));
        constexpr size_t FirstPart = 16; // "Message:" and the frame's first four bytes
        AppFixture app;
        fillValidConfiguration();
        KardimoPN512Form->ui->PopisEdit->setText(QStringLiteral("zůstane"));
        KardimoPN512Form->PosledniHeslo = EarlierPassword;
        bool firstPartSent = false;
        StopPress stop([&] {
            if (countReceived(*sim, [](const Frame &frame) { return isRequest(Request::PasswordBlock, frame); }) < nth)
                return false;
            if (!firstPartSent) {
                sim->sendText(verdict.substr(0, FirstPart));
                firstPartSent = true;
                return false;
            }
            sim->sendText(verdict.substr(FirstPart)); // it arrives after the click below
            return true;
        });

        click(write);

        QVERIFY(stop.pressed());
        QVERIFY(stop.keptThePromise());
        QCOMPARE(stop.framesAfter(), 0);
        expectStoppedBeforeTheTransfer(app, write);
    }

    // "Stop" while the reader holds the answer to block k back: the read ends with its message and leaves
    // the controls as they were; the write ends with the address it reached, and no completion goes out.
    void stopAtEveryBlock_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<int>("block");
        addLevelColumn([](int level, const QByteArray &suffix) {
            for (bool write : {false, true}) {
                for (Reader reader : {Reader::BusyForEver, Reader::Silent}) {
                    for (int block = 0; block < Blocks; ++block) {
                        QTest::addRow("%s, %s, block at %d%s", write ? "Zapsat" : "Přečíst",
                                      reader == Reader::BusyForEver ? "busy for ever" : "silent", block * BlockSize,
                                      suffix.constData())
                            << write << reader << block << level;
                    }
                }
            }
        });
    }
    void stopAtEveryBlock()
    {
        QFETCH(bool, write);
        QFETCH(Reader, reader);
        QFETCH(int, block);
        QFETCH(int, level);
        useLevel(level);
        const auto isBlock = [write](const Frame &frame) { return write ? isBlockWrite(frame) : isBlockRead(frame); };
        const auto theBlock = [isBlock, block](const Frame &frame) {
            return isBlock(frame) && addressOf(frame) == block * BlockSize;
        };
        shapeReader(reader, theBlock);
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        fillValidConfiguration();
        ui.PopisEdit->setText(QStringLiteral("zůstane"));
        StopPress stop([&] { return received(*sim, theBlock); });

        click(write);

        QVERIFY(stop.pressed());
        QVERIFY(stop.keptThePromise());
        QCOMPARE(stop.framesAfter(), 0);
        QCOMPARE(app.boxTexts(), QStringList{write ? WriteFailedAt.arg(block * BlockSize) : ReadFailed});
        QCOMPARE(app.boxes[0].type, platform::MsgDlgType::Error);
        expectIdle();
        // No block behind the stopped one was asked for, and the reader keeps what it held.
        const auto behind = [&](const Frame &frame) { return isBlock(frame) && addressOf(frame) > block * BlockSize; };
        QCOMPARE(countReceived(*sim, behind), 0);
        QCOMPARE(countReceived(*sim, isCompletion), 0);
        QCOMPARE(sim->flash(), before);
        if (!write)
            QCOMPARE(ui.PopisEdit->text(), QStringLiteral("zůstane"));
    }

    // "Stop" comes as the reader has answered the last block: a read has not taken the image into the
    // controls, a write is not completed, so the reader keeps its image.
    void stopAfterTheLastBlock_data()
    {
        QTest::addColumn<bool>("write");
        addLevelColumn([](int level, const QByteArray &suffix) {
            QTest::newRow("Přečíst" + suffix) << false << level;
            QTest::newRow("Zapsat" + suffix) << true << level;
        });
    }
    void stopAfterTheLastBlock()
    {
        QFETCH(bool, write);
        QFETCH(int, level);
        useLevel(level);
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        fillValidConfiguration();
        ui.PopisEdit->setText(QStringLiteral("zůstane"));
        const QString caption = write ? QStringLiteral("Zapisuji zařízení") : QStringLiteral("Čtu data");
        StopPress stop([&] {
            const Ui::TProgressForm &progress = *ProgressForm->ui;
            const auto *gauge = progress.Gauge2->isVisible() ? progress.Gauge2 : progress.Gauge1;
            return ProgressForm->windowTitle() == caption && gauge->Progress() == ImageSize;
        });

        click(write);

        QVERIFY(stop.pressed());
        QVERIFY(stop.keptThePromise());
        QCOMPARE(stop.framesAfter(), 0);
        QCOMPARE(app.boxTexts(), QStringList{write ? WriteFailedAt.arg(ImageSize) : ReadFailed});
        expectIdle();
        QCOMPARE(countReceived(*sim, write ? isBlockWrite : isBlockRead), Blocks);
        QCOMPARE(countReceived(*sim, isCompletion), 0);
        QCOMPARE(sim->flash(), before);
        if (!write)
            QCOMPARE(ui.PopisEdit->text(), QStringLiteral("zůstane"));
    }

    // "Stop" once the reader has been asked to take the new image, while its answer is awaited: the reader
    // may have taken it or not, and the user is told so, never that the write failed. Nothing more is sent.
    void stopWhileTheCompletionIsAwaited_data()
    {
        QTest::addColumn<bool>("taken"); // the reader takes the image, its answer comes late
        addLevelColumn([](int level, const QByteArray &suffix) {
            QTest::newRow("reader busy for ever before taking it" + suffix) << false << level;
            QTest::newRow("reader took it, its answer late" + suffix) << true << level;
        });
    }
    void stopWhileTheCompletionIsAwaited()
    {
        QFETCH(bool, taken);
        QFETCH(int, level);
        useLevel(level);
        if (taken)
            sim->holdBackAnswer(3 * timings::StopPromiseMs, isCompletion, false);
        else
            sim->busyForeverOn(isCompletion, BusyAskMs, BusyIntervalMs);
        AppFixture app;
        fillValidConfiguration();
        StopPress stop([&] { return received(*sim, isCompletion); });

        click(true);

        QVERIFY(stop.pressed());
        QVERIFY(stop.keptThePromise());
        QCOMPARE(stop.framesAfter(), 0);
        QCOMPARE(app.boxTexts(), QStringList{transferoutcome::completionMayHaveBeenTaken()});
        QCOMPARE(app.boxes[0].type, platform::MsgDlgType::Warning);
        QCOMPARE(app.boxes[0].buttons, platform::MsgDlgButtons(platform::mbOK));
        expectIdle();
        QCOMPARE(countReceived(*sim, isCompletion), 1);
        QCOMPARE(sim->flash() != before, taken);
    }

    // "Stop" while the written image is read back for its check: the reader confirmed that it took the
    // image, and the user is told that, not that the write failed.
    void stopWhileTheWriteIsChecked_data()
    {
        QTest::addColumn<Reader>("reader");
        addLevelColumn([](int level, const QByteArray &suffix) {
            QTest::newRow("busy for ever" + suffix) << Reader::BusyForEver << level;
            QTest::newRow("silent" + suffix) << Reader::Silent << level;
        });
    }
    void stopWhileTheWriteIsChecked()
    {
        QFETCH(Reader, reader);
        QFETCH(int, level);
        useLevel(level);
        shapeReader(reader, isBlockRead);
        AppFixture app;
        fillValidConfiguration();
        StopPress stop([&] { return received(*sim, isBlockRead); });

        click(true);

        QVERIFY(stop.pressed());
        QVERIFY(stop.keptThePromise());
        QCOMPARE(stop.framesAfter(), 0);
        QCOMPARE(app.boxTexts(), QStringList{transferoutcome::takenNotVerified()});
        QCOMPARE(app.boxes[0].type, platform::MsgDlgType::Warning);
        expectIdle();
        QVERIFY(sim->flash() != before);
    }
};

QTEST_MAIN(TestTransferStop)
#include "tst_transfer_stop.moc"
