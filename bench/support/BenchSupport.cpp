/*
 * Shared helpers for the window benchmarks: set the offscreen platform, record message boxes and
 * answer them OK, format recorded texts for a failure line, and pump events for a fixed time.
 */
#include "BenchSupport.h"

#include "platform/MessageDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace bench {

void runOffscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void recordMessageBoxes(QStringList &boxes)
{
    // The handler captures boxes by reference, so the list must outlive every box the windows
    // raise while this handler is set.
    platform::setMessageBoxHandler([&boxes](const platform::MessageBoxRequest &request) {
        boxes << request.text;
        return platform::ModalResult::OK;
    });
}

std::string boxesSuffix(const QStringList &boxes)
{
    if (boxes.isEmpty())
        return {};
    return ": " + boxes.join(QStringLiteral(" / ")).toLocal8Bit().toStdString();
}

void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // Each pass processes events for at most 10 ms, so the elapsed time is re-checked at least
    // that often and the wait overshoots by little.
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace bench
