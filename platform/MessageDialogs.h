#pragma once

#include <QString>
#include <functional>

// The one message box of the program. Every box goes through MessageDlg; a handler installed with
// setMessageBoxHandler answers in place of a real dialog (tests choose the answer there).
namespace platform {

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Buttons are flags and may be combined: mbYes | mbNo.
enum MsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};
using MsgDlgButtons = unsigned;

// The answer: the button pressed, or None when the box was closed without one.
enum class ModalResult { None, OK, Cancel, Abort, Retry, Ignore, Yes, No };

struct MessageBoxRequest
{
    MsgDlgType type;
    QString caption; // empty: the type's own caption
    QString text;
    MsgDlgButtons buttons;
    // The button that Enter presses; 0: the box's own choice (the first of its buttons).
    MsgDlgButtons defaultButton = 0;
};

using MessageBoxHandler = std::function<ModalResult(const MessageBoxRequest &)>;

// Shows a modal box and returns the button pressed.
ModalResult MessageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons);
ModalResult MessageDlg(const QString &caption, const QString &text, MsgDlgType type, MsgDlgButtons buttons);
// The same with the button that Enter presses, one of the buttons (a question whose "Yes" destroys
// something makes "No" the default).
ModalResult MessageDlg(const QString &caption, const QString &text, MsgDlgType type, MsgDlgButtons buttons,
                       MsgDlgBtn defaultButton);
// A plain box with the program's name as its caption, no icon and one OK button.
void ShowMessage(const QString &text);

// Replaces the real dialog; an empty handler restores it. Returns the handler it replaced.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);
// The answer of a box that nobody is to see (the program ends, or closes a window, on its own): it is not
// shown, and a question is answered No. A handler for setMessageBoxHandler.
ModalResult answerUnseen(const MessageBoxRequest &request);

// The caption a box of this type gets when the caller names none.
QString defaultCaption(MsgDlgType type);

} // namespace platform
