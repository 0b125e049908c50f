// The line hangs up at any frame of a chip flow: the chip page's "Záznam", "Vytvořit čip" on a DESFire and
// on a MIFARE chip, the card wizard's record and card key. For every frame the reader receives in the
// flow, one run hangs up on it before the reader carries it out and one after (a chip command then runs
// on the chip, its answer never leaves). Whatever the frame, the window is usable again within the
// promise of Stop, no success is shown that the chip does not hold, a chip that was changed is never left
// unsaid, a command that changes the chip and went out without its answer is told as one the chip may
// have carried out, and a command the reader may still hold armed is told as such.

#include "WizardTestSupport.h"
#include "app/chips/ChipOutcome.h"

#include <QLabel>

#include <atomic>
#include <chrono>
#include <random>

namespace {

const Bytes DesfireId = {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
const Bytes MifareId = {0xDE, 0xAD, 0xBE, 0xEF};
const QString ComparisonKeyHex = QStringLiteral("00112233445566778899AABBCCDDEEFF");
const QString RecordCreated = QStringLiteral("Záznam vytvořen");

enum class Flow { ChipPageRecord, ChipPageRecordNoChip, SimpleDesfire, SimpleMifare, WizardRecord, WizardCardKey };

// No flow here takes this many frames; a run that reaches it has not ended.
constexpr size_t MostFrames = 80;

using Clock = std::chrono::steady_clock;

} // namespace

Q_DECLARE_METATYPE(Flow)
Q_DECLARE_METATYPE(ReaderSim::HangUpMoment)

class TestHangUpAnyFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;
    Ui::TKardimoPN512Form *ui() const { return f->ui(); }

    QString boxesSaid() const { return f->windows->boxTexts().join(QStringLiteral(" | ")); }

    static bool onWizard(Flow flow) { return flow == Flow::WizardRecord || flow == Flow::WizardCardKey; }
    static QString checkButton(Flow flow)
    {
        return flow == Flow::SimpleDesfire || flow == Flow::SimpleMifare ? chipoutcome::verifyChipButton()
                                                                         : chipoutcome::readChipButton();
    }

    static bool ended(Flow flow)
    {
        if (ProgressForm->isVisible())
            return false;
        if (onWizard(flow))
            return wizard()->PrikazKod == 0 && wizard()->isEnabled();
        TKardimoPN512Form *form = KardimoPN512Form;
        return form->PrikazKod == 0 && form->isEnabled() && !form->Timer2->isActive();
    }

    // The flow's data and its chip on the reader.
    void prepare(Flow flow, int level)
    {
        if (level == 2) {
            f->useLevel2(7);
            // Every run sends the same frames: the login challenges and the salts come the same each time.
            f->sim->setRandomSeed(7);
            platform::setRandomBytesSource([salts = std::make_shared<std::mt19937>(7)](uint8_t *data, size_t count) {
                for (size_t i = 0; i < count; ++i)
                    data[i] = uint8_t((*salts)());
            });
        }
        switch (flow) {
        case Flow::ChipPageRecord:
        case Flow::ChipPageRecordNoChip:
            ui()->TypCipuCB->setCurrentIndex(chipcodes::DesfireItem);
            if (flow == Flow::ChipPageRecord)
                f->sim->putChip(SimChip::desfire(DesfireId));
            break;
        case Flow::SimpleDesfire:
        case Flow::SimpleMifare: {
            const bool mifare = flow == Flow::SimpleMifare;
            ui()->CardKeyType->setItemIndex(1);
            ui()->CardKeyMemo->setPlainText(ComparisonKeyHex);
            ui()->PevnaCastType->setItemIndex(0);
            ui()->PevnaCastMemo->setPlainText(QStringLiteral("FIRMA"));
            ui()->TypCipuCB->setCurrentIndex(mifare ? chipcodes::MifareItem : chipcodes::DesfireItem);
            f->sim->putChip(mifare ? SimChip::mifare(MifareId) : SimChip::desfire(DesfireId));
            break;
        }
        case Flow::WizardRecord:
        case Flow::WizardCardKey:
            openWizard(true);
            QVERIFY(walkToTheEnd());
            f->sim->putChip(SimChip::desfire(DesfireId));
            break;
        }
    }
    void press(Flow flow)
    {
        switch (flow) {
        case Flow::ChipPageRecord:
        case Flow::ChipPageRecordNoChip:
            ui()->VytvoritZaznamBtn->click();
            break;
        case Flow::SimpleDesfire:
        case Flow::SimpleMifare:
            ui()->JednoduchyBtn->click();
            break;
        case Flow::WizardRecord:
        case Flow::WizardCardKey:
            (flow == Flow::WizardRecord ? wui()->VytvoritZaznamBtn : wui()->ZmenitKlicKartyBtn)->click();
            break;
        }
    }

    // The success the window shows, if any.
    bool successShown(Flow flow) const
    {
        switch (flow) {
        case Flow::ChipPageRecord:
        case Flow::ChipPageRecordNoChip:
            return f->windows->boxTexts().contains(RecordCreated);
        case Flow::SimpleDesfire:
        case Flow::SimpleMifare:
            return ui()->ZaznamVytvorenLabel->isVisibleTo(ui()->JednoduchyCipSheet);
        case Flow::WizardRecord:
            return !wui()->ZaznamVytvorenLabel->isHidden();
        case Flow::WizardCardKey:
            return !wui()->KlicZmenenLabel->isHidden();
        }
        return false;
    }

private slots:
    void cleanup()
    {
        if (f && wizard())
            wizard()->hide();
        f.reset();
    }

