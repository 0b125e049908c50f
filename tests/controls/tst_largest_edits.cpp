// The edits and the hexadecimal line resized to the largest sizes inside a small view: one resize and the
// paint of the view cost what the view shows (thread CPU time, printed and bounded).

#include "ControlTestSupport.h"
#include "ThreadCpu.h"

#include "controls/Edits.h"
#include "controls/HexLine.h"

#include <QtTest>
#include <functional>

class TestLargestEdits : public QObject
{
    Q_OBJECT

private slots:
    void resizeInASmallView_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QSize>("size");
        // Each control is tried at the largest widget size in both directions and at sizes huge in
        // one direction only, while the view stays 400 x 300, so only the part the view shows
        // should cost time.
        const QSize sizes[] = {{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}, {15989613, 124}, {124, QWIDGETSIZE_MAX}};
        for (const char *control : {"THexLine", "TRangeEdit", "TFloatRangeEdit", "TRangeInput", "TFloatRangeInput"})
            for (const QSize size : sizes)
                QTest::addRow("%s, %d x %d", control, size.width(), size.height())
                    << QString::fromLatin1(control) << size;
    }

    void resizeInASmallView()
    {
        QFETCH(QString, control);
        QFETCH(QSize, size);
        QWidget view;
        view.resize(400, 300);
        QWidget *widget = nullptr;
        if (control == QLatin1String("THexLine")) {
            auto *line = new THexLine(&view);
            // 1 << 20 is 1048576 bytes, far more text than the view can show.
            line->SetText(QByteArray(1 << 20, 'k'));
            widget = line;
        } else if (control == QLatin1String("TRangeEdit")) {
            auto *edit = new TRangeEdit(&view);
            edit->setText(QString(20000, QLatin1Char('7')));
            widget = edit;
        } else if (control == QLatin1String("TFloatRangeEdit")) {
            auto *edit = new TFloatRangeEdit(&view);
            edit->setText(QString(20000, QLatin1Char('7')));
            widget = edit;
        } else {
            LabelledRangeInput *input = control == QLatin1String("TRangeInput")
                                            ? static_cast<LabelledRangeInput *>(new TRangeInput(&view))
                                            : static_cast<LabelledRangeInput *>(new TFloatRangeInput(&view));
            input->SetCaption(QString(200, QLatin1Char('W')));
            input->SetText(QString(20000, QLatin1Char('7')));
            // Edit width and label spacing at the largest widget extent put most of the input far
            // outside the view.
            input->SetEditWidth(QWIDGETSIZE_MAX);
            input->SetLabelSpacing(QWIDGETSIZE_MAX);
            widget = input;
        }
        // Showing and painting once before the measurement keeps the first show's cost out, so the
        // timed part holds only the resize and the repaint it causes.
        showActive(view);
        view.repaint();
        const double cpu = cpuMillisecondsOf([&] {
            widget->resize(size);
            view.repaint();
        });
        qInfo("%s resized to %d x %d and painted: %.1f ms CPU", qPrintable(control), size.width(), size.height(), cpu);
        // A row fails at 50 ms or more; the qInfo line above prints the figure even when the row
        // passes.
        QVERIFY2(cpu < 50, qPrintable(QStringLiteral("%1 ms").arg(cpu)));
    }
};

QTEST_MAIN(TestLargestEdits)
#include "tst_largest_edits.moc"
