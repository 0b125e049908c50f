// Linked into a build of the configurator from its own main program, for the end-to-end tests only: it
// plays the user. Once the main window shows the reader found, it prints "found: " and the status line's
// text on standard output, then clicks, as the mouse would, one of
//     E2E_START=record     "Záznam" on the chip page (DESFire)
//     E2E_START=chiplist   "Seznam čipů", then "Přidávat" in the chip list
//     E2E_START=read       "Přečíst", once a line arrives on standard input; from then on it prints
//                          "tick" every 100 ms while the program's event loop runs
//     E2E_START=watch      nothing
// and prints "clicked". Every message box the program shows is reported there too, as "box shown: " and
// its text (the box is left to the program). The program itself is unchanged.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <poll.h>
#include <unistd.h>

namespace {

QWidget *window(const char *name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name))
            return widget;
    }
    return nullptr;
}

template <typename T> T *child(QWidget *parent, const char *name)
{
    return parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
}

void clickLater(QPushButton *button)
{
    // A button on a tab page is clicked with its page shown, as the user sees it.
    if (auto *pages = button->window()->findChild<QTabWidget *>(QStringLiteral("PageControl1"))) {
        for (int k = 0; k < pages->count(); ++k) {
            if (pages->widget(k)->isAncestorOf(button))
                pages->setCurrentIndex(k);
        }
    }
    // Clicked from the event loop, not from inside the timer's tick, as a user's click comes.
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

void said(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

class BoxWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                std::printf("box shown: %s\n", qPrintable(box->text()));
                std::fflush(stdout);
            }
        }
        return false;
    }
};

void startDriver()
{
    const QByteArray start = qgetenv("E2E_START");
    if (start.isEmpty())
        return;
    QCoreApplication::instance()->installEventFilter(new BoxWatch(QCoreApplication::instance()));
    auto *tick = new QTimer(QCoreApplication::instance());
    auto step = std::make_shared<int>(0);
    QObject::connect(tick, &QTimer::timeout, tick, [tick, step, start] {
        QWidget *main = window("KardimoPN512Form");
        auto *info = child<QLabel>(main, "InfoLabel");
        if (*step == 0) {
            if (!main || !main->isVisible() || !info || !info->text().startsWith(QStringLiteral("Hardware: Kardimo")))
                return;
            std::printf("found: %s\n", qPrintable(info->text()));
            std::fflush(stdout);
            if (start == "watch") {
                tick->stop();
                return;
            }
            if (start == "read") {
                *step = 2;
                return;
            }
            child<QComboBox>(main, "TypCipuCB")->setCurrentIndex(1);
            if (start == "record") {
                clickLater(child<QPushButton>(main, "VytvoritZaznamBtn"));
                said("clicked");
                tick->stop();
                return;
            }
            clickLater(child<QPushButton>(main, "SeznamCipuBtn"));
            *step = 1;
            return;
        }
        if (*step == 2) {
            pollfd told{STDIN_FILENO, POLLIN, 0};
            if (poll(&told, 1, 0) != 1)
                return;
            clickLater(child<QPushButton>(main, "ReadButton"));
            said("clicked");
            *step = 3;
            return;
        }
        if (*step == 3) {
            said("tick");
            return;
        }
        QWidget *list = window("SeznamCipuForm");
        if (!list || !list->isVisible())
            return;
        clickLater(child<QPushButton>(list, "PridavatBtn"));
        said("clicked");
        tick->stop();
    });
    tick->start(100);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
