// What a resize and a paint of a display control cost follows what is visible, not the control's size:
// each control is resized up to the largest widget extent inside a 400 x 300 view and the view painted.
// The CPU time of this thread is measured, so that the load of the machine does not count.

#include "ControlTestSupport.h"
#include "DisplayControls.h"

#include <QPaintEvent>
#include <QtTest>
#include <ctime>

namespace {

// What the user may wait for one resize and the paint of a 400 x 300 view, in CPU time.
constexpr qint64 BoundNs = 50'000'000;

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

class TestDisplayCost : public QObject
{
    Q_OBJECT

private slots:
    void resizeAndPaintCostWhatIsVisible_data()
    {
        constexpr int Max = QWIDGETSIZE_MAX;
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        struct Placement
        {
            const char *what;
            QRect geometry;
        };
        const Placement placements[] = {
            {"largest, its corner shown", QRect(0, 0, Max, Max)},
            {"largest, its middle shown", QRect(-(Max / 2), -(Max / 2), Max, Max)},
            {"widest", QRect(-(Max / 2), 0, Max, 124)},
            {"highest", QRect(0, -(Max / 2), 300, Max)},
            {"widest, its far end shown", QRect(-(Max - 400), 0, Max, 300)},
            // Shapes after which the monkey saw slow paints of the lamps.
            {"far higher than wide", QRect(0, 0, 142545, 7922395)},
            {"large, nearly square", QRect(0, 0, 6388726, 4977494)},
            {"narrow, very high", QRect(0, 0, 86, 7142631)},
            {"very wide, low", QRect(0, 0, 8093126, 643)},
        };
        for (const QString &name : displayControlClasses())
            for (const Placement &placement : placements)
                QTest::addRow("%s %s", qPrintable(name), placement.what) << name << placement.geometry;
    }

    void resizeAndPaintCostWhatIsVisible()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QWidget view;
        view.resize(400, 300);
        QWidget *control = makeDisplayControl(name, &view);
        QVERIFY(control);
        PaintCounter counter;
        control->installEventFilter(&counter);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.repaint();
        const int paintsBefore = counter.paints;

        const qint64 start = threadCpuNs();
        control->setGeometry(geometry);
        view.repaint();
        QCoreApplication::sendPostedEvents();
        const qint64 spent = threadCpuNs() - start;

        QCOMPARE(control->geometry(), geometry);
        QVERIFY(counter.paints > paintsBefore);
        qInfo("%s at %d x %d: %.1f ms of CPU", qPrintable(name), geometry.width(), geometry.height(), spent / 1e6);
        QVERIFY2(spent < BoundNs, qPrintable(QStringLiteral("%1 ms").arg(spent / 1e6)));
    }

    // Thousands of the meter's numbers crowded on a short arc within the view (every one of 10000 ticks
    // numbered, a 3 degree scale, a large font) cost what the view shows of them, not their count.
    void crowdedMeterNumbersCostWhatIsVisible()
    {
        QWidget view;
        view.resize(400, 300);
        auto *meter = new TAnalogMeter(&view);
        meter->setGeometry(0, 0, 400, 300);
        QFont large = meter->font();
        large.setPointSize(179);
        meter->setFont(large);
        meter->SetAngle(3);
        meter->SetBigTicksDiv(1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const qint64 start = threadCpuNs();
        meter->SetTicks(10000);
        const qint64 spent = threadCpuNs() - start;
        qInfo("10000 numbered ticks on 3 degrees at 179 pt: %.1f ms of CPU", spent / 1e6);
        QVERIFY2(spent < BoundNs, qPrintable(QStringLiteral("%1 ms").arg(spent / 1e6)));
    }
};

QTEST_MAIN(TestDisplayCost)
#include "tst_display_cost.moc"
