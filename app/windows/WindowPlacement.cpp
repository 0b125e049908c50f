#include "app/windows/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace placement {

namespace {

// Where a span of `length` that starts at `start` starts once it is moved into the room that starts at
// `low` and is `room` long; a span at least as long as the room starts with it.
int fitSpan(int start, int length, int low, int room)
{
    if (length >= room)
        return low;
    return std::clamp(start, low, low + room - length);
}

// Watches one window's show events and fits it then.
class ScreenKeeper : public QObject
{
public:
    explicit ScreenKeeper(QWidget *window)
        : QObject(window)
        , window_(window)
        , contentSize_(window->size())
    {
        window->installEventFilter(this);
        // A field that gets the focus while the content scrolls is brought into view (the check's errors
        // focus their field, the tab key walks through the controls).
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (area_ && now && area_->widget() && area_->widget()->isAncestorOf(now))
                area_->ensureWidgetVisible(now);
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && event->type() == QEvent::Show)
            fit();
        return false;
    }

private:
    void fit()
    {
        QScreen *screen = QGuiApplication::screenAt(window_->frameGeometry().center());
        if (!screen)
            screen = window_->screen();
        if (!screen)
            return;
        // The frame the window system adds is counted as far as it is known when the window is shown (an
        // X11 window manager tells it only once it has framed the window): the window's own area always
        // ends up inside the free area, its frame may reach past the edge it was moved to.
        const QRect client = window_->geometry();
        const QRect frame = window_->frameGeometry();
        const QRect fitted = fitFrame(frame, screen->availableGeometry());
        if (fitted == frame)
            return;
        const QSize clientSize(fitted.width() - (frame.width() - client.width()),
                               fitted.height() - (frame.height() - client.height()));
        if (clientSize.width() < contentSize_.width() || clientSize.height() < contentSize_.height())
            scrollContent();
        window_->move(fitted.topLeft());
        window_->resize(clientSize);
    }

    // Puts the window's controls, as they stand, into a scroll area that fills the window.
    void scrollContent()
    {
        if (area_ || window_->layout())
            return;
        std::vector<QPointer<QWidget>> controls;
        for (QObject *child : window_->children()) {
            auto *control = qobject_cast<QWidget *>(child);
            if (control && !control->isWindow())
                controls.emplace_back(control);
        }
        area_ = new QScrollArea(window_);
        area_->setObjectName(QStringLiteral("ScreenScrollArea"));
        area_->setFrameShape(QFrame::NoFrame);
        area_->setFocusPolicy(Qt::NoFocus);
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("ScreenScrollContent"));
        content->resize(contentSize_);
        area_->setWidget(content);
        // Within one window a control keeps its place in the tab order when it moves to another parent.
        for (const QPointer<QWidget> &control : controls) {
            if (!control)
                continue;
            const bool shown = control->isVisibleTo(window_);
            control->setParent(content);
            control->setVisible(shown);
        }
        auto *layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area_);
        area_->show();
    }

    QWidget *window_;
    QSize contentSize_;
    QPointer<QScrollArea> area_;
};

} // namespace

QRect fitFrame(const QRect &frame, const QRect &area)
{
    if (area.isEmpty() || area.contains(frame))
        return frame;
    const QSize size = frame.size().boundedTo(area.size());
    return QRect(fitSpan(frame.x(), size.width(), area.x(), area.width()),
                 fitSpan(frame.y(), size.height(), area.y(), area.height()), size.width(), size.height());
}

void keepWithinScreen(QWidget *window)
{
    new ScreenKeeper(window);
}

} // namespace placement
