// The reader's text fields through a configuration file: whatever bytes the reader's password and
// description hold, "Přečíst", "Uložit", then "Otevřít" in a new set of windows and "Zapsat" give the
// reader the image that "Zapsat" right after the reading gives it.
#include "AppFixture.h"
#include "ReaderOnPort.h"
#include "app/windows/KardimoPN512Unit.h"
#include "tests/platform/TestFiles.h"
#include "ui_KardimoPN512Unit.h"

#include "link/crypt.h"
#include "link/hardware.h"
#include "platform/FileDialogs.h"
#include "sim/ReaderSim.h"
#include "sim/SimPort.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

constexpr int PasswordOffset = 392;
constexpr int PasswordSize = 16;
constexpr int DescriptionOffset = 408;
constexpr int DescriptionSize = 32;

QByteArray bytesFrom(int first, int last)
{
    QByteArray bytes;
    for (int b = first; b <= last; ++b)
        bytes += char(b);
    return bytes;
}

} // namespace

class TestFilesReader : public QObject
{
    Q_OBJECT

    std::optional<ReaderOnPort> reader;
    ReaderSim *sim = nullptr;
    QTemporaryDir dir;
    QString chosen;

    Ui::TKardimoPN512Form &ui() const { return *KardimoPN512Form->ui; }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        platform::setFileDialogHandler(
            [this](const platform::FileDialog &) -> std::optional<QString> { return chosen; });
    }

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

    void textFieldsSurviveTheFile_data()
    {
        QTest::addColumn<QByteArray>("description"); // the image's bytes, cut at the field's size
        QTest::addColumn<QByteArray>("password");
        const QByteArray password("tajne");
        QTest::newRow("line feed that looks like a key") << QByteArray("a\nZmenaLEDEdit=9") << password;
        QTest::newRow("carriage return") << QByteArray("a\rb") << password;
        QTest::newRow("CR LF") << QByteArray("a\r\nb") << password;
        QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << password;
        QTest::newRow("equals sign and bracket") << QByteArray("[Cizí]=x") << password;
        QTest::newRow("looks like the escaped form") << QByteArray("\\~\"a\\x41\"") << password;
        QTest::newRow("blank before a line end") << QByteArray("a \n b") << password;
        QTest::newRow("not UTF-8") << QByteArray("\x44\xED\x6C\x6E\x61\x20\x9A\xE8") << password;
        QTest::newRow("U+FEFF at the start") << QByteArray("\xEF\xBB\xBF"
                                                           "Vchod")
                                             << password;
        QTest::newRow("character cut at the field's end") << QString(17, QChar(u'č')).toUtf8() << password;
        for (int first = 0x01; first <= 0xFF; first += DescriptionSize)
            QTest::addRow("bytes 0x%02X..0x%02X", first, std::min(first + DescriptionSize - 1, 0xFF))
                << bytesFrom(first, std::min(first + DescriptionSize - 1, 0xFF)) << password;
        QTest::newRow("password not UTF-8") << QByteArray("Vchod") << QByteArray("\xE8\x9A\xED\x01=");
        QTest::newRow("password with a line feed") << QByteArray("Vchod") << QByteArray("ab\ncd");
    }

    void textFieldsSurviveTheFile()
    {
        QFETCH(QByteArray, description);
        QFETCH(QByteArray, password);
        // An image whose bytes that no control shows are zero: a write without a reading gives the same.
        ReaderSim::Flash image = ReaderSim::factoryFlash();
        image[389] = 0;
        std::fill(image.begin() + 461, image.end(), uint8_t(0));
        std::copy_n(description.constData(), std::min<qsizetype>(description.size(), DescriptionSize),
                    image.begin() + DescriptionOffset);
        std::copy_n(password.constData(), std::min<qsizetype>(password.size(), PasswordSize),
                    image.begin() + PasswordOffset);
        sim->setFlash(image);
        const QString file = dir.filePath(
            QStringLiteral("%1.Kardimo").arg(QTest::currentDataTag()).replace(QLatin1Char('/'), QLatin1Char('_')));

        ReaderSim::Flash written;
        {
            AppFixture app;
            // The password as the reader holds it (what a field that showed it stands for).
            KardimoPN512Form->showBytes(ui().HesloEdit, KardimoPN512Form->ShownHeslo, password);
            ui().ReadButton->click();
            QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
            chosen = file;
            ui().SaveButton->click();
            QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
            // What the same run writes back.
            ui().WriteButton->click();
            QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
            written = sim->flash();
        }
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(written.data()) + DescriptionOffset, DescriptionSize),
                 QByteArray(reinterpret_cast<const char *>(image.data()) + DescriptionOffset,
                            std::find(image.begin() + DescriptionOffset,
                                      image.begin() + DescriptionOffset + DescriptionSize, 0) -
                                (image.begin() + DescriptionOffset))
                     .leftJustified(DescriptionSize, '\0'));

        sim->setFlash(image);
        // The windows closed the port with them.
        if (!FTASSIGNED())
            QVERIFY(openSimulatorPort(*sim) >= 0);
        {
            AppFixture app;
            chosen = file;
            ui().OpenButton->click();
            QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
            ui().WriteButton->click();
            QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        }
        const ReaderSim::Flash reopened = sim->flash();
        for (size_t i = 0; i < image.size(); ++i)
            QVERIFY2(reopened[i] == written[i],
                     qPrintable(QStringLiteral("byte %1: %2, not %3").arg(i).arg(reopened[i]).arg(written[i])));
        // The file holds every value on one line of its own.
        const QList<QByteArray> lines = readFile(file).split('\n');
        QVERIFY(std::none_of(lines.begin(), lines.end(),
                             [](const QByteArray &line) { return line.startsWith("ZmenaLEDEdit=9"); }));
    }

    // A password written to the reader and saved into a file logs in on another day: the file is opened in
    // a new set of windows and "Přečíst" is let in with the password as it was typed.
    void passwordThroughTheFileLogsIn_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("blanks at both ends") << " tajne ";
        QTest::newRow("blank at the end") << "tajne ";
        QTest::newRow("double quotation marks around") << "\"tajne\"";
        QTest::newRow("single quotation marks around") << "'tajne'";
        QTest::newRow("blanks only") << "   ";
    }

    void passwordThroughTheFileLogsIn()
    {
        QFETCH(QString, password);
        const QString file = dir.filePath(QStringLiteral("heslo.Kardimo"));
        {
            AppFixture app;
            ui().ReadButton->click();
            QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
            ui().HesloEdit->setText(password);
            ui().WriteButton->click();
            QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
            chosen = file;
            ui().SaveButton->click();
            QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        }
        // The reader holds the password byte for byte.
        const ReaderSim::Flash held = sim->flash();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(held.data()) + PasswordOffset, PasswordSize),
                 password.toUtf8().leftJustified(PasswordSize, '\0'));

        if (!FTASSIGNED())
            QVERIFY(openSimulatorPort(*sim) >= 0);
        AppFixture app;
        chosen = file;
        ui().OpenButton->click();
        QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        ui().ReadButton->click();
        QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        QCOMPARE(ui().HesloEdit->text(), password);
    }
};

QTEST_MAIN(TestFilesReader)
#include "tst_files_reader.moc"
