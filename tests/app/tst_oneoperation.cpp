// One reader operation at a time, in every window: a second click or a timer's tick inside a start runs
// nothing; closing a window in the middle of an operation stops it, cancels what the reader holds and
// shows no box; a line that hangs up ends the chip wait at once. Each at access levels 1 and 2.
//
// The checks of the guard itself read readeroperation_checks::ranInsideAnother() (operations begun inside
// another one) and framesSentInsideAWait() (frames the link sent while another wait ran the GUI hook).
// Both stay 0 here; with the guard switched off (KARDIMO_GUARD_OFF=1 in the environment of a test run)
// they do not, and the flows show the faults the guard prevents.

#include "WizardTestSupport.h"

#include "ReaderOperationChecks.h"
#include "StopMoments.h"
#include "app/chiplist/SeznamCipuUnit.h"
#include "app/chips/ChipOutcome.h"
#include "app/chips/KardimoPN512ChipCodes.h"
#include "app/reader/ReaderOperation.h"
#include "link/hardware_checks.h"
#include "link/protocol.h"
#include "ui_SeznamCipuUnit.h"

#include <QAction>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QShortcutEvent>
#include <QSignalSpy>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

#include <atomic>
#include <thread>

namespace {

const Bytes DesfireId = {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
const QString ComparisonKeyHex = QStringLiteral("00112233445566778899AABBCCDDEEFF");

// Runs an action once, the first time from now on that a wait of the link runs the GUI hook and when()
// holds: the user's click (or a timer's tick) while an operation waits for the reader.
class InsideAWait
{
public:
    explicit InsideAWait(std::function<void()> action, std::function<bool()> when = {})
        : action_(std::move(action))
        , when_(std::move(when))
        , previous_(ProcessMessagesHook)
    {
        ProcessMessagesHook = [this] {
            if (action_ && (!when_ || when_())) {
                const std::function<void()> action = std::move(action_);
                action_ = {};
                action();
            }
            if (previous_)
                previous_();
        };
    }
    ~InsideAWait() { ProcessMessagesHook = previous_; }
    bool happened() const { return !action_; }

private:
    std::function<void()> action_;
    std::function<bool()> when_;
    std::function<void()> previous_;
};

QStringList chipCommands(const ReaderSim &sim)
{
    QStringList commands;
    for (const auto &[command, code] : receivedShortCommands(sim)) {
        if (command == 44)
            commands << QString::number(code);
    }
    return commands;
}

// Text dragged onto field and dropped there, delivered as the window system delivers a drop: the drag
// enters and moves over the field's window at the field, then drops; Qt finds the widget under it.
void dropText(QLineEdit *field, const QString &text)
{
    QMimeData data;
    data.setText(text);
    QWindow *window = field->window()->windowHandle();
    const QPoint at = field->mapTo(field->window(), field->rect().center());
    QWindowSystemInterface::handleDrag(window, &data, at, Qt::CopyAction, Qt::LeftButton, Qt::NoModifier);
    QWindowSystemInterface::handleDrop(window, &data, at, Qt::CopyAction, Qt::LeftButton, Qt::NoModifier);
}

enum class Flow { ChipPage, SimpleChip, Wizard, ChipList };

} // namespace

Q_DECLARE_METATYPE(Flow)

class TestOneOperation : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;
    int32_t framesBefore = 0;

    Ui::TKardimoPN512Form *ui() const { return f->ui(); }
    TKardimoPN512Form *form() const { return KardimoPN512Form; }
    TSeznamCipuForm *list() const { return SeznamCipuForm; }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto &box : f->boxes())
            texts << box.text;
        return texts;
    }

    void useLevel(int level)
    {
        if (level == 2)
            f->useLevel2(11); // fresh random login challenges, real salts
    }
    // A slow reader: every wait sees a busy frame first, so the window's events run inside each wait;
    // the busy frames keep extending the wait, so that even a loaded machine gets every answer in time.
    void useSlowReader()
    {
        f->sim->setAnswerDelay(60);
        f->sim->setBusy(250, 20);
    }
    void useSimpleChipData()
    {
        ui()->CardKeyType->setItemIndex(1);
        ui()->CardKeyMemo->setPlainText(ComparisonKeyHex);
        ui()->PevnaCastType->setItemIndex(0);
        ui()->PevnaCastMemo->setPlainText(QStringLiteral("FIRMA"));
        ui()->TypCipuCB->setCurrentIndex(1);
    }
    void openWizardAtTheEnd()
    {
        openWizard(true);
        QVERIFY(walkToTheEnd());
    }
    // The guard's two counts are still where the test began.
    bool nothingRanInsideAnother() const
    {
        return readeroperation_checks::ranInsideAnother() == 0 && framesSentInsideAWait() == framesBefore;
    }
    QByteArray insideCounts() const
    {
        return "operations inside another: " + QByteArray::number(readeroperation_checks::ranInsideAnother()) +
               ", frames sent inside a wait: " + QByteArray::number(framesSentInsideAWait() - framesBefore);
    }
    // Whatever the flow's window, the operation has ended.
    static bool ended(Flow flow)
    {
        switch (flow) {
        case Flow::ChipPage:
        case Flow::SimpleChip:
            return KardimoPN512Form->PrikazKod == 0 && KardimoPN512Form->isEnabled();
        case Flow::Wizard:
            return wizard()->PrikazKod == 0 && wizard()->isEnabled();
        case Flow::ChipList:
            return SeznamCipuForm->PrikazKod == 0;
        }
        return false;
    }

