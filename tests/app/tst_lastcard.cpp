// The last chip's report: the button "Poslední ID čipu" and the chip list's ZISKEJIDCIPU.

#include "ChipTestSupport.h"
#include "app/chiplist/SeznamCipuUnit.h"

#include "link/crypt.h"

#include <QElapsedTimer>
#include <QPushButton>

namespace {

using platform::MsgDlgType;
using Report = ReaderSim::LastCardReport;

// Set in init as the simulator's fixed challenge, so the login key the program ends up with is
// known here and encipheredReport can encipher with it.
const std::array<uint8_t, 8> LoginKey = {0x31, 0x42, 0x53, 0x64, 0x75, 0x86, 0x97, 0xA8};
// Sent in clear behind the enciphered block; the 0x97 and 0x98 rows expect the program to recover
// the type and ID using it.
const std::array<uint8_t, 8> Salt = {9, 8, 7, 6, 5, 4, 3, 2};

// Every request for the report (short command 14) is acknowledged and answered with these frames.
void answerReportsWith(ReaderSim &sim, std::vector<Frame> frames)
{
    // Only 8-byte type-3 frames with 14 in byte 4 are matched. Other frames get nullopt, which
    // these tests use to leave them to the simulator's own answers.
    sim.setResponder([frames](const Frame &frame) -> std::optional<std::vector<Frame>> {
        if (frame.size() != 8 || frame[0] != 3 || frame[4] != 14)
            return std::nullopt;
        // The frames are copied into every answer, so a repeated request gets the same
        // acknowledgement and report again.
        std::vector<Frame> all{acknowledgement(frame)};
        all.insert(all.end(), frames.begin(), frames.end());
        return all;
    });
}

// The payload is a zero byte, n, code, then from7. For example, report(0x88, 5, {04, A1, B2, C3})
// gives payload {0, 5, 0x88, 04, A1, B2, C3} in a type-4 frame.
Frame report(uint8_t code, uint8_t n, const Bytes &from7)
{
    Bytes payload(3 + from7.size(), 0);
    payload[1] = n;
    payload[2] = code;
    std::copy(from7.begin(), from7.end(), payload.begin() + 3);
    return ReaderSim::makeFrame(4, payload);
}

// An enciphered report: type and ID in 16 bytes, enciphered (first with the login key when doubly), then
// with the salt; the salt behind them in clear.
Frame encipheredReport(uint8_t code, const Bytes &typeAndId, bool loginKeyFirst)
{
    // The block is zero-filled, so bytes after typeAndId stay zero before enciphering.
    std::array<uint8_t, 16> block{};
    std::copy(typeAndId.begin(), typeAndId.end(), block.begin());
    std::array<uint8_t, 8> key = LoginKey;
    std::array<uint8_t, 8> salt = Salt;
    if (loginKeyFirst)
        ENCRYPTHKX(key.data(), block.data(), 8, 16, 48);
    // The salt step runs in every case; the login key step runs first only when loginKeyFirst is
    // set.
    ENCRYPTHKX(salt.data(), block.data(), 8, 16, 48);
    // from7 is two zero bytes, the 16 enciphered bytes and the 8 clear salt bytes: 26 bytes in
    // all, reported with n = 27.
    Bytes from7 = {0, 0};
    from7.insert(from7.end(), block.begin(), block.end());
    from7.insert(from7.end(), salt.begin(), salt.end());
    return report(code, 27, from7);
}

} // namespace

Q_DECLARE_METATYPE(Frame)

