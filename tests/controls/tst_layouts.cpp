#include "controls/DesignMode.h"
#include "controls/Edits.h"
#include "controls/Gauges.h"
#include "controls/HexEdit.h"
#include "controls/HexLine.h"
#include "controls/Meters.h"
#include "controls/Switches.h"

#include <QVBoxLayout>
#include <QtTest>
#include <functional>

namespace {

using Factory = std::function<QWidget *(QWidget *parent)>;

template <typename Control> Factory make()
{
    return [](QWidget *parent) { return new Control(parent); };
}

} // namespace

Q_DECLARE_METATYPE(Factory)

// The controls in Qt's layouts: each one asks for the size a new control of its class has.
class TestLayouts : public QObject
{
    Q_OBJECT

private slots:
    void createdHeightInAColumn_data()
    {
        QTest::addColumn<Factory>("factory");
        QTest::newRow("TGauge") << make<TGauge>();
        QTest::newRow("TGauge3D") << make<TGauge3D>();
        QTest::newRow("TLED") << make<TLED>();
        QTest::newRow("TLEDLabel") << make<TLEDLabel>();
        QTest::newRow("TAnalogMeter") << make<TAnalogMeter>();
        QTest::newRow("THexEdit") << make<THexEdit>();
        QTest::newRow("THexLine") << make<THexLine>();
        QTest::newRow("TImageSwitch") << make<TImageSwitch>();
        QTest::newRow("TLeverSwitch") << make<TLeverSwitch>();
        QTest::newRow("TPushPullSwitch") << make<TPushPullSwitch>();
        QTest::newRow("TRangeInput") << make<TRangeInput>();
        QTest::newRow("TFloatRangeInput") << make<TFloatRangeInput>();
    }

    // Two of a kind in a column, the window at the layout's own size: each gets the created height (the
    // labelled inputs: the height their pair gives them on a parent), and its hint is the created size.
    void createdHeightInAColumn()
    {
        QFETCH(Factory, factory);
        QWidget plainParent;
        const QWidget *created = factory(&plainParent);

        QWidget window;
        auto *column = new QVBoxLayout(&window);
        QWidget *first = factory(nullptr);
        QWidget *second = factory(nullptr);
        column->addWidget(first);
        column->addWidget(second);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(first->height(), created->height());
        QCOMPARE(second->height(), created->height());
        QCOMPARE(first->sizeHint().height(), created->height());
        if (!qobject_cast<const LabelledRangeInput *>(created))
            QCOMPARE(first->sizeHint(), created->size());
    }

    // A turned switch asks for its turned size.
    void turnedSwitchTurnsItsHint()
    {
        TLeverSwitch lever;
        lever.setOrientation(TAniSwitch::udHorizontal);
        QCOMPARE(lever.sizeHint(), QSize(56, 20));
        TPushPullSwitch knob;
        knob.setOrientation(TAniSwitch::udHorizontal);
        QCOMPARE(knob.sizeHint(), QSize(64, 34));
    }

    // Beside each other, a caption and its edit need both widths; a column never squeezes them.
    void labelledInputBesideItsCaptionKeepsBoth()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *input = new TRangeInput;
        input->SetCaption(QStringLiteral("Hlasitost"));
        input->SetLabelPosition(LabelledRangeInput::lpLeft);
        column->addWidget(input);
        window.resize(40, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int captionWidth = input->EmbeddedLabel()->width();
        QVERIFY(input->width() >= captionWidth + input->LabelSpacing() + input->EditWidth());
        QVERIFY(input->EmbeddedLabel()->geometry().right() < input->EmbeddedEdit()->x());
    }
};

QTEST_MAIN(TestLayouts)
#include "tst_layouts.moc"
