/*
 * Runs the reader's main form through its serial-port handling, using a simulated reader on a
 * pseudo-terminal and a fake adapter tree. Each test builds an AppFixture and a FakeAdapterTree
 * and registers adapters whose nodes lead to the simulator's terminal. It then runs
 * DeviceListTimerTimer through asHandler, so the form lists the adapters and opens one. The checks
 * follow the port handle SERIALUSB, the device combo box, the status label, the recorded message
 * boxes and the frames the simulator received. init gives every test a fresh ReaderSim, and
 * cleanup closes any open port before deleting it, so no test inherits a handle.
 */
#include "AppFixture.h"
#include "FakeAdapterTree.h"
#include "app/windows/KardimoPN512Unit.h"
#include "ui_KardimoPN512Unit.h"

#include "link/hardware.h"
#include "link/serial_posix.h"
#include "platform/FileDialogs.h"
#include "sim/ReaderSim.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Status label text expected whenever no reader is open; several tests compare against it.
const QString Disconnected = QStringLiteral("Hardware: nepřipojen");

// The simulator's terminal path as a QString, the form in which FakeAdapterTree takes a device
// node.
QString sim0Path(const ReaderSim &sim)
{
    return QString::fromStdString(sim.slavePath());
}

// Another program's descriptor on the simulator's terminal.
struct OtherOpener
{
    // O_NONBLOCK keeps the open from waiting on the line and O_NOCTTY keeps the terminal from
    // becoming the test's controlling terminal. O_CLOEXEC keeps the descriptor out of child
    // processes.
    explicit OtherOpener(const ReaderSim &sim)
        : fd(::open(sim.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {}
    ~OtherOpener() { ::close(fd); }
    // Copying is deleted so the descriptor is closed by one destructor only.
    OtherOpener(const OtherOpener &) = delete;
    OtherOpener &operator=(const OtherOpener &) = delete;
    const int fd;
};

// Whether the terminal is in exclusive mode.
bool exclusive(int fd)
{
    // A failing ioctl makes the && false, so an unknown state counts as not exclusive; the -1
    // preset is never read in that case.
    int set = -1;
    return ::ioctl(fd, TIOCGEXCL, &set) == 0 && set != 0;
}

// While it lives, this thread works without the administrator's capability, as an ordinary user's program
// does (a terminal in exclusive mode then refuses to be opened); nothing changes where it has none.
class WithoutAdminCapability
{
public:
    WithoutAdminCapability()
    {
        // If capget fails, changed stays false and the destructor restores nothing. Version 3
        // headers use two data structs because the capability bits span two 32-bit words, hence
        // saved[2].
        if (::syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        // CAP_TO_INDEX picks the word holding CAP_SYS_ADMIN and CAP_TO_MASK its bit. Only the
        // effective set is cleared, and the permitted set is kept, so the destructor's capset can
        // raise it again.
        reduced[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective &= ~CAP_TO_MASK(CAP_SYS_ADMIN);
        // Records whether the drop took effect, so the destructor restores only what was actually
        // changed.
        changed = ::syscall(SYS_capset, &header, reduced) == 0;
    }
    ~WithoutAdminCapability()
    {
        if (changed)
            ::syscall(SYS_capset, &header, saved);
    }
    WithoutAdminCapability(const WithoutAdminCapability &) = delete;
    WithoutAdminCapability &operator=(const WithoutAdminCapability &) = delete;

private:
    // Pid 0 in the header addresses the calling thread, which is why the effect is limited to this
    // thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool changed = false;
};

// How the other program holds the adapter in adapterHeldByAnotherOpener: by the program's own lock
// (serial::Hold) or by the terminal's exclusive mode (TIOCEXCL).
enum class OtherHolder { AnotherCopy, ExclusiveMode };

} // namespace

// Registers the enum with Qt's metatype system so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(OtherHolder)

class TestPorts : public QObject
{
    Q_OBJECT

    ReaderSim *sim = nullptr;

private slots:
    void init()
    {
        // init runs before every test function and every data row, so each one starts with an
        // unused simulator and empty receive counts.
        sim = new ReaderSim;
        QVERIFY(sim->start());
    }

    void cleanup()
    {
        // The form's port is closed while its terminal still exists, before the simulator is
        // deleted, so the next test starts with SERIALUSB unassigned.
        if (FTASSIGNED())
            CLOSEFTDI();
        delete sim;
        sim = nullptr;
    }

    // A configuration file saved while no port was open names none, and one saved on another machine names
    // a port that is not here: opening either keeps the port in use and the port box as they are. A file
    // naming a port of this machine chooses it.
    void openingAFileWithoutAPortKeepsThePort()
    {
        AppFixture app;
        FakeAdapterTree tree;
        tree.addAdapter(QStringLiteral("ttyUSB0"), sim0Path(*sim), "FT232R USB UART");
        TKardimoPN512Form &form = *KardimoPN512Form;
        asHandler([&] { return form.DeviceListTimerTimer(); });
        QVERIFY(FTASSIGNED());
        // The handle is kept to prove that later file loads neither close nor reopen the port.
        const TPortHandle port = SERIALUSB;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bez portu.Kardimo"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The port entry is empty and only IDEdit is set, so IDEdit reading 5 afterwards proves
        // the file was loaded.
        file.write("[S\xC3\xA9riov\xC3\xBD port]\nDeviceSelect=\n\n[Konfigurace]\nIDEdit=5\n");
        file.close();
        // The file dialog is replaced so OpenButton picks this path without a user. The previous
        // handler is put back at the end of the test.
        const platform::FileDialogHandler previous =
            platform::setFileDialogHandler([&](const platform::FileDialog &) { return std::optional<QString>(path); });

        form.ui->OpenButton->click();
        QCOMPARE(form.ui->IDEdit->text(), QStringLiteral("5"));
        QCOMPARE(SERIALUSB, port);
        QCOMPARE(form.ui->DeviceSelect->currentText(), QStringLiteral("FT232R USB UART (ttyUSB0)"));
        QVERIFY(app.boxes.isEmpty());

        // The first three names match no port present here: other product text, a foreign device
        // path, and a bare node name. The fourth is exactly the open port. None of them may reopen
        // the port.
        for (const QByteArray &named : {QByteArray("USB Serial (ttyUSB0)"), QByteArray("COM5 (\\Device\\Serial4)"),
                                        QByteArray("ttyUSB7"), QByteArray("FT232R USB UART (ttyUSB0)")}) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("[S\xC3\xA9riov\xC3\xBD port]\nDeviceSelect=" + named + "\n\n[Konfigurace]\nIDEdit=6\n");
            file.close();
            sim->clearReceived();
            // IDEdit is cleared so that reading 6 after each click proves that this pass's file
            // was loaded.
            form.ui->IDEdit->clear();
            form.ui->OpenButton->click();
            QCOMPARE(form.ui->IDEdit->text(), QStringLiteral("6"));
            QCOMPARE(form.ui->DeviceSelect->currentText(), QStringLiteral("FT232R USB UART (ttyUSB0)"));
            QCOMPARE(SERIALUSB, port);
            QCOMPARE(form.ui->InfoLabel->text(), QStringLiteral("Hardware: Kardimo PN512, verze 1.3.2016"));
            // Zero frames means the reader was not asked again, so the port was neither reopened
            // nor re-queried.
            QCOMPARE(sim->receivedCount(), size_t(0));
            QVERIFY(app.boxes.isEmpty());
        }

        // A port of this machine that is not the open one is chosen and opened.
        tree.addAdapter(QStringLiteral("ttyUSB1"), sim0Path(*sim), "CP2102 USB to UART");
        // A timer tick is needed for the second adapter to enter the list. Both adapters lead to
        // the same simulator terminal, so its receive count shows the reopening.
        asHandler([&] { return form.DeviceListTimerTimer(); });
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[S\xC3\xA9riov\xC3\xBD port]\nDeviceSelect=CP2102 USB to UART (ttyUSB1)\n");
        file.close();
        sim->clearReceived();
        form.ui->OpenButton->click();
        QCOMPARE(form.ui->DeviceSelect->currentText(), QStringLiteral("CP2102 USB to UART (ttyUSB1)"));
        QVERIFY(FTASSIGNED());
        QCOMPARE(sim->receivedCount(), size_t(2)); // the type and the version asked again
        QCOMPARE(form.ui->InfoLabel->text(), QStringLiteral("Hardware: Kardimo PN512, verze 1.3.2016"));
        // Restores the dialog handler so later tests get the one AppFixture expects.
        platform::setFileDialogHandler(previous);
    }

    void firstTickListsAndOpensTheOnlyAdapter()
    {
        AppFixture app;
        FakeAdapterTree tree;
        tree.addAdapter(QStringLiteral("ttyUSB0"), sim0Path(*sim), "FT232R USB UART");
        TKardimoPN512Form &form = *KardimoPN512Form;
        // Before the first tick nothing is listed or open.
        QCOMPARE(form.ui->InfoLabel->text(), Disconnected);
        QCOMPARE(SERIALUSB, NO_PORT);

        asHandler([&] { return form.DeviceListTimerTimer(); });

        QCOMPARE(form.ui->DeviceSelect->count(), 1);
        QCOMPARE(form.ui->DeviceSelect->itemText(0), QStringLiteral("FT232R USB UART (ttyUSB0)"));
        QCOMPARE(form.ui->DeviceSelect->currentText(), QStringLiteral("FT232R USB UART (ttyUSB0)"));
        // NazvyPortu keeps the bare node names in list order, separate from the product text shown
        // in the combo box.
        QCOMPARE(form.NazvyPortu, QStringList{QStringLiteral("ttyUSB0")});
        QVERIFY(FTASSIGNED());
        QCOMPARE(form.ui->InfoLabel->text(), QStringLiteral("Hardware: Kardimo PN512, verze 1.3.2016"));
        // The timer keeps running after the open so that later plugging and unplugging is noticed.
        QVERIFY(form.DeviceListTimer->isActive());
        QVERIFY(app.boxes.isEmpty());

        // The port is set up as the reader needs it and is not handed to child processes.
        termios settings{};
        // Expected line settings: 57600 baud both ways, 8 data bits, no parity, one stop bit and
        // no hardware flow control. The line is raw, with no canonical mode, echo, signals,
        // software flow control or output processing.
        QCOMPARE(tcgetattr(SERIALUSB, &settings), 0);
        QCOMPARE(cfgetispeed(&settings), speed_t(B57600));
        QCOMPARE(cfgetospeed(&settings), speed_t(B57600));
        QCOMPARE(settings.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
        QVERIFY(settings.c_cflag & CLOCAL && settings.c_cflag & CREAD);
        QCOMPARE(settings.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
        QCOMPARE(settings.c_iflag & (IXON | ICRNL), tcflag_t(0));
        QCOMPARE(settings.c_oflag & OPOST, tcflag_t(0));
        // VMIN and VTIME of 0 make a read return at once with whatever has arrived.
        QCOMPARE(int(settings.c_cc[VMIN]), 0);
        QCOMPARE(int(settings.c_cc[VTIME]), 0);
        QVERIFY(fcntl(SERIALUSB, F_GETFD) & FD_CLOEXEC);
        // No read or write on it may wait beyond its time.
        QCOMPARE(fcntl(SERIALUSB, F_GETFL) & O_NONBLOCK, O_NONBLOCK);

        // The type and the version were asked: message type 1, payload 0 9 and 0 20.
        const std::vector<ReaderSim::Frame> frames = sim->receivedFrames();
        // Exactly two frames: the open sends only the two queries. Byte 0 of the first frame is
        // message type 1, and index 5 holds 9 in the first frame and 20 in the second.
        QCOMPARE(frames.size(), size_t(2));
        QCOMPARE(frames[0][0], uint8_t(1));
        QCOMPARE(frames[0][5], uint8_t(9));
        QCOMPARE(frames[1][5], uint8_t(20));
    }

    void secondAdapterLeavesTheOpenPortAlone()
    {
        AppFixture app;
        FakeAdapterTree tree;
        tree.addAdapter(QStringLiteral("ttyUSB0"), sim0Path(*sim), "FT232R USB UART");
        TKardimoPN512Form &form = *KardimoPN512Form;
        asHandler([&] { return form.DeviceListTimerTimer(); });
        // Kept to prove that adding a second adapter does not replace the open descriptor.
        const int32_t port = SERIALUSB;
        QVERIFY(port >= 0);
        // Cleared so the counts below show only traffic caused by the second adapter.
        sim->clearReceived();

        // A second simulator with its own terminal, so traffic to each adapter can be told apart.
        ReaderSim other;
        QVERIFY(other.start());
        tree.addAdapter(QStringLiteral("ttyUSB1"), QString::fromStdString(other.slavePath()), "CP2102 USB to UART");
        asHandler([&] { return form.DeviceListTimerTimer(); });

        QCOMPARE(form.ui->DeviceSelect->count(), 2);
        QCOMPARE(form.ui->DeviceSelect->itemText(1), QStringLiteral("CP2102 USB to UART (ttyUSB1)"));
        QCOMPARE(form.ui->DeviceSelect->currentText(), QStringLiteral("FT232R USB UART (ttyUSB0)"));
        QCOMPARE(form.ui->DeviceSelect->currentIndex(), 0);
        QCOMPARE(SERIALUSB, port);
        // No frames on either terminal: a new entry in the list neither re-queries the open reader
        // nor probes the new one.
        QCOMPARE(sim->receivedCount(), size_t(0));
        QCOMPARE(other.receivedCount(), size_t(0));
        QCOMPARE(form.ui->InfoLabel->text(), QStringLiteral("Hardware: Kardimo PN512, verze 1.3.2016"));

        // An unchanged count is no reason to rebuild.
        asHandler([&] { return form.DeviceListTimerTimer(); });
        QCOMPARE(form.ui->DeviceSelect->count(), 2);

        // Choosing the other adapter closes the first and opens the second.
        form.ui->DeviceSelect->setCurrentIndex(1);
        QVERIFY(FTASSIGNED());
        // At least two frames, the type and version queries, show the second adapter was opened
        // and asked.
        QVERIFY(other.receivedCount() >= 2);
        QCOMPARE(sim->receivedCount(), size_t(0));
    }

    void unpluggedAdapterClosesThePort()
    {
        AppFixture app;
        FakeAdapterTree tree;
        tree.addAdapter(QStringLiteral("ttyUSB0"), sim0Path(*sim), "FT232R USB UART");
        TKardimoPN512Form &form = *KardimoPN512Form;
        asHandler([&] { return form.DeviceListTimerTimer(); });
        QVERIFY(FTASSIGNED());

        // Removing the node and ticking must empty the list and close the port without showing any
        // message box.
        tree.removeAdapter(QStringLiteral("ttyUSB0"));
        asHandler([&] { return form.DeviceListTimerTimer(); });

        QCOMPARE(form.ui->DeviceSelect->count(), 0);
        QVERIFY(!FTASSIGNED());
        QCOMPARE(SERIALUSB, NO_PORT);
        QCOMPARE(form.ui->InfoLabel->text(), Disconnected);
        QVERIFY(app.boxes.isEmpty());
    }

    void portHeldByAnotherProcessIsRefused_data()
    {
        QTest::addColumn<bool>("underItsName");
        QTest::newRow("under the adapter's name") << true;
        QTest::newRow("under another name of the same device") << false;
    }

    void portHeldByAnotherProcessIsRefused()
    {
        // In one row the holder has the adapter's node open. In the other it has a symlink to the
        // same terminal, so the search has to match the device itself and not the name.
        QFETCH(bool, underItsName);
        AppFixture app;
        FakeAdapterTree tree;
        tree.addAdapter(QStringLiteral("ttyUSB0"), sim0Path(*sim), "FT232R USB UART");
        const QString held = underItsName ? QStringLiteral("ttyUSB0") : QStringLiteral("serial-by-id");
        if (!underItsName)
            QVERIFY(QFile::link(sim0Path(*sim), tree.devicePath(held)));
        // Fakes a process entry in the tree holding held; ISDEVICEUSED then reports 4321 for the
        // adapter's node.
        tree.holdOpen(4321, 5, held);
        TKardimoPN512Form &form = *KardimoPN512Form;
        QCOMPARE(form.ISDEVICEUSED(tree.devicePath(QStringLiteral("ttyUSB0"))), 4321);
        // A node nobody holds gives -1.
        QCOMPARE(form.ISDEVICEUSED(tree.devicePath(QStringLiteral("ttyUSB9"))), -1);

        asHandler([&] { return form.DeviceListTimerTimer(); });

        // A single error box with only an Abort button; the port stays closed and nothing is sent.
        // The timer keeps running and the form stays usable.
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, QStringLiteral("Zařízení /dev/ttyUSB0 je již používáno jiným programem"));
        QCOMPARE(app.boxes[0].type, platform::MsgDlgType::Error);
        QCOMPARE(app.boxes[0].buttons, platform::MsgDlgButtons(platform::mbAbort));
        QVERIFY(!FTASSIGNED());
        QCOMPARE(sim->receivedCount(), size_t(0));
        QVERIFY(form.DeviceListTimer->isActive());
        QVERIFY(form.isEnabled());
    }

    // While the program has the adapter open, it holds it: another copy cannot lock it, and the terminal
    // is in exclusive mode. Closing the port gives both up.
    void theOpenAdapterIsHeld()
    {
        AppFixture app;
        FakeAdapterTree tree;
        tree.addAdapter(QStringLiteral("ttyUSB0"), sim0Path(*sim), "FT232R USB UART");
        asHandler([&] { return KardimoPN512Form->DeviceListTimerTimer(); });
        QVERIFY(FTASSIGNED());
        // A second descriptor on the terminal, standing for another program.
        OtherOpener other(*sim);
        QVERIFY(exclusive(other.fd));
        // The non-blocking exclusive flock fails with EWOULDBLOCK because the form's descriptor
        // holds the lock.
        QCOMPARE(::flock(other.fd, LOCK_EX | LOCK_NB), -1);
        QCOMPARE(errno, EWOULDBLOCK);

        // Closing the port must release both the lock and exclusive mode, so the same descriptor
        // can now lock.
        CLOSEFTDI();
        QVERIFY(!exclusive(other.fd));
        QCOMPARE(::flock(other.fd, LOCK_EX | LOCK_NB), 0);
    }

    void adapterHeldByAnotherOpener_data()
    {
        QTest::addColumn<OtherHolder>("holder");
        QTest::newRow("another copy of the program") << OtherHolder::AnotherCopy;
        QTest::newRow("another user's program, exclusive mode") << OtherHolder::ExclusiveMode;
    }

    // The adapter is held by a program that the process table does not show (another copy that opened it at
    // the same moment, a program of another user): it is refused with the same message, nothing is sent,
    // and the other program's line is left as it was.
    void adapterHeldByAnotherOpener()
    {
        QFETCH(OtherHolder, holder);
        AppFixture app;
        FakeAdapterTree tree;
        tree.addAdapter(QStringLiteral("ttyUSB0"), sim0Path(*sim), "FT232R USB UART");
        // Held through unique_ptr so the other program's descriptor can be closed in the middle of
        // the test with reset.
        auto other = std::make_unique<OtherOpener>(*sim);
        termios line{};
        QCOMPARE(tcgetattr(other->fd, &line), 0);
        // VMIN set to 1 marks the other program's line settings, so the check after the refusal
        // proves the form did not reconfigure the line.
        line.c_cc[VMIN] = 1;
        QCOMPARE(tcsetattr(other->fd, TCSANOW, &line), 0);
        if (holder == OtherHolder::AnotherCopy)
            QVERIFY(serial::Hold(other->fd) == serial::THold::Held);
        else
            QCOMPARE(::ioctl(other->fd, TIOCEXCL), 0);
        TKardimoPN512Form &form = *KardimoPN512Form;
        {
            // The other copy is seen by its lock; the program of another user by its exclusive mode, which
            // an administrator's program would pass.
            std::optional<WithoutAdminCapability> user;
            if (holder == OtherHolder::ExclusiveMode)
                user.emplace();
            asHandler([&] { return form.DeviceListTimerTimer(); });
        }
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, QStringLiteral("Zařízení /dev/ttyUSB0 je již používáno jiným programem"));
        QVERIFY(!FTASSIGNED());
        QCOMPARE(sim->receivedCount(), size_t(0));
        termios after{};
        QCOMPARE(tcgetattr(other->fd, &after), 0);
        // The marker and exclusive mode survive: the refused open left the other program's line
        // untouched.
        QCOMPARE(int(after.c_cc[VMIN]), 1);
        QVERIFY(exclusive(other->fd));

        // The other program has let it go: "Obnovit" opens it.
        ::ioctl(other->fd, TIOCNXCL);
        other.reset();
        form.ui->RefreshUARTBtn->click();
        QVERIFY(FTASSIGNED());
        QCOMPARE(form.ui->InfoLabel->text(), QStringLiteral("Hardware: Kardimo PN512, verze 1.3.2016"));
        // Still one box: the reopen succeeded without adding a message.
        QCOMPARE(app.boxes.size(), 1);
    }

    // A port that cannot be opened again ("Obnovit" with the reader gone): no port is open, and the status
    // line says so.
    void failedOpeningShowsNoReader()
    {
        AppFixture app;
        FakeAdapterTree tree;
        tree.addAdapter(QStringLiteral("ttyUSB0"), sim0Path(*sim), "FT232R USB UART");
        TKardimoPN512Form &form = *KardimoPN512Form;
        asHandler([&] { return form.DeviceListTimerTimer(); });
        QCOMPARE(form.ui->InfoLabel->text(), QStringLiteral("Hardware: Kardimo PN512, verze 1.3.2016"));
        // The node is replaced by a symlink to a path that does not exist, so reopening fails
        // while the adapter stays listed.
        QVERIFY(QFile::remove(tree.devicePath(QStringLiteral("ttyUSB0"))));
        QVERIFY(QFile::link(tree.root() + QStringLiteral("/gone"), tree.devicePath(QStringLiteral("ttyUSB0"))));

        form.ui->RefreshUARTBtn->click();
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, QStringLiteral("Chyba otevírání FTDI /dev/ttyUSB0"));
        QVERIFY(!FTASSIGNED());
        QCOMPARE(form.ui->InfoLabel->text(), Disconnected);
        // The reader buttons say that no reader is connected, as the status line does.
        form.ui->ReadButton->click();
        QCOMPARE(app.boxes.size(), 2);
        QCOMPARE(app.boxes[1].text, NoReaderText);
    }

    void nodeThatCannotBeOpened()
    {
        AppFixture app;
        FakeAdapterTree tree;
        // The adapter's node leads to a missing path from the start, so the very first open fails.
        tree.addAdapter(QStringLiteral("ttyUSB0"), tree.root() + QStringLiteral("/gone"), "FT232R USB UART");
        asHandler([&] { return KardimoPN512Form->DeviceListTimerTimer(); });
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, QStringLiteral("Chyba otevírání FTDI /dev/ttyUSB0"));
        QCOMPARE(SERIALUSB, NO_PORT);
        // A failed open does not stop the timer, so a later tick can still pick up the adapter.
        QVERIFY(KardimoPN512Form->DeviceListTimer->isActive());
    }