class TestLastCard : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;
    TKardimoPN512Form *form() const { return KardimoPN512Form; }

    void clickButton() { form()->findChild<QPushButton *>("PosledniIDBtn")->click(); }
    // Returns an empty string when no box was raised, so comparisons fail cleanly instead of
    // reading past the list.
    QString lastBoxText() const { return f->boxes().isEmpty() ? QString() : f->boxes().last().text; }

    // Both routines against the same reader: the button's box, then ZISKEJIDCIPU's result.
    void expectReport(int type, const QString &typeName, const QString &id)
    {
        clickButton();
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->boxes()[0].type, MsgDlgType::Information);
        QCOMPARE(f->boxes()[0].caption, QStringLiteral("Poslední přiložený čip"));
        QCOMPARE(f->boxes()[0].text, QStringLiteral("Typ=") + typeName + QStringLiteral("\r\nID=") + id);
        QCOMPARE(f->boxes()[0].buttons, platform::MsgDlgButtons(platform::mbOK));

        // Sentinel values show whether ZISKEJIDCIPU writes its outputs.
        int32_t gotType = -7;
        QString gotId = QStringLiteral("old");
        // The chip list's request must succeed with the same type and ID the box showed. A box
        // count still at 1 means it raised no box of its own.
        QVERIFY(asHandler([&] { return SeznamCipuForm->ZISKEJIDCIPU(gotType, gotId); }));
        QCOMPARE(gotType, type);
        QCOMPARE(gotId, id);
        QCOMPARE(f->boxes().size(), 1);
    }

    // A failure shows one Error box with Abort. ZISKEJIDCIPU then returns false, leaves the type
    // untouched and empties the ID.
    void expectFailure(const QString &text)
    {
        clickButton();
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(lastBoxText(), text);
        QCOMPARE(f->boxes()[0].type, MsgDlgType::Error);
        QCOMPARE(f->boxes()[0].buttons, platform::MsgDlgButtons(platform::mbAbort));

        int32_t type = -7;
        QString id = QStringLiteral("old");
        QVERIFY(!asHandler([&] { return SeznamCipuForm->ZISKEJIDCIPU(type, id); }));
        QCOMPARE(type, -7);
        QVERIFY(id.isEmpty());
        QCOMPARE(f->boxes().size(), 1);
    }

