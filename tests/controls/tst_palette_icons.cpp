#include "controls/Gauges.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QtTest>

// A program that links the controls has the palette icons of HexControls, Meters, Switches and Gauges
// from its start, and not those of Edits, which only the designer plugin registers.
class TestPaletteIcons : public QObject
{
    Q_OBJECT

private slots:
    // The program uses the controls, so the library comes with it.
    void initTestCase() { QVERIFY(TGauge::staticMetaObject.className()); }

    void registeredAtStart_data()
    {
        QTest::addColumn<QString>("className");
        for (const char *name : {"THexEdit", "THexLine", "TAnalogMeter", "TImageSwitch", "TLeverSwitch",
                                 "TPushPullSwitch", "TGauge", "TGauge3D", "TLED", "TLEDLabel"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void registeredAtStart()
    {
        QFETCH(QString, className);
        const QString path = QStringLiteral(":/ostrik/icons/%1.png").arg(className);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("png"));
        QCOMPARE(reader.size(), QSize(24, 24));
        QVERIFY(!reader.read().isNull());
    }

    void editsIconsAbsent_data()
    {
        QTest::addColumn<QString>("className");
        for (const char *name : {"TRangeEdit", "TFloatRangeEdit", "TRangeInput", "TFloatRangeInput"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void editsIconsAbsent()
    {
        QFETCH(QString, className);
        QVERIFY(!QFile::exists(QStringLiteral(":/ostrik/icons/%1.png").arg(className)));
    }

    void onlyTheTen()
    {
        QDir icons(QStringLiteral(":/ostrik/icons"));
        QCOMPARE(icons.entryList().size(), 10);
    }
};

QTEST_MAIN(TestPaletteIcons)
#include "tst_palette_icons.moc"
