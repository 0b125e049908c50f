#include "controls/Switches.h"
#include "ui_switches_form.h"

#include <QtTest>

// A form written by the designer and compiled by uic: every property reaches the switches, in the
// order uic sets them (bounds first), and shows unchanged once the form is on screen.
class TestSwitchesForm : public QObject
{
    Q_OBJECT

private slots:
    void formSetsTheSwitches()
    {
        QWidget form;
        Ui::SwitchesForm ui;
        ui.setupUi(&form);

        auto check = [&ui] {
            TImageSwitch *image = ui.imageSwitch;
            QCOMPARE(image->geometry(), QRect(10, 10, 40, 80));
            QVERIFY(image->SwitchState());
            QCOMPARE(image->OnAreaRect(), QRect(0, 0, 40, 30));
            QCOMPARE(image->OffAreaRect(), QRect(0, 50, 40, 30));
            QVERIFY(image->TabStop());

            TLeverSwitch *lever = ui.leverSwitch;
            QCOMPARE(lever->geometry(), QRect(60, 10, 112, 40));
            QCOMPARE(lever->Orientation(), TAniSwitch::udHorizontal);
            QCOMPARE(lever->Steps(), 2);
            QCOMPARE(lever->Interval(), 100u);
            QCOMPARE(lever->Lever(), QColor(0, 128, 0));
            // LeverWidth as written; the other sizes scaled to the control as the designer showed them
            // (twice the created size across and along the axis).
            QCOMPARE(lever->LeverWidth(), 11);
            QCOMPARE(lever->LeverHeight(), 40);
            QCOMPARE(lever->PipeWidth(), 10);
            QCOMPARE(lever->PipeHeight(), 20);
            QCOMPARE(lever->ScrewSize(), 6);

            TPushPullSwitch *knob = ui.pushPullSwitch;
            QCOMPARE(knob->TopColor(), QColor(255, 0, 0));
            QCOMPARE(knob->PullHeight(), -12);
            QVERIFY(knob->SwitchState());
            QCOMPARE(knob->Position(), -3);
        };
        check();
        if (QTest::currentTestFailed())
            return;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        check();
    }
};

QTEST_MAIN(TestSwitchesForm)
#include "tst_switches_form.moc"