private slots:
    void init()
    {
        f = std::make_unique<ChipWindowFixture>();
        QVERIFY(f->started);
        readeroperation_checks::resetCounts();
        if (qEnvironmentVariableIsSet("KARDIMO_GUARD_OFF"))
            readeroperation_checks::setEnforced(false);
        framesBefore = framesSentInsideAWait();
    }
    void cleanup()
    {
        f.reset();
        readeroperation_checks::setEnforced(true);
    }

    // A second click while a start talks to the reader runs nothing: the first start ends as if alone, and
    // what it shows is what the chip holds.
    void secondClickDuringAStart_data()
    {
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("level");
        for (int level : {1, 2}) {
            const QByteArray at = ", level " + QByteArray::number(level);
            QTest::newRow("record, then read name" + at) << Flow::ChipPage << "PrecitstJmenoBtn" << level;
            QTest::newRow("record, clicked twice" + at) << Flow::ChipPage << "VytvoritZaznamBtn" << level;
            QTest::newRow("record, then the chip list" + at) << Flow::ChipPage << "SeznamCipuBtn" << level;
            QTest::newRow("record, then the last chip" + at) << Flow::ChipPage << "PosledniIDBtn" << level;
            QTest::newRow("create chip, clicked twice" + at) << Flow::SimpleChip << "JednoduchyBtn" << level;
            QTest::newRow("wizard record, clicked twice" + at) << Flow::Wizard << "VytvoritZaznamBtn" << level;
            QTest::newRow("wizard record, then change card key" + at) << Flow::Wizard << "ZmenitKlicKartyBtn" << level;
        }
    }
    void secondClickDuringAStart()
    {
        QFETCH(Flow, flow);
        QFETCH(QString, second);
        QFETCH(int, level);
        useLevel(level);
        useSlowReader();
        f->sim->putChip(SimChip::desfire(DesfireId));

        QPushButton *first = nullptr;
        QPushButton *again = nullptr;
        if (flow == Flow::ChipPage) {
            ui()->TypCipuCB->setCurrentIndex(1);
            first = ui()->VytvoritZaznamBtn;
            again = form()->findChild<QPushButton *>(second);
        } else if (flow == Flow::SimpleChip) {
            useSimpleChipData();
            first = ui()->JednoduchyBtn;
            again = ui()->JednoduchyBtn;
        } else {
            openWizardAtTheEnd();
            first = wui()->VytvoritZaznamBtn;
            again = wizard()->findChild<QPushButton *>(second);
        }
        QVERIFY(again);
        // Should the chip list open all the same, it is closed again.
        QTimer closeList;
        connect(&closeList, &QTimer::timeout, [this] {
            if (list()->isVisible())
                list()->QDialog::done(QDialog::Rejected);
        });
        closeList.start(100);

        {
            InsideAWait secondClick([again] { again->click(); });
            first->click();
            QVERIFY(secondClick.happened());
            QVERIFY(QTest::qWaitFor([flow] { return ended(flow); }, 15000));
        }

        // One command went to the reader, and the chip holds what the window shows.
        const QString code = flow == Flow::SimpleChip ? QStringLiteral("1") : QStringLiteral("202");
        QCOMPARE(chipCommands(*f->sim).value(0), code);
        QCOMPARE(boxTexts().join(" | "), flow == Flow::ChipPage ? QStringLiteral("Záznam vytvořen") : QString());
        const std::optional<SimChip> chip = f->sim->chip();
        QVERIFY(chip);
        QVERIFY(chip->applications.count(1) == 1);
        QVERIFY(chip->applications.at(1).files.count(1) == 1);
        if (flow == Flow::ChipPage)
            QCOMPARE(chip->applications.at(1).files.size(), size_t(2)); // the record and the name behind it
        if (flow == Flow::SimpleChip)
            QVERIFY(ui()->ZaznamVytvorenLabel->isVisibleTo(ui()->JednoduchyCipSheet));
        if (flow == Flow::Wizard)
            QVERIFY(!wui()->ZaznamVytvorenLabel->isHidden());
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
        QVERIFY2(nothingRanInsideAnother(), insideCounts());
        QVERIFY(readeroperation_checks::refusedCount() > 0 || second == QLatin1String("SeznamCipuBtn"));
    }

    // "Přidávat" while the list's cycle has command 176 armed starts no second login under it.
    void chipListStartRefusedWhileListing_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("level 1") << 1;
        QTest::newRow("level 2") << 2;
    }
    void chipListStartRefusedWhileListing()
    {
        QFETCH(int, level);
        useLevel(level);
        list()->show();
        list()->ui->PridavatBtn->click();
        QVERIFY(QTest::qWaitFor([this] { return list()->PrikazKod == 176; }, 5000));
        const size_t frames = f->sim->receivedCount();
        list()->ui->PridavatBtn->click();
        form()->ui->VytvoritZaznamBtn->click();
        QCOMPARE(f->sim->receivedCount(), frames);
        QCOMPARE(readeroperation_checks::refusedCount(), 2);
        list()->ui->ZastavitBtn->click();
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
        // Stopped, the list starts again.
        list()->ui->PridavatBtn->click();
        QVERIFY(QTest::qWaitFor([this] { return list()->PrikazKod == 176; }, 5000));
        list()->ui->ZastavitBtn->click();
        QVERIFY2(nothingRanInsideAnother(), insideCounts());
    }

    // While a handler talks to the reader, the user's clicks and keys reach none of the program's windows
    // but the controls that stop the operation; afterwards they do again.
    void inputRefusedWhileTalkingToTheReader()
    {
        useSlowReader();
        f->sim->putChip(SimChip::desfire(DesfireId));
        ui()->TypCipuCB->setCurrentIndex(1);
        ui()->PageControl1->setCurrentWidget(ui()->CipSheet);
        int stopClicks = 0;
        connect(ProgressForm->ui->BitBtn1, &QPushButton::clicked, [&stopClicks] { ++stopClicks; });
        int nameClicks = 0;
        const auto nameClicked =
            connect(ui()->PrecitstJmenoBtn, &QPushButton::clicked, [&nameClicks] { ++nameClicks; });
        const int tab = ui()->PageControl1->currentIndex();
        {
            InsideAWait user([this] {
                QTest::mouseClick(ui()->PrecitstJmenoBtn, Qt::LeftButton);
                QTest::keyClick(ui()->PageControl1, Qt::Key_Tab, Qt::ControlModifier);
                ProgressForm->show();
                QTest::mouseClick(ProgressForm->ui->BitBtn1, Qt::LeftButton);
            });
            ui()->VytvoritZaznamBtn->click();
            QVERIFY(user.happened());
        }
        QCOMPARE(nameClicks, 0);
        QCOMPARE(ui()->PageControl1->currentIndex(), tab);
        QCOMPARE(stopClicks, 1);
        QVERIFY(QTest::qWaitFor([this] { return form()->PrikazKod == 0 && form()->isEnabled(); }, 15000));
        QTest::mouseClick(ui()->PrecitstJmenoBtn, Qt::LeftButton);
        QCOMPARE(nameClicks, 1);
        disconnect(nameClicked);
    }

    // Closing a window while its operation waits for the reader: the operation stops at its next step,
    // the reader is left with nothing armed, no box appears, and the window is gone within 3 s.
    void closeDuringAnOperation_data()
    {
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<bool>("duringStart");
        QTest::addColumn<int>("level");
        for (int level : {1, 2}) {
            const QByteArray at = ", level " + QByteArray::number(level);
            QTest::newRow("main window, login" + at) << Flow::ChipPage << false << level;
            QTest::newRow("main window, 44 unacknowledged" + at) << Flow::ChipPage << true << level;
            QTest::newRow("main window, create chip, login" + at) << Flow::SimpleChip << false << level;
            QTest::newRow("main window, create chip, 44 unacknowledged" + at) << Flow::SimpleChip << true << level;
            QTest::newRow("wizard, login" + at) << Flow::Wizard << false << level;
            QTest::newRow("wizard, 44 unacknowledged" + at) << Flow::Wizard << true << level;
            QTest::newRow("chip list, login" + at) << Flow::ChipList << false << level;
            QTest::newRow("chip list, 44 unacknowledged" + at) << Flow::ChipList << true << level;
        }
    }
    void closeDuringAnOperation()
    {
        QFETCH(Flow, flow);
        QFETCH(bool, duringStart);
        QFETCH(int, level);
        useLevel(level);
        // The start's acknowledgements come after the program's wait for them: the reader holds the
        // command while the program still waits.
        auto startSeen = std::make_shared<std::atomic<bool>>(false);
        if (duringStart) {
            f->sim->setFrameLog([startSeen](char direction, const Frame &frame) {
                if (direction == 'r' && isChipCommand(frame))
                    *startSeen = true;
            });
            f->sim->holdBackAnswer(
                1500, [](const Frame &frame) { return isChipCommand(frame); }, false);
        } else {
            useSlowReader();
        }

        QWidget *window = form();
        QPushButton *button = nullptr;
        switch (flow) {
        case Flow::ChipPage:
            ui()->TypCipuCB->setCurrentIndex(1);
            button = ui()->VytvoritZaznamBtn;
            break;
        case Flow::SimpleChip:
            useSimpleChipData();
            button = ui()->JednoduchyBtn;
            break;
        case Flow::Wizard:
            openWizardAtTheEnd();
            window = wizard();
            button = wui()->VytvoritZaznamBtn;
            break;
        case Flow::ChipList:
            list()->show();
            window = list();
            button = list()->ui->PridavatBtn;
            break;
        }
        QSignalSpy closed(form(), &TKardimoPN512Form::Closed);
        qsizetype boxesAtClose = -1;
        QElapsedTimer closing;
        {
            InsideAWait close(
                [&] {
                    boxesAtClose = f->boxes().size();
                    closing.start();
                    window->close();
                },
                [startSeen, duringStart] { return !duringStart || *startSeen; });
            button->click();
            QVERIFY(close.happened());
            QVERIFY(QTest::qWaitFor([window] { return !window->isVisible(); }, 10000));
        }
        const qint64 ms = closing.elapsed();
        qInfo("closed %lld ms after the close", ms);
        QVERIFY2(ms < StopWithinMs, qPrintable(QString::number(ms)));
        QCOMPARE(f->boxes().size(), boxesAtClose);
        QCOMPARE(closed.size(), flow == Flow::ChipPage || flow == Flow::SimpleChip ? 1 : 0);
        QVERIFY(QTest::qWaitFor([flow] { return ended(flow); }, 1000));
        // Nothing stays armed: a chip put on afterwards is left as it was.
        f->sim->waitUntilQuiet(std::chrono::milliseconds(3000));
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
        f->sim->putChip(SimChip::desfire(DesfireId));
        QTest::qWait(300);
        QVERIFY(f->sim->chip()->applications.empty());
        QCOMPARE(f->boxes().size(), boxesAtClose);
        QVERIFY2(nothingRanInsideAnother(), insideCounts());
    }

    // Closing the main window while its chip command waits for a chip (between the poll's ticks).
    void closeDuringTheChipWait_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("level 1") << 1;
        QTest::newRow("level 2") << 2;
    }
    void closeDuringTheChipWait()
    {
        QFETCH(int, level);
        useLevel(level);
        ui()->TypCipuCB->setCurrentIndex(1);
        ui()->VytvoritZaznamBtn->click();
        QVERIFY(QTest::qWaitFor([this] { return form()->PrikazKod == 202; }, 5000));
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(202));
        QSignalSpy closed(form(), &TKardimoPN512Form::Closed);
        form()->close();
        QCOMPARE(closed.size(), 1);
        QVERIFY(!ProgressForm->isVisible());
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
        QVERIFY(f->boxes().isEmpty());
        // A tick that was due runs nothing once the window is closed.
        QTest::qWait(400);
        QVERIFY(f->boxes().isEmpty());
    }

    // The port closes with the main window: whatever any window armed is cancelled first (the chip list's
    // listing included), and a cancel the reader does not confirm is said before the window goes, in
    // Stop's words.
    void closeCancelsWhatAnyWindowArmed_data()
    {
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<bool>("confirms");
        QTest::newRow("chip page, cancel confirmed") << Flow::ChipPage << true;
        QTest::newRow("chip page, cancel not confirmed") << Flow::ChipPage << false;
        QTest::newRow("chip list, cancel confirmed") << Flow::ChipList << true;
        QTest::newRow("chip list, cancel not confirmed") << Flow::ChipList << false;
    }
    void closeCancelsWhatAnyWindowArmed()
    {
        QFETCH(Flow, flow);
        QFETCH(bool, confirms);
        if (!confirms)
            neverConfirmCancels(*f->sim);
        int32_t code = 0;
        if (flow == Flow::ChipPage) {
            ui()->TypCipuCB->setCurrentIndex(1);
            ui()->VytvoritZaznamBtn->click();
            QVERIFY(QTest::qWaitFor([this] { return form()->PrikazKod == 202; }, 5000));
            code = 202;
        } else {
            list()->show();
            list()->ui->PridavatBtn->click();
            QVERIFY(QTest::qWaitFor([this] { return list()->PrikazKod == 176; }, 5000));
        }
        QSignalSpy closed(form(), &TKardimoPN512Form::Closed);
        bool shownWithTheWindow = false;
        {
            const BoxesBesideTheWindow boxes;
            form()->close();
            shownWithTheWindow = boxes.shownWithTheWindow();
        }
        QCOMPARE(closed.size(), 1);
        QVERIFY(!FTASSIGNED());
        if (confirms) {
            QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
            QCOMPARE(boxTexts(), QStringList());
        } else {
            QCOMPARE(boxTexts(), QStringList{chipoutcome::stopped(code, false, chipoutcome::readChipButton())});
            QVERIFY(boxTexts().constFirst().contains(chipoutcome::cancelNotConfirmed()));
            QVERIFY(shownWithTheWindow);
        }
        list()->close();
    }

    // A line that hangs up during a chip wait ends it at once: the window is usable again, and the user
    // is told that the reader may still hold the command.
    void hangUpEndsTheChipWait_data()
    {
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<int>("level");
        for (int level : {1, 2}) {
            const QByteArray at = ", level " + QByteArray::number(level);
            QTest::newRow("chip page" + at) << Flow::ChipPage << level;
            QTest::newRow("create chip" + at) << Flow::SimpleChip << level;
            QTest::newRow("wizard" + at) << Flow::Wizard << level;
            QTest::newRow("chip list" + at) << Flow::ChipList << level;
        }
    }
    void hangUpEndsTheChipWait()
    {
        QFETCH(Flow, flow);
        QFETCH(int, level);
        useLevel(level);
        const auto pending = [flow] {
            switch (flow) {
            case Flow::ChipPage:
            case Flow::SimpleChip:
                return KardimoPN512Form->PrikazKod != 0 && ProgressForm->isVisible();
            case Flow::Wizard:
                return wizard()->PrikazKod != 0;
            case Flow::ChipList:
                return SeznamCipuForm->PrikazKod != 0;
            }
            return false;
        };
        switch (flow) {
        case Flow::ChipPage:
            ui()->TypCipuCB->setCurrentIndex(1);
            ui()->VytvoritZaznamBtn->click();
            break;
        case Flow::SimpleChip:
            useSimpleChipData();
            ui()->JednoduchyBtn->click();
            break;
        case Flow::Wizard:
            openWizardAtTheEnd();
            wui()->VytvoritZaznamBtn->click();
            break;
        case Flow::ChipList:
            list()->show();
            list()->ui->PridavatBtn->click();
            break;
        }
        QVERIFY(QTest::qWaitFor(pending, 5000));
        QTest::qWait(300);
        QElapsedTimer hungUp;
        hungUp.start();
        f->sim->hangUp();
        // Well short of the ten seconds of the time window.
        QVERIFY(QTest::qWaitFor([flow] { return ended(flow); }, 5000));
        qInfo("usable %lld ms after the hang-up", hungUp.elapsed());
        QVERIFY(!ProgressForm->isVisible());
        if (flow != Flow::ChipList) {
            QVERIFY(!f->boxes().isEmpty());
            QVERIFY2(f->boxes().last().text.contains(chipoutcome::cancelNotConfirmed()),
                     qPrintable(f->boxes().last().text));
        }
        QCOMPARE(ui()->InfoLabel->text(), QStringLiteral("Hardware: nepřipojen"));
        QVERIFY(ReaderOperation::idle());
    }

    // Inside a wait of an operation, input of every kind to the main window is refused: an input method's
    // commit into a field, an action's shortcut, a key; the cursor shows the program busy.
    void everyKindOfInputRefusedDuringAnOperation()
    {
        useSlowReader();
        ui()->TypCipuCB->setCurrentIndex(chipcodes::DesfireItem);
        QLineEdit *field = ui()->JmenoUzivateleEdit;
        field->setText(QStringLiteral("Jan"));
        auto *action = new QAction(form());
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
        form()->addAction(action);
        QSignalSpy triggered(action, &QAction::triggered);
        bool busyCursor = false;
        {
            InsideAWait input([&] {
                busyCursor =
                    QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
                QInputMethodEvent commit;
                commit.setCommitString(QStringLiteral(" Novák"));
                QApplication::sendEvent(field, &commit);
                QShortcutEvent shortcut(action->shortcut(), false);
                QApplication::sendEvent(action, &shortcut);
                QTest::keyClick(field, Qt::Key_X);
            });
            ui()->VytvoritZaznamBtn->click();
            QVERIFY(input.happened());
        }
        QVERIFY(QTest::qWaitFor([this] { return form()->PrikazKod != 0; }, 5000));
        QCOMPARE(field->text(), QStringLiteral("Jan"));
        QCOMPARE(triggered.size(), 0);
        QVERIFY(busyCursor);
        ProgressForm->ui->BitBtn1->click();
        QVERIFY(QTest::qWaitFor([this] { return ended(Flow::ChipPage); }, StopWithinMs));
        QVERIFY(!QGuiApplication::overrideCursor());
        // Once nothing talks to the reader, the same input reaches the window.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral(" Novák"));
        QApplication::sendEvent(field, &commit);
        QCOMPARE(field->text(), QStringLiteral("Jan Novák"));
    }

    // A drop of text onto a field of the main window, as the window system delivers it: taken when nothing
    // talks to the reader, refused inside a wait of an operation (the field stays as the command took it),
    // taken again once the operation has ended.
    void dropRefusedDuringAnOperation()
    {
        useSlowReader();
        ui()->TypCipuCB->setCurrentIndex(chipcodes::DesfireItem);
        ui()->PageControl1->setCurrentWidget(ui()->CipSheet);
        QLineEdit *field = ui()->JmenoUzivateleEdit;
        QVERIFY(QTest::qWaitForWindowExposed(form()));
        field->clear();
        dropText(field, QStringLiteral("Jan"));
        QCOMPARE(field->text(), QStringLiteral("Jan"));
        {
            InsideAWait input([field] { dropText(field, QStringLiteral("Novák")); });
            ui()->VytvoritZaznamBtn->click();
            QVERIFY(input.happened());
        }
        QCOMPARE(field->text(), QStringLiteral("Jan"));
        QVERIFY(QTest::qWaitFor([this] { return form()->PrikazKod != 0; }, 5000));
        ProgressForm->ui->BitBtn1->click();
        QVERIFY(QTest::qWaitFor([this] { return ended(Flow::ChipPage); }, StopWithinMs));
        QVERIFY(ReaderOperation::idle());
        field->clear();
        dropText(field, QStringLiteral("Novák"));
        QCOMPARE(field->text(), QStringLiteral("Novák"));
    }

    // Closing the chip list while the main window probes the reader ("Existuje") closes the list and
    // leaves the probe to its end: it reports the reader it found.
    void closingTheListLeavesTheMainWindowsProbe()
    {
        useSlowReader();
        list()->show();
        {
            InsideAWait close([this] { list()->reject(); });
            ui()->ExistButton->click();
            QVERIFY(close.happened());
        }
        QVERIFY(QTest::qWaitFor([this] { return !list()->isVisible(); }, StopWithinMs));
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->boxes().first().type, platform::MsgDlgType::Information);
        QVERIFY(ReaderOperation::idle());
    }

    // A kept operation is its owner's: another window's keep does not take it over, and only the owner
    // releases it.
    void keptOperationStaysItsOwners()
    {
        const QWidget first;
        const QWidget second;
        {
            const ReaderOperation operation = ReaderOperation::begin();
            QVERIFY(operation);
            QVERIFY(ReaderOperation::keep(&first));
            QVERIFY(!ReaderOperation::keep(&second));
        }
        QVERIFY(ReaderOperation::keptBy(&first));
        QVERIFY(!ReaderOperation::keptBy(&second));
        ReaderOperation::finish(&second);
        QVERIFY(ReaderOperation::keptBy(&first));
        QVERIFY(!ReaderOperation::stepOf(&second));
        ReaderOperation::finish(&first);
        QVERIFY(ReaderOperation::idle());
    }

    // An operation that cannot be kept (another window keeps one, which only the checks' rules let happen)
    // leaves nothing armed: the command its window armed is cancelled at once, and nothing waits for it.
    void keepRefusedLeavesNothingArmed_data()
    {
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<bool>("laterStep");
        QTest::newRow("Záznam") << Flow::ChipPage << false;
        QTest::newRow("Vytvořit čip, its first step") << Flow::SimpleChip << false;
        QTest::newRow("Vytvořit čip, the step after the chip was identified") << Flow::SimpleChip << true;
        QTest::newRow("wizard, Vytvořit záznam") << Flow::Wizard << false;
        QTest::newRow("chip list, Přidávat") << Flow::ChipList << false;
    }
    void keepRefusedLeavesNothingArmed()
    {
        QFETCH(Flow, flow);
        QFETCH(bool, laterStep);
        readeroperation_checks::setEnforced(false);
        const QWidget other;
        const auto otherKeeps = [&other] {
            const ReaderOperation operation = ReaderOperation::begin();
            return ReaderOperation::keep(&other);
        };
        const auto otherFinishes = qScopeGuard([&other] { ReaderOperation::finish(&other); });
        if (!laterStep)
            QVERIFY(otherKeeps());
        switch (flow) {
        case Flow::ChipPage:
            ui()->TypCipuCB->setCurrentIndex(chipcodes::DesfireItem);
            ui()->VytvoritZaznamBtn->click();
            break;
        case Flow::SimpleChip:
            useSimpleChipData();
            ui()->JednoduchyBtn->click();
            break;
        case Flow::Wizard:
            openWizardAtTheEnd();
            wui()->VytvoritZaznamBtn->click();
            break;
        case Flow::ChipList:
            list()->show();
            list()->ui->PridavatBtn->click();
            break;
        }
        if (laterStep) {
            // The chip is identified in a tick that no longer belongs to the window's kept operation, and
            // taken away before the next step could run on it.
            QCOMPARE(form()->PrikazKod, int(protocol::ChipIdentify));
            ReaderOperation::finish(form());
            QVERIFY(otherKeeps());
            f->sim->removeChipOn([](const Frame &frame) {
                return isChipCommand(frame) && frame[6] == protocol::ChipChangeCardKeySimple;
            });
            f->sim->putChip(SimChip::desfire(DesfireId));
            QVERIFY(QTest::qWaitFor([this] { return chipCommands(*f->sim).size() >= 2; }, 5000));
        }
        QVERIFY(QTest::qWaitFor([flow] { return ended(flow); }, 5000));
        QVERIFY(!ProgressForm->isVisible());
        f->sim->waitUntilQuiet(std::chrono::milliseconds(3000));
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
        QTest::qWait(2 * timings::ChipPollMs);
        QVERIFY(ended(flow));
        QVERIFY(ReaderOperation::keptBy(&other));
    }

    // A window closed while a close asked inside a wait still waits for its handler to unwind: it closes
    // after that one, and cancels the command it keeps within an operation, as any close does.
    void closeWhileAnotherCloseWaits_data()
    {
        QTest::addColumn<Flow>("flow");
        QTest::newRow("main window") << Flow::ChipPage;
        QTest::newRow("wizard") << Flow::Wizard;
    }
    void closeWhileAnotherCloseWaits()
    {
        QFETCH(Flow, flow);
        QWidget *window = flow == Flow::Wizard ? static_cast<QWidget *>(wizard()) : form();
        if (flow == Flow::Wizard) {
            openWizardAtTheEnd();
            wui()->VytvoritZaznamBtn->click();
            QVERIFY(QTest::qWaitFor([] { return wizard()->PrikazKod == 202; }, 5000));
        } else {
            ui()->TypCipuCB->setCurrentIndex(chipcodes::DesfireItem);
            ui()->VytvoritZaznamBtn->click();
            QVERIFY(QTest::qWaitFor([this] { return form()->PrikazKod == 202; }, 5000));
        }
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(202));
        // A tick of the command closed something inside its wait: that close runs once the tick is over.
        const auto firstClosed = std::make_shared<bool>(false);
        {
            const ReaderOperation tick = ReaderOperation::stepOf(window);
            QVERIFY(tick);
            ReaderOperation::requestClose([firstClosed] { *firstClosed = true; });
        }
        QSignalSpy closed(form(), &TKardimoPN512Form::Closed);
        window->close();
        QVERIFY(window->isVisible());
        QVERIFY(QTest::qWaitFor([window] { return !window->isVisible(); }, StopWithinMs));
        QVERIFY(*firstClosed);
        QCOMPARE(closed.size(), flow == Flow::ChipPage ? 1 : 0);
        f->sim->waitUntilQuiet(std::chrono::milliseconds(3000));
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
        QCOMPARE(boxTexts(), QStringList());
        QVERIFY(ReaderOperation::idle());
    }

    // The line hangs up right after the reader took the arm frame of a command that changes the chip, before
    // its acknowledgement: the chip may have carried the command out, and every flow says so, with the cancel
    // the reader could not confirm.
    void hangUpRightAfterTheArm_data()
    {
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("mifare");
        QTest::addColumn<int>("level");
        for (int level : {1, 2}) {
            const QByteArray at = ", level " + QByteArray::number(level);
            QTest::newRow("Záznam" + at) << Flow::ChipPage << int(protocol::ChipCreateRecord) << false << level;
            QTest::newRow("Vytvořit čip, card key" + at)
                << Flow::SimpleChip << int(protocol::ChipChangeCardKeySimple) << false << level;
            QTest::newRow("Vytvořit čip, DESFire record" + at)
                << Flow::SimpleChip << int(protocol::ChipCreateRecord) << false << level;
            QTest::newRow("Vytvořit čip, MIFARE record" + at)
                << Flow::SimpleChip << int(protocol::ChipCreateRecord) << true << level;
            QTest::newRow("wizard, record" + at) << Flow::Wizard << int(protocol::ChipCreateRecord) << false << level;
            QTest::newRow("wizard, card key" + at)
                << Flow::Wizard << int(protocol::ChipChangeCardKey) << false << level;
        }
    }
    void hangUpRightAfterTheArm()
    {
        QFETCH(Flow, flow);
        QFETCH(int, code);
        QFETCH(bool, mifare);
        QFETCH(int, level);
        useLevel(level);
        ReaderSim *sim = f->sim;
        // The responder runs on the reader's thread, which cannot hang up its own line from inside it.
        std::thread hangingUp;
        std::atomic<bool> armed{false};
        f->sim->setResponder([sim, code, &hangingUp, &armed](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (!isChipCommand(frame) || frame[6] != code || armed)
                return std::nullopt;
            hangingUp = std::thread([sim] { sim->hangUp(); });
            armed = true;
            return std::vector<Frame>{};
        });
        QString checkButton = chipoutcome::readChipButton();
        switch (flow) {
        case Flow::ChipPage:
            ui()->TypCipuCB->setCurrentIndex(chipcodes::DesfireItem);
            ui()->VytvoritZaznamBtn->click();
            break;
        case Flow::SimpleChip:
            useSimpleChipData();
            ui()->TypCipuCB->setCurrentIndex(mifare ? chipcodes::MifareItem : chipcodes::DesfireItem);
            f->sim->putChip(mifare ? SimChip::mifare({0xDE, 0xAD, 0xBE, 0xEF}) : SimChip::desfire(DesfireId));
            checkButton = chipoutcome::verifyChipButton();
            ui()->JednoduchyBtn->click();
            break;
        case Flow::Wizard:
            openWizardAtTheEnd();
            (code == protocol::ChipChangeCardKey ? wui()->ZmenitKlicKartyBtn : wui()->VytvoritZaznamBtn)->click();
            break;
        case Flow::ChipList:
            break;
        }
        const bool hungUp = QTest::qWaitFor([&] { return armed && LINELOST() && ended(flow); }, 8000);
        if (armed)
            hangingUp.join();
        QVERIFY(hungUp);
        QVERIFY(!ProgressForm->isVisible());
        QVERIFY(!f->boxes().isEmpty());
        const QString said = f->boxes().last().text;
        QVERIFY2(said.contains(chipoutcome::mayHaveBeenCarriedOut(checkButton)), qPrintable(said));
        QVERIFY2(said.contains(chipoutcome::cancelNotConfirmed()), qPrintable(said));
        QVERIFY(ReaderOperation::idle());
    }
};

QTEST_MAIN(TestOneOperation)
#include "tst_oneoperation.moc"