private slots:
    void init()
    {
        // A fresh fixture and simulator for every test; cleanup destroys them so no state carries
        // over.
        f = std::make_unique<ChipWindowFixture>();
        QVERIFY(f->started);
        f->sim->setFixedChallenge(LoginKey);
    }
    void cleanup() { f.reset(); }

    void everyFormFromTheReader_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typeName");
        QTest::newRow("card report") << int(Report::Card) << 255 << "? (FF)";
        QTest::newRow("confirmation") << int(Report::Confirmation) << 6 << "DesFire";
        QTest::newRow("enciphered") << int(Report::Enciphered) << 6 << "DesFire";
        QTest::newRow("doubly enciphered") << int(Report::DoublyEnciphered) << 6 << "DesFire";
    }
    void everyFormFromTheReader()
    {
        QFETCH(int, form);
        QFETCH(int, type);
        QFETCH(QString, typeName);
        // The chip is put on and then taken away, so the report must describe the last chip
        // although none is present.
        f->sim->putChip(SimChip::desfire({0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));
        f->sim->removeChip();
        f->sim->setLastCardReport(Report(form));
        // Every report form gives the same ID; the card report gives type 255 shown as "? (FF)",
        // while the other forms give DesFire.
        expectReport(type, typeName, QStringLiteral("04A1B2C3D4E5F6"));
        // Level 1 after the click shows the button logged in before asking for the report.
        QCOMPARE(this->form()->UrovenPristupu, 1);
        QVERIFY(!ProgressForm->isVisible());
        QVERIFY(this->form()->isEnabled());
    }

    void reportBytes_data()
    {
        QTest::addColumn<Frame>("frame");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("id");
        // Row 0x88 takes the ID from the bytes after n and code and reports type 255.
        QTest::newRow("0x88, n = 5") << report(0x88, 5, {0x04, 0xA1, 0xB2, 0xC3}) << 255 << "? (FF)"
                                     << "04A1B2C3";
        // With 0x99, n decides what is read: n = 2 gives type 0 and no ID although from7 holds a
        // 1, while n = 7 gives type 1 and four ID bytes.
        QTest::newRow("0x99, n = 2") << report(0x99, 2, {0, 1}) << 0 << "? (00)"
                                     << "";
        QTest::newRow("0x99, n = 7") << report(0x99, 7, {0, 1, 0x12, 0x34, 0x56, 0x78}) << 1 << "MiFare 1k"
                                     << "12345678";
        QTest::newRow("0x97, MiFare 1k") << encipheredReport(0x97, {1, 0xDE, 0xAD, 0xBE, 0xEF, 0x55}, false) << 1
                                         << "MiFare 1k"
                                         << "DEADBEEF";
        // Only three of the four ID bytes appear for Wiegand26, so the ID length shown depends on
        // the type.
        QTest::newRow("0x97, Wiegand26") << encipheredReport(0x97, {34, 1, 2, 3, 4}, false) << 34 << "Wiegand26"
                                         << "010203";
        // The 0x98 row enciphers with the login key and then the salt, and expects the same plain
        // result.
        QTest::newRow("0x98, salt then login key")
            << encipheredReport(0x98, {4, 0x11, 0x22, 0x33, 0x44}, true) << 4 << "MiFare 4k"
            << "11223344";
    }
    void reportBytes()
    {
        QFETCH(Frame, frame);
        QFETCH(int, type);
        QFETCH(QString, typeName);
        QFETCH(QString, id);
        answerReportsWith(*f->sim, {frame});
        expectReport(type, typeName, id);
    }

    void otherFramesArePassedOver()
    {
        // A 0x96 frame, a type-3 frame that is no key expiry, then the report.
        answerReportsWith(*f->sim,
                          {report(0x96, 3, {1, 2}), ReaderSim::makeFrame(3, {0, 8, 4}), report(0x88, 3, {0xAB, 0xCD})});
        expectReport(255, QStringLiteral("? (FF)"), QStringLiteral("ABCD"));
    }

    void keyExpired()
    {
        f->sim->putChip(SimChip::desfire({1, 2, 3, 4, 5, 6, 7}));
        // The simulator reports key expiry, which must become the named error in the box and false
        // from ZISKEJIDCIPU.
        f->sim->setLastCardReport(Report::KeyExpired);
        expectFailure(QStringLiteral("Vypršela platnost klíče"));
    }

    void onlyAnIgnoredFrameIsNoAnswer()
    {
        answerReportsWith(*f->sim, {report(0x96, 3, {1, 2})});
        QElapsedTimer clock;
        clock.start();
        // A reply made only of an ignored frame counts as no answer at all.
        expectFailure(QStringLiteral("Nepřišla odpověď čipu"));
        // Two requests of about half a second each.
        QVERIFY(clock.elapsed() >= 2 * 500);
        QVERIFY(clock.elapsed() < 2 * 1500);
    }

    void requestNotAcknowledged()
    {
        // An empty vector means command 14 is neither acknowledged nor answered, while other
        // frames still get the simulator's answers.
        f->sim->setResponder([](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (frame.size() == 8 && frame[0] == 3 && frame[4] == 14)
                return std::vector<Frame>{};
            return std::nullopt;
        });
        expectFailure(QStringLiteral("Nepotvrzen příkaz pro zjištění čipu"));
    }

    void noPortOrNoLogin()
    {
        // Once a password is set, logging in without it is refused at level 0, and command 14 is
        // never sent.
        f->sim->setPassword("tajne");
        clickButton();
        QCOMPARE(lastBoxText(), QStringLiteral("Přístup zamítnut"));
        QCOMPARE(form()->UrovenPristupu, 0);
        QCOMPARE(countShortCommand(*f->sim, 14), size_t(0));

        // With the port closed, the boxes are cleared so the count below covers only the second
        // click.
        CLOSEFTDI();
        f->boxes().clear();
        clickButton();
        int32_t type = 3;
        QString id = QStringLiteral("old");
        QVERIFY(!asHandler([&] { return SeznamCipuForm->ZISKEJIDCIPU(type, id); }));
        QCOMPARE(type, 3);
        QVERIFY(id.isEmpty());
        // The button says that no reader is connected; the list's request gives False without a word.
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->boxes()[0].text, NoReaderText);
    }
};

QTEST_MAIN(TestLastCard)
#include "tst_lastcard.moc"
