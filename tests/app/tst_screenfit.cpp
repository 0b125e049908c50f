// The program's windows on the screen they are shown on: inside its free area, at their own place and
// size where those fit there, and every button inside the screen, where the main window has to scroll
// once the button has the focus. CTest runs it on the offscreen platform with a screen of 1024 x 600 and
// with one of 1366 x 768.
#include "AppFixture.h"
#include "app/chiplist/SeznamCipuUnit.h"
#include "app/windows/KardimoPN512Unit.h"
#include "app/windows/ProgressUnit.h"
#include "app/windows/VyberDnuUnit.h"
#include "app/windows/WindowPlacement.h"
#include "app/wizard/Zalvirek.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include <functional>

using WindowOf = std::function<QWidget *()>;
// Lets a data column carry the std::function, so that a form's global pointer is read only when
// the test calls it, after its AppFixture has been built.
Q_DECLARE_METATYPE(WindowOf)

namespace {

// The free area's rectangle that the widget covers, in screen coordinates.
QRect onScreen(const QWidget *widget)
{
    // mapToGlobal of the origin gives the top-left corner of the client area, so the rectangle
    // leaves out any window frame.
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Shows the page of every tab widget that holds the widget.
void bringPageForward(QWidget *window, QWidget *widget)
{
    // findChildren also finds nested tab widgets, so each level switches to the page that holds
    // the widget. A button on a page that is not current is not visible to the window and would
    // otherwise be skipped.
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(widget))
                tabs->setCurrentIndex(i);
        }
    }
}

// For example QRect(486, 155, 384, 108) gives "486,155 384x108".
QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void fitFrame_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        const QRect laptop(0, 0, 1366, 768);
        QTest::newRow("fits where it is") << QRect(486, 155, 384, 108) << laptop << QRect(486, 155, 384, 108);
        QTest::newRow("fills the area exactly") << laptop << laptop << laptop;
        // Worked case: 386 + 1010 = 1396 is past 1366, so x becomes 1366 - 1010 = 356; 159 + 664 =
        // 823 is past 768, so y becomes 768 - 664 = 104.
        QTest::newRow("over the right and bottom edges: moved in")
            << QRect(386, 159, 1010, 664) << laptop << QRect(356, 104, 1010, 664);
        QTest::newRow("above and left of the area: moved in")
            << QRect(-40, -10, 300, 200) << laptop << QRect(0, 0, 300, 200);
        QTest::newRow("a panel at the top")
            << QRect(10, 0, 300, 200) << QRect(0, 27, 1366, 741) << QRect(10, 27, 300, 200);
        // The frame is moved into the other screen's area at x 1920, with y brought in to 104 as
        // on the first screen.
        QTest::newRow("a second screen to the right")
            << QRect(386, 159, 1010, 664) << QRect(1920, 0, 1366, 768) << QRect(1920, 104, 1010, 664);
        QTest::newRow("taller than the area: as tall as it, at its top")
            << QRect(12, 159, 1010, 664) << QRect(0, 0, 1024, 600) << QRect(12, 0, 1010, 600);
        QTest::newRow("larger than the area both ways")
            << QRect(386, 159, 1010, 664) << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600);
        QTest::newRow("no free area known: left alone")
            << QRect(386, 159, 1010, 664) << QRect() << QRect(386, 159, 1010, 664);
    }

    void fitFrame()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(placement::fitFrame(frame, area), expected);
    }

    void windowsKeepWithinTheScreen_data()
    {
        QTest::addColumn<WindowOf>("windowOf");
        QTest::addColumn<bool>("placedByTheProgram");
        // True means the window must keep its designed position whenever its designed frame fits
        // inside the free area.
        QTest::newRow("main window") << WindowOf([] { return static_cast<QWidget *>(KardimoPN512Form); }) << true;
        QTest::newRow("progress") << WindowOf([] { return static_cast<QWidget *>(ProgressForm); }) << true;
        QTest::newRow("wizard") << WindowOf([] { return static_cast<QWidget *>(PruvodceVytvorenimKartyForm); })
                                << false;
        QTest::newRow("chip list") << WindowOf([] { return static_cast<QWidget *>(SeznamCipuForm); }) << false;
        QTest::newRow("weekday picker") << WindowOf([] { return static_cast<QWidget *>(VyberDnuForm); }) << false;
    }

    void windowsKeepWithinTheScreen()
    {
        QFETCH(WindowOf, windowOf);
        QFETCH(bool, placedByTheProgram);
        AppFixture app;
        QWidget *window = windowOf();
        // Taken before show(), since showing the window may move or shrink it to fit the screen.
        const QPoint placed = window->pos();
        const QSize designed = window->size();

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QRect free = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        QVERIFY2(free.contains(frame), qPrintable(describe(frame) + QStringLiteral(" on ") + describe(free)));

        // frameAdds is the size of the decorations, which the designed frame needs so it can be
        // compared with the free area.
        const QSize frameAdds = frame.size() - window->size();
        const QRect designedFrame(placed, designed + frameAdds);
        // Only sizes count here. For example, a designed frame 664 high on a free area 600 high
        // does not fit, so the window must carry the ScreenScrollArea.
        const bool fitsAtItsSize = designedFrame.width() <= free.width() && designedFrame.height() <= free.height();
        if (fitsAtItsSize)
            QCOMPARE(window->size(), designed);
        if (placedByTheProgram && free.contains(designedFrame))
            QCOMPARE(window->pos(), placed);
        auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("ScreenScrollArea"));
        // The scroll area must be there exactly when the window does not fit at its designed size.
        QCOMPARE(scroll != nullptr, !fitsAtItsSize);

        if (scroll) {
            // setFocus makes a button the application's focus widget only in an active window, so
            // the window is activated first.
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
        }
        int inside = 0;
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            bringPageForward(window, button);
            if (!button->isVisibleTo(window))
                continue; // hidden by the window itself (a tab bar's arrows)
            if (scroll) {
                // Scrolled away first: the focus alone must bring the button into view.
                scroll->ensureVisible(0, 0, 0, 0);
                // A button reachable by Tab must come into view through focus alone. Others are
                // scrolled to directly.
                if (button->focusPolicy() & Qt::TabFocus) {
                    button->setFocus(Qt::TabFocusReason);
                    QCOMPARE(QApplication::focusWidget(), button);
                } else {
                    scroll->ensureWidgetVisible(button);
                }
                // The button must lie fully inside the visible part of the scroll area, not only
                // inside the window.
                QVERIFY2(onScreen(scroll->viewport()).contains(onScreen(button)), qPrintable(button->objectName()));
            }
            QVERIFY2(onScreen(window).contains(onScreen(button)), qPrintable(button->objectName()));
            QVERIFY2(free.contains(onScreen(button)), qPrintable(button->objectName()));
            ++inside;
        }
        // Makes sure at least one button was checked, so an empty search cannot pass.
        QVERIFY(inside > 0);
        qInfo("%s at %s on a free area of %s: %d buttons inside%s", QTest::currentDataTag(),
              qPrintable(describe(frame)), qPrintable(describe(free)), inside, scroll ? " (scrolled into view)" : "");
    }
};

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