    void unreadableProductIsListedByItsName()
    {
        AppFixture app;
        FakeAdapterTree tree;
        // With no product text the adapter is listed by its bare node name.
        tree.addAdapter(QStringLiteral("ttyUSB0"), sim0Path(*sim), nullptr);
        TKardimoPN512Form &form = *KardimoPN512Form;
        asHandler([&] { return form.DeviceListTimerTimer(); });
        QCOMPARE(form.ui->DeviceSelect->itemText(0), QStringLiteral("ttyUSB0"));
        QVERIFY(FTASSIGNED());
        // The rebuild ran to its end: a choice by the user opens the port again.
        sim->clearReceived();
        form.ui->DeviceSelect->setEditText(QString());
        form.ui->DeviceSelect->setCurrentIndex(0);
        // Two or more frames show the port was opened and the reader queried again after the
        // user's choice.
        QVERIFY(sim->receivedCount() >= 2);
    }

    void readerAnswers_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<bool>("hasVersion");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("info");
        // Type 57 with a version gives the full reader text, and without a version gives the
        // undetermined-version text. Type 313 is not accepted as the reader, and a silent reader
        // leaves the label disconnected.
        QTest::newRow("reader") << 57 << true << false << QStringLiteral("Hardware: Kardimo PN512, verze 1.3.2016");
        QTest::newRow("no version") << 57 << false << false << QStringLiteral("Hardware: verze nezjištěna");
        QTest::newRow("other device") << 313 << true << false << Disconnected;
        QTest::newRow("silent") << 57 << true << true << Disconnected;
    }

    void readerAnswers()
    {
        QFETCH(int, deviceType);
        QFETCH(bool, hasVersion);
        QFETCH(bool, silent);
        QFETCH(QString, info);
        sim->setDeviceType(uint16_t(deviceType));
        sim->setHasVersion(hasVersion);
        // Ten answers are dropped, so the form's queries go unanswered.
        if (silent)
            sim->dropAnswers(10);
        AppFixture app;
        FakeAdapterTree tree;
        tree.addAdapter(QStringLiteral("ttyUSB0"), sim0Path(*sim), "FT232R USB UART");
        asHandler([&] { return KardimoPN512Form->DeviceListTimerTimer(); });
        QCOMPARE(KardimoPN512Form->ui->InfoLabel->text(), info);
        // The port stays assigned even when the reader is not recognised, and no box is shown.
        QVERIFY(FTASSIGNED());
        QVERIFY(app.boxes.isEmpty());
    }

    void refreshReopensAndAsksAgain()
    {
        AppFixture app;
        FakeAdapterTree tree;
        tree.addAdapter(QStringLiteral("ttyUSB0"), sim0Path(*sim), "FT232R USB UART");
        TKardimoPN512Form &form = *KardimoPN512Form;
        asHandler([&] { return form.DeviceListTimerTimer(); });
        sim->clearReceived();
        // A new version in the simulator makes the label change prove that Refresh asked again and
        // did not reuse the old answer.
        sim->setVersion(2, 0, 2024);
        QTest::mouseClick(form.ui->RefreshUARTBtn, Qt::LeftButton);
        QVERIFY(FTASSIGNED());
        // Exactly two frames, the type and the version query, per reopen.
        QCOMPARE(sim->receivedCount(), size_t(2));
        QCOMPARE(form.ui->InfoLabel->text(), QStringLiteral("Hardware: Kardimo PN512, verze 2.0.2024"));
    }

    void refreshWithoutAChoiceOpensNothing()
    {
        AppFixture app;
        FakeAdapterTree tree;
        // With no adapter listed, Refresh has nothing to open, so nothing opens and no box
        // appears.
        KardimoPN512Form->RefreshUARTBtnClick();
        QCOMPARE(SERIALUSB, NO_PORT);
        QVERIFY(app.boxes.isEmpty());
        QVERIFY(KardimoPN512Form->DeviceListTimer->isActive());
    }

    void processTableWithNoiseFindsTheHolder()
    {
        AppFixture app;
        FakeAdapterTree tree;
        tree.addAdapter(QStringLiteral("ttyUSB0"), sim0Path(*sim), "FT232R USB UART");
        // A folder that is not a process, and processes holding other things.
        tree.holdOpen(12, 0, QStringLiteral("ttyUSB7"));
        // A process folder with an empty fd folder and one without any fd folder must both be
        // skipped without error.
        QDir(tree.root()).mkpath(QStringLiteral("proc/77/fd"));
        QDir(tree.root()).mkpath(QStringLiteral("proc/88"));
        // Only ttyUSB7 is held so far, so ttyUSB0 is reported free.
        QCOMPARE(KardimoPN512Form->ISDEVICEUSED(tree.devicePath(QStringLiteral("ttyUSB0"))), -1);
        tree.holdOpen(99, 3, QStringLiteral("ttyUSB0"));
        QCOMPARE(KardimoPN512Form->ISDEVICEUSED(tree.devicePath(QStringLiteral("ttyUSB0"))), 99);
    }

    void existWithoutAPortReportsNoAnswer()
    {
        AppFixture app;
        QCOMPARE(SERIALUSB, NO_PORT);
        // With no port open the reader gives no answer, so the error names device number 1.
        QTest::mouseClick(KardimoPN512Form->ui->ExistButton, Qt::LeftButton);
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, QStringLiteral("Zařízení s číslem 1 neodpovídá"));
        QCOMPARE(app.boxes[0].type, platform::MsgDlgType::Error);
        QCOMPARE(app.boxes[0].buttons, platform::MsgDlgButtons(platform::mbAbort));
    }
};

// QTEST_MAIN builds the application and runs every private slot, wrapping each test function and
// data row in init and cleanup.
QTEST_MAIN(TestPorts)
#include "tst_ports.moc"
