#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Open and save dialogs as components of a window: title, filter, default extension and options are
// set once, Execute runs the dialog and FileName holds the chosen path. A handler installed with
// setFileDialogHandler answers in place of the real dialog (tests choose the path there).
namespace platform {

class FileDialog : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Open, Save };

    FileDialog(Kind kind, QObject *owner = nullptr);

    Kind kind() const { return FKind; }

    QString Title;
    // "Description|pattern|Description|pattern", the bar between a description and its pattern.
    QString Filter;
    // With or without the leading dot (".Kardimo"); added to a name typed without an extension.
    QString DefaultExt;
    // Save dialogs ask before an existing file is replaced.
    bool OverwritePrompt = true;
    // Open dialogs accept only an existing file; every dialog needs an existing folder.
    bool FileMustExist = true;
    // The chosen path after a successful Execute; also the name offered when the dialog opens.
    QString FileName;

    // Runs the dialog; false when the user cancelled (FileName is then left as it was).
    bool Execute(QWidget *parent = nullptr);

    // The filter in the form Qt's dialog takes ("Description (pattern);;...").
    static QString qtFilter(const QString &filter);

private:
    Kind FKind;
};

using FileDialogHandler = std::function<std::optional<QString>(const FileDialog &)>;

// Replaces the real dialog; an empty handler restores it. Returns the handler it replaced.
FileDialogHandler setFileDialogHandler(FileDialogHandler handler);

} // namespace platform
