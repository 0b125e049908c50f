/*
 * Builds the form that uic compiled from the designer's file onto a plain widget, then reads each
 * control back through its getters. Every value compared here is one the form stores, so a failure
 * means a generated set call did not reach its control. No window is shown.
 */
#include "controls/Edits.h"
#include "controls/Gauges.h"
#include "controls/HexEdit.h"
#include "controls/LclColor.h"
#include "controls/Meters.h"
#include "ui_controls_form.h"

#include <QtTest>

// A form as the designer writes it, compiled by uic (which calls each property's write accessor by its
// set<Property> name): the values reach the controls.
class TestControlsForm : public QObject
{
    Q_OBJECT

private slots:
    void formSetsTheControls()
    {
        QWidget form;
        Ui::ControlsForm ui;
        // setupUi creates every control as a child of form, so they are destroyed with it at the
        // end of the test.
        ui.setupUi(&form);

        QCOMPARE(ui.gauge->Progress(), 5);
        QCOMPARE(ui.gauge->MaxValue(), 255);
        QCOMPARE(ui.gauge->MinValue(), 1);
        QVERIFY(!ui.gauge->TextVisible());
        // Colors are compared as lcl::toQColor gives them for the same values, so the test holds
        // however that conversion lays out the channels.
        QCOMPARE(ui.gauge->ForeColor(), lcl::toQColor(lcl::clLime));
        QCOMPARE(ui.gauge->BackColor(), lcl::toQColor(0xDCB9FF));
        QCOMPARE(ui.gauge3d->Progress(), 30);
        QVERIFY(ui.ledLabel->Lit());
        QCOMPARE(ui.ledLabel->LabelPosition(), TLEDLabel::lpLeft);
        QCOMPARE(ui.ledLabel->Caption(), QStringLiteral("Zapnuto"));
        QCOMPARE(ui.rangeEdit->MaxRange(), 255);
        QVERIFY(ui.rangeEdit->IsHex());
        QCOMPARE(ui.floatEdit->Decimals(), 2);
        // The text reads with the two decimals the form sets, so Decimals and the value both
        // reached the edit.
        QCOMPARE(ui.floatEdit->text(), QStringLiteral("1.50"));
        QCOMPARE(ui.rangeInput->Caption(), QStringLiteral("Hlasitost"));
        QCOMPARE(ui.rangeInput->MaxRange(), 100);
        QCOMPARE(ui.meter->Max(), 50.0);
        QCOMPARE(ui.meter->Position(), 20.0);
        QCOMPARE(ui.meter->Caption(), QStringLiteral("mA"));
        QCOMPARE(ui.hexEdit->Columns(), 4);
        QVERIFY(!ui.hexEdit->AutoClear());
    }
};

QTEST_MAIN(TestControlsForm)
#include "tst_controls_form.moc"
