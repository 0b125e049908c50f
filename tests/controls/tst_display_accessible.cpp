// What the display controls tell assistive tools: role, name, value and state, and the notifications
// when value or state change.

#include "AccessibleEvents.h"
#include "ControlTestSupport.h"
#include "DisplayControls.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QtTest>

using namespace accessibleevents;

class TestDisplayAccessible : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { listen(); }
    void cleanupTestCase() { stopListening(); }

    void init() { recorded().clear(); }

    // A role per control, its accessible name, or its caption where it has one, and its disabled state.
    void roleNameAndState_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("captionName");
        QTest::newRow("TGauge") << "TGauge" << int(QAccessible::ProgressBar) << QString();
        QTest::newRow("TGauge3D") << "TGauge3D" << int(QAccessible::ProgressBar) << QString();
        QTest::newRow("TLED") << "TLED" << int(QAccessible::Indicator) << QString();
        QTest::newRow("TLEDLabel") << "TLEDLabel" << int(QAccessible::Indicator) << "Zapnuto";
        QTest::newRow("TAnalogMeter") << "TAnalogMeter" << int(QAccessible::Dial) << "V";
        QTest::newRow("TImageSwitch") << "TImageSwitch" << int(QAccessible::CheckBox) << QString();
        QTest::newRow("TLeverSwitch") << "TLeverSwitch" << int(QAccessible::CheckBox) << QString();
        QTest::newRow("TPushPullSwitch") << "TPushPullSwitch" << int(QAccessible::CheckBox) << QString();
    }

    void roleNameAndState()
    {
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QString, captionName);
        QWidget window;
        QWidget *control = makeDisplayControl(name, &window);
        window.show();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible);
        QCOMPARE(int(accessible->role()), role);
        QCOMPARE(accessible->text(QAccessible::Name), captionName);
        control->setAccessibleName(QStringLiteral("Stav zámku"));
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Stav zámku"));
        QVERIFY(!accessible->state().disabled);
        control->setEnabled(false);
        QVERIFY(accessible->state().disabled);
    }

    // The gauges and the meter give their value and range, and tell when the value changes.
    void valuesAndTheirChanges()
    {
        QWidget window;
        auto *gauge = new TGauge(&window);
        auto *meter = new TAnalogMeter(&window);
        window.show();

        gauge->SetMaxValue(255);
        gauge->SetProgress(51);
        QAccessibleValueInterface *gaugeValue = QAccessible::queryAccessibleInterface(gauge)->valueInterface();
        QVERIFY(gaugeValue);
        QCOMPARE(gaugeValue->currentValue().toInt(), 51);
        QCOMPARE(gaugeValue->minimumValue().toInt(), 0);
        QCOMPARE(gaugeValue->maximumValue().toInt(), 255);
        QCOMPARE(QAccessible::queryAccessibleInterface(gauge)->text(QAccessible::Value), QStringLiteral("20%"));
        QCOMPARE(lastValue(gauge).toInt(), 51);

        meter->SetPosition(2.5);
        QAccessibleValueInterface *meterValue = QAccessible::queryAccessibleInterface(meter)->valueInterface();
        QVERIFY(meterValue);
        QCOMPARE(meterValue->currentValue().toDouble(), 2.5);
        QCOMPARE(meterValue->maximumValue().toDouble(), 5.0);
        QCOMPARE(lastValue(meter).toDouble(), 2.5);
        // A value clamped to the range is told as it is kept; one that does not change is not told.
        meter->SetPosition(9);
        QCOMPARE(lastValue(meter).toDouble(), 5.0);
        const int told = count(meter, QAccessible::ValueChanged);
        meter->SetPosition(5);
        QCOMPARE(count(meter, QAccessible::ValueChanged), told);
    }

    // Lamps and switches are checked in their state True and tell when it changes, by program or by the
    // user.
    void checkedStateAndItsChanges()
    {
        QWidget window;
        auto *lamp = new TLED(&window);
        auto *imageSwitch = new TImageSwitch(&window);
        auto *lever = new TLeverSwitch(&window);
        lever->setSteps(1);
        window.show();

        lamp->SetLit(true);
        QVERIFY(QAccessible::queryAccessibleInterface(lamp)->state().checked);
        QCOMPARE(count(lamp, QAccessible::StateChanged), 1);

        imageSwitch->setSwitchState(true);
        QVERIFY(QAccessible::queryAccessibleInterface(imageSwitch)->state().checkable);
        QVERIFY(QAccessible::queryAccessibleInterface(imageSwitch)->state().checked);
        QTest::mouseClick(imageSwitch, Qt::LeftButton);
        QVERIFY(!QAccessible::queryAccessibleInterface(imageSwitch)->state().checked);
        QCOMPARE(count(imageSwitch, QAccessible::StateChanged), 2);

        QTest::keyClick(lever, Qt::Key_Space);
        QVERIFY(QAccessible::queryAccessibleInterface(lever)->state().checked);
        QCOMPARE(count(lever, QAccessible::StateChanged), 1);
        for (const Recorded &entry : recorded())
            if (entry.type == QAccessible::StateChanged)
                QVERIFY(entry.checkedChanged);
    }

    // An assistive tool switches a switch by its toggle action as Space does (OnChange and the state
    // change told); a disabled switch offers no toggle and ignores it.
    void toggleAction_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("TImageSwitch") << "TImageSwitch";
        QTest::newRow("TLeverSwitch") << "TLeverSwitch";
        QTest::newRow("TPushPullSwitch") << "TPushPullSwitch";
    }

    void toggleAction()
    {
        QFETCH(QString, name);
        QWidget window;
        QWidget *control = makeDisplayControl(name, &window);
        if (auto *aniSwitch = qobject_cast<TAniSwitch *>(control))
            aniSwitch->setSteps(1); // no animation: the toggle takes effect at once
        window.show();
        QSignalSpy changes(control, SIGNAL(OnChange()));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QAccessibleActionInterface *actions = accessible->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));

        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(accessible->state().checked);
        QCOMPARE(control->property("SwitchState").toBool(), true);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(count(control, QAccessible::StateChanged), 1);
        actions->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!accessible->state().checked);

        control->setEnabled(false);
        QVERIFY(!actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!accessible->state().checked);
        QCOMPARE(changes.count(), 2);
    }
};

QTEST_MAIN(TestDisplayAccessible)
#include "tst_display_accessible.moc"
