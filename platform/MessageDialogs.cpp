/*
 * Shows message boxes with the program's captions and buttons, or passes them to an installed
 * handler. Each MessageDlg overload fills in what is left out and reaches the five-argument one,
 * which gives an empty caption the default for the type and hands the request to the handler when
 * one is set, else to showRealBox. showRealBox adds the requested buttons in the table's order,
 * runs the box modally and maps the clicked button back through the same table to a ModalResult.
 * The handler is one function-local static shared with setMessageBoxHandler.
 */
#include "platform/MessageDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace platform {

namespace {

MessageBoxHandler &currentHandler()
{
    static MessageBoxHandler handler;
    return handler;
}

// Custom gets no icon, as does any value the switch does not list.
QMessageBox::Icon iconFor(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning:
        return QMessageBox::Warning;
    case MsgDlgType::Error:
        return QMessageBox::Critical;
    case MsgDlgType::Information:
        return QMessageBox::Information;
    case MsgDlgType::Confirmation:
        return QMessageBox::Question;
    case MsgDlgType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

// One row per button: the flag a request sets, the Qt button that carries it, the result it
// answers and its caption.
struct ButtonInfo
{
    MsgDlgBtn flag;
    QMessageBox::StandardButton standard;
    ModalResult result;
    const char *text;
};

// Button order and Czech captions as the program shows them.
constexpr ButtonInfo kButtons[] = {
    {mbYes, QMessageBox::Yes, ModalResult::Yes, "Ano"},
    {mbNo, QMessageBox::No, ModalResult::No, "Ne"},
    {mbOK, QMessageBox::Ok, ModalResult::OK, "OK"},
    {mbCancel, QMessageBox::Cancel, ModalResult::Cancel, "Zrušit"},
    {mbAbort, QMessageBox::Abort, ModalResult::Abort, "Přerušit"},
    {mbRetry, QMessageBox::Retry, ModalResult::Retry, "Opakovat"},
    {mbIgnore, QMessageBox::Ignore, ModalResult::Ignore, "Ignorovat"},
};

ModalResult showRealBox(const MessageBoxRequest &request)
{
    QMessageBox box(iconFor(request.type), request.caption, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // A request with no buttons still gets OK, so the box always has a button to close it.
    MsgDlgButtons buttons = request.buttons ? request.buttons : MsgDlgButtons(mbOK);
    for (const ButtonInfo &info : kButtons) {
        if (!(buttons & info.flag))
            continue;
        QPushButton *button = box.addButton(info.standard);
        button->setText(QString::fromUtf8(info.text));
        // The default is compared with each single flag, so a default of 0 matches no row and
        // leaves Qt's own choice.
        if (request.defaultButton == info.flag)
            box.setDefaultButton(button);
    }
    // The box waits for the user: it shows the ordinary pointer also while the program shows that it is
    // busy (a box raised inside an operation).
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    QAbstractButton *clicked = box.clickedButton();
    // A box closed without a button being clicked answers None.
    if (!clicked)
        return ModalResult::None;
    const QMessageBox::StandardButton standard = box.standardButton(clicked);
    for (const ButtonInfo &info : kButtons) {
        if (info.standard == standard)
            return info.result;
    }
    return ModalResult::None;
}

} // namespace

QString defaultCaption(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning:
        return QStringLiteral("Varování");
    case MsgDlgType::Error:
        return QStringLiteral("Chyba");
    case MsgDlgType::Information:
        return QStringLiteral("Informace");
    case MsgDlgType::Confirmation:
        return QStringLiteral("Potvrzení");
    case MsgDlgType::Custom:
        break;
    }
    // Custom boxes take the application's name as caption.
    return QApplication::applicationName();
}

ModalResult MessageDlg(const QString &caption, const QString &text, MsgDlgType type, MsgDlgButtons buttons,
                       MsgDlgBtn defaultButton)
{
    // The caption is filled in before the handler sees the request, so a handler gets the caption
    // the box would show.
    MessageBoxRequest request{type, caption.isEmpty() ? defaultCaption(type) : caption, text, buttons,
                              MsgDlgButtons(defaultButton)};
    if (currentHandler())
        return currentHandler()(request);
    return showRealBox(request);
}

ModalResult MessageDlg(const QString &caption, const QString &text, MsgDlgType type, MsgDlgButtons buttons)
{
    return MessageDlg(caption, text, type, buttons, MsgDlgBtn(0));
}

ModalResult MessageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons)
{
    return MessageDlg(QString(), text, type, buttons);
}

void ShowMessage(const QString &text)
{
    MessageDlg(QString(), text, MsgDlgType::Custom, mbOK);
}

// Answers a box no one sees: No where the request offers No, else None.
ModalResult answerUnseen(const MessageBoxRequest &request)
{
    return (request.buttons & mbNo) ? ModalResult::No : ModalResult::None;
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(currentHandler(), std::move(handler));
}

} // namespace platform
