/*
 * Tests the progress window: its designed form, that clicking its Stop button only hides it, and
 * where the form's own SetMaxValue and SetProgress calls go. The layout test checks the title,
 * size and place, two gauges (the second hidden at first) and a Stop button whose icon shows a red
 * sign that looks different when disabled. The transfer test shows that these calls reach Gauge2
 * once it is shown and Gauge1 otherwise, leaving the other gauge's value as it was.
 */
#include "AppFixture.h"
#include "app/windows/KardimoPN512Unit.h"
#include "app/windows/ProgressUnit.h"
#include "ui_ProgressUnit.h"

#include "controls/Gauges.h"
#include "controls/LclColor.h"

#include <QPushButton>
#include <QTest>

class TestProgress : public QObject
{
    Q_OBJECT

private slots:
    void formDefinition()
    {
        AppFixture app;
        TProgressForm &form = *ProgressForm;
        QCOMPARE(form.objectName(), QStringLiteral("ProgressForm"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Pracuji"));
        QCOMPARE(form.size(), QSize(380, 104));
        QCOMPARE(form.pos(), QPoint(486, 155));
        QCOMPARE(form.font().pixelSize(), 11);

        TGauge *g1 = form.ui->Gauge1;
        QCOMPARE(g1->geometry(), QRect(8, 16, 361, 25));
        QCOMPARE(g1->Color(), QColor(0, 0, 0));
        QCOMPARE(g1->Progress(), 0);
        QCOMPARE(g1->MaxValue(), 255);
        QCOMPARE(g1->MinValue(), 0);
        QVERIFY(g1->TextVisible());
        QCOMPARE(g1->ForeColor(), QColor(0, 255, 0));
        QCOMPARE(g1->BackColor(), lcl::toQColor(0xDCB9FF));

        TGauge *g2 = form.ui->Gauge2;
        QCOMPARE(g2->geometry(), QRect(8, 48, 361, 16));
        QVERIFY(!g2->isVisibleTo(&form));
        QCOMPARE(g2->MaxValue(), 100);
        QCOMPARE(g2->ForeColor(), QColor(0, 0, 255));
        QCOMPARE(g2->BackColor(), lcl::toQColor(0xA6C2FF));

        QPushButton *stop = form.ui->BitBtn1;
        QCOMPARE(stop->geometry(), QRect(152, 72, 75, 25));
        QCOMPARE(stop->text(), QStringLiteral("Stop"));
        // The stop sign has a look of its own for the disabled button.
        const QImage normal = stop->icon().pixmap(16, 16, QIcon::Normal).toImage();
        const QImage disabled = stop->icon().pixmap(16, 16, QIcon::Disabled).toImage();
        QVERIFY(!normal.isNull());
        QVERIFY(normal != disabled);
        // Takes the pixel at column 8, row 3 of the 16 by 16 normal icon and requires a strong red
        // with little green in it.
        const QColor centre = normal.pixelColor(8, 3);
        QVERIFY2(centre.red() > 150 && centre.green() < 80, "the sign is red");
    }

    void stopOnlyHidesTheWindow()
    {
        AppFixture app;
        KardimoPN512Form->show();
        ProgressForm->setWindowTitle(QStringLiteral("Čtu data"));
        ProgressForm->ui->Gauge1->SetMaxValue(480);
        ProgressForm->ui->Gauge1->SetProgress(96);
        ProgressForm->show();
        KardimoPN512Form->setEnabled(false);
        // Waits until the window is really on screen, so that the mouse click below reaches a
        // shown button.
        QVERIFY(QTest::qWaitForWindowExposed(ProgressForm));

        QTest::mouseClick(ProgressForm->ui->BitBtn1, Qt::LeftButton);

        QVERIFY(!ProgressForm->isVisible());
        QVERIFY(!ProgressForm->Visible());
        // The running operation decides what follows: nothing else has changed.
        QVERIFY(!KardimoPN512Form->isEnabled());
        QCOMPARE(ProgressForm->windowTitle(), QStringLiteral("Čtu data"));
        QCOMPARE(ProgressForm->ui->Gauge1->Progress(), 96);
        QCOMPARE(ProgressForm->ui->Gauge1->MaxValue(), 480);
        QVERIFY(app.boxes.isEmpty());
        // Re-enables the main window, which the test disabled itself and which Stop leaves
        // disabled.
        KardimoPN512Form->setEnabled(true);
    }

    void transferMovesTheVisibleGauge()
    {
        AppFixture app;
        TProgressForm &form = *ProgressForm;
        form.show();
        form.SetMaxValue(480);
        form.SetProgress(64);
        QCOMPARE(form.ui->Gauge1->MaxValue(), 480);
        QCOMPARE(form.ui->Gauge1->Progress(), 64);
        QCOMPARE(form.ui->Gauge2->Progress(), 0);

        form.ui->Gauge2->show();
        form.SetMaxValue(32);
        form.SetProgress(16);
        QCOMPARE(form.ui->Gauge2->MaxValue(), 32);
        QCOMPARE(form.ui->Gauge2->Progress(), 16);
        // Gauge1 still holds 64 from before, so while Gauge2 is shown the form's calls leave
        // Gauge1 alone.
        QCOMPARE(form.ui->Gauge1->Progress(), 64);
        form.Repaint();
        QVERIFY(form.Visible());
        form.hide();
    }
};

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
