/*
 * Runs open and save dialogs through QFileDialog, or through a handler installed in their place.
 * Execute asks the handler when one is set, else builds a real dialog from the request's fields,
 * and writes FileName only when a path was chosen. The handler is one function-local static shared
 * by Execute and setFileDialogHandler, so it answers every later dialog.
 */
#include "platform/FileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>
#include <utility>

namespace platform {

namespace {

FileDialogHandler &currentHandler()
{
    static FileDialogHandler handler;
    return handler;
}

std::optional<QString> runRealDialog(const FileDialog &request, QWidget *parent)
{
    // With no parent given, the dialog goes over the active window.
    QFileDialog dialog(parent ? parent : QApplication::activeWindow(), request.Title);
    dialog.setNameFilter(FileDialog::qtFilter(request.Filter));
    QString suffix = request.DefaultExt;
    // QFileDialog takes the suffix without its dot: ".Kardimo" becomes "Kardimo".
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (request.kind() == FileDialog::Kind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.OverwritePrompt);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    // A dialog accepted with no selection counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

FileDialog::FileDialog(Kind kind, QObject *owner)
    : QObject(owner)
    , FKind(kind)
{}

bool FileDialog::Execute(QWidget *parent)
{
    const std::optional<QString> chosen = currentHandler() ? currentHandler()(*this) : runRealDialog(*this, parent);
    if (!chosen)
        return false;
    FileName = *chosen;
    return true;
}

QString FileDialog::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts are taken in pairs and a trailing description without a pattern is dropped:
    // "Text|*.txt;*.log" gives "Text (*.txt *.log)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    return entries.join(QStringLiteral(";;"));
}

FileDialogHandler setFileDialogHandler(FileDialogHandler handler)
{
    return std::exchange(currentHandler(), std::move(handler));
}

} // namespace platform