    void hangUpAtEveryFrame_data()
    {
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<int>("level");
        QTest::addColumn<ReaderSim::HangUpMoment>("moment");
        const std::pair<Flow, const char *> flows[] = {
            {Flow::ChipPageRecord, "Záznam"},
            {Flow::ChipPageRecordNoChip, "Záznam without a chip"},
            {Flow::SimpleDesfire, "Vytvořit čip, DESFire"},
            {Flow::SimpleMifare, "Vytvořit čip, MIFARE"},
            {Flow::WizardRecord, "wizard, record"},
            {Flow::WizardCardKey, "wizard, card key"},
        };
        for (const auto &[flow, name] : flows) {
            for (int level : {1, 2}) {
                QTest::addRow("%s, level %d, before carrying it out", name, level)
                    << flow << level << ReaderSim::HangUpMoment::BeforeCarryingOut;
                QTest::addRow("%s, level %d, after carrying it out", name, level)
                    << flow << level << ReaderSim::HangUpMoment::AfterCarryingOut;
            }
        }
    }
    void hangUpAtEveryFrame()
    {
        QFETCH(Flow, flow);
        QFETCH(int, level);
        QFETCH(ReaderSim::HangUpMoment, moment);
        size_t frames = 0;
        for (size_t at = 1; at <= MostFrames; ++at) {
            f = std::make_unique<ChipWindowFixture>();
            QVERIFY(f->started);
            auto hungUpAt = std::make_shared<std::atomic<Clock::rep>>(0);
            auto seen = std::make_shared<size_t>(0);
            f->sim->hangUpOn(
                [at, seen, hungUpAt](const Frame &) {
                    if (++*seen != at)
                        return false;
                    *hungUpAt = Clock::now().time_since_epoch().count();
                    return true;
                },
                moment);
            prepare(flow, level);
            if (QTest::currentTestFailed())
                return;
            const std::optional<SimChip> before = f->sim->chip();
            press(flow);
            // The flow ends on the hang-up, or by itself when frame at is past its end: then as it ends on a
            // sound line, with its success (or, without a chip, the time window's word).
            const auto endedByItself = [this, flow] {
                return ended(flow) && (successShown(flow) || !f->boxes().isEmpty());
            };
            QVERIFY2(QTest::qWaitFor([&] { return *hungUpAt != 0 || endedByItself(); }, 20000),
                     qPrintable(QStringLiteral("frame %1: %2").arg(at).arg(boxesSaid())));
            if (*hungUpAt == 0) {
                // A frame may still follow what the window showed.
                QTest::qWait(500);
                if (*hungUpAt == 0) {
                    QVERIFY2(successShown(flow) || flow == Flow::ChipPageRecordNoChip, qPrintable(boxesSaid()));
                    break;
                }
            }
            frames = at;
            QVERIFY2(QTest::qWaitFor([flow] { return ended(flow); }, 20000),
                     qPrintable(QStringLiteral("frame %1: not ended; %2").arg(at).arg(boxesSaid())));
            const auto usableAfter = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         Clock::now() - Clock::time_point(Clock::duration(hungUpAt->load())))
                                         .count();
            // What the reader did with the frame it took last, and what the chip now holds.
            const std::vector<Frame> received = f->sim->receivedFrames();
            QVERIFY(!received.empty());
            const Frame last = received.back();
            const bool changingArm = isChipCommand(last) && chipoutcome::changesTheChip(last[6]);
            const std::optional<SimChip> after = f->sim->chip();
            const bool chipChanged = before != after;
            const bool stillArmed = f->sim->pendingChipCommand() != 0;
            const QString said = boxesSaid();
            const bool mayHave = said.contains(chipoutcome::mayHaveBeenCarriedOut(checkButton(flow)));
            const QString where = QStringLiteral("frame %1 (%2): %3")
                                      .arg(at)
                                      .arg(QString::fromLatin1(ReaderSim::lineText(last).c_str()), said);
            qInfo("%s; usable %lld ms after the hang-up", qPrintable(where), qint64(usableAfter));

            QVERIFY2(usableAfter < StopWithinMs, qPrintable(where));
            QVERIFY2(LINELOST(), qPrintable(where));
            QCOMPARE(ui()->InfoLabel->text(), QStringLiteral("Hardware: nepřipojen"));
            QVERIFY(ReaderOperation::idle());
            // No success that the chip does not hold: a success shown is one the chip confirmed before the
            // line went.
            if (successShown(flow))
                QVERIFY2(chipChanged, qPrintable(where));
            // A changed chip is never left unsaid.
            if (chipChanged) {
                QVERIFY2(successShown(flow) || mayHave || said.contains(chipoutcome::cardKeyChanged()),
                         qPrintable(where));
            }
            // A command that changes the chip went out and its answer never came: the chip may have done it.
            if (changingArm)
                QVERIFY2(mayHave, qPrintable(where));
            // A command the reader still holds armed is told: the cancel could not be confirmed.
            if (stillArmed)
                QVERIFY2(said.contains(chipoutcome::cancelNotConfirmed()), qPrintable(where));
            cleanup();
        }
        QVERIFY2(frames >= 3, "the flow sent too few frames to be tried");
        QVERIFY2(frames < MostFrames, "the flow did not end");
        qInfo("hung up at each of %d frames", int(frames));
    }
};

QTEST_MAIN(TestHangUpAnyFrame)
#include "tst_hangup_anyframe.moc"
