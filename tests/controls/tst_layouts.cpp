#include "controls/DesignMode.h"
#include "controls/Edits.h"
#include "controls/Gauges.h"
#include "controls/HexEdit.h"
#include "controls/HexLine.h"
#include "controls/Meters.h"
#include "controls/Switches.h"

#include <QLabel>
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

namespace {

// Every control of the pack (the range edits when asked for).
void everyControl(bool withRangeEdits = true)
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
    if (withRangeEdits) {
        QTest::newRow("TRangeEdit") << make<TRangeEdit>();
        QTest::newRow("TFloatRangeEdit") << make<TFloatRangeEdit>();
    }
    QTest::newRow("TRangeInput") << make<TRangeInput>();
    QTest::newRow("TFloatRangeInput") << make<TFloatRangeInput>();
}

// The scale factor the test runs under (a second run sets QT_SCALE_FACTOR=2).
qreal expectedScale()
{
    return qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
}

} // namespace

// The controls in Qt's layouts: each one asks for the size a new control of its class has.
class TestLayouts : public QObject
{
    Q_OBJECT

private slots:
    void createdHeightInAColumn_data()
    {
        // (The range edits are Qt's line edits and have their size hints.)
        everyControl(false);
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
        // (The hex editor and line ask for the width of whole columns and bytes.)
        if (!qobject_cast<const LabelledRangeInput *>(created) && !qobject_cast<const THexEdit *>(created) &&
            !qobject_cast<const THexLine *>(created))
            QCOMPARE(first->sizeHint(), created->size());
    }

    // A window far too small for its column: the layout gives each control at least its minimum size
    // hint, and that hint is a size the control can draw in.
    void tooLittleRoom_data() { everyControl(); }

    void tooLittleRoom()
    {
        QFETCH(Factory, factory);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        QWidget *first = factory(nullptr);
        QWidget *second = factory(nullptr);
        if (auto *led = qobject_cast<TLEDLabel *>(second))
            led->SetCaption(QStringLiteral("Napájení zapnuto"));
        if (auto *input = qobject_cast<LabelledRangeInput *>(second)) {
            input->SetCaption(QStringLiteral("Hlasitost"));
            input->SetLabelPosition(LabelledRangeInput::lpLeft);
        }
        column->addWidget(first);
        column->addWidget(second);
        window.resize(5, 5);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.devicePixelRatio(), expectedScale());
        for (const QWidget *control : {first, second}) {
            const QSize least = control->minimumSizeHint();
            QVERIFY2(least.width() > 0 && least.height() > 0, control->metaObject()->className());
            QVERIFY2(control->width() >= least.width() && control->height() >= least.height(),
                     qPrintable(QStringLiteral("%1x%2 < %3x%4")
                                    .arg(control->width())
                                    .arg(control->height())
                                    .arg(least.width())
                                    .arg(least.height())));
        }
    }

    // A caption beside the lamp is part of the LED label's size hint.
    void ledLabelHintHoldsItsCaption()
    {
        TLEDLabel label;
        const QSize created = label.sizeHint();
        label.SetCaption(QStringLiteral("Napájení zapnuto, čtečka připravena"));
        const int captionWidth = QFontMetrics(label.font()).horizontalAdvance(label.Caption());
        QVERIFY(label.sizeHint().width() >= label.sizeHint().height() + 5 + captionWidth);
        QVERIFY(label.sizeHint().width() > created.width());
        label.SetLabelPosition(TLEDLabel::lpLeft);
        QVERIFY(label.sizeHint().width() >= captionWidth);
    }

    // Made at run time, a labelled input shows its caption and its edit whole inside itself, in each
    // position, at whatever size its column gives it; beside each other they do not overlap.
    void labelledInputWholeAtEverySize_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QSize>("windowSize");
        const char *names[] = {"above", "below", "left", "right"};
        for (int position = LabelledRangeInput::lpAbove; position <= LabelledRangeInput::lpRight; ++position)
            for (const QSize size : {QSize(20, 20), QSize(260, 90), QSize(700, 400)})
                QTest::addRow("%s %dx%d", names[position], size.width(), size.height()) << position << size;
    }

    void labelledInputWholeAtEverySize()
    {
        QFETCH(int, position);
        QFETCH(QSize, windowSize);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *input = new TFloatRangeInput;
        input->SetCaption(QStringLiteral("Napětí"));
        input->SetLabelPosition(LabelledRangeInput::TLabelPosition(position));
        column->addWidget(input);
        column->addStretch();
        window.resize(windowSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect label = input->EmbeddedLabel()->geometry();
        const QRect edit = input->EmbeddedEdit()->geometry();
        QVERIFY2(input->rect().contains(label), qPrintable(QStringLiteral("caption %1,%2 %3x%4 in %5x%6")
                                                               .arg(label.x())
                                                               .arg(label.y())
                                                               .arg(label.width())
                                                               .arg(label.height())
                                                               .arg(input->width())
                                                               .arg(input->height())));
        QVERIFY2(input->rect().contains(edit), qPrintable(QStringLiteral("edit %1,%2 %3x%4 in %5x%6")
                                                              .arg(edit.x())
                                                              .arg(edit.y())
                                                              .arg(edit.width())
                                                              .arg(edit.height())
                                                              .arg(input->width())
                                                              .arg(input->height())));
        QVERIFY(!label.intersects(edit));
    }

    // Focus given to a labelled input, by a label whose buddy it is, goes to its edit: typing reaches it.
    void focusThroughABuddy()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *buddyLabel = new QLabel(QStringLiteral("&Hlasitost"));
        auto *input = new TRangeInput;
        auto *other = new TFloatRangeInput;
        column->addWidget(other);
        column->addWidget(buddyLabel);
        column->addWidget(input);
        buddyLabel->setBuddy(input);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QCOMPARE(QApplication::focusWidget(), other->EmbeddedEdit());
        QTest::keyClick(&window, Qt::Key_H, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), input->EmbeddedEdit());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("42"));
        QCOMPARE(input->Value(), 42);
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
