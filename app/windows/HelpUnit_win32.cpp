// Opening help pages, Windows build: the shell's "open" action.
#include "app/windows/HelpUnit.h"

#include "platform/MessageDialogs.h"

#include <QFileInfo>
#include <QWidget>

#include <windows.h>

#include <shellapi.h>

namespace {

constexpr qsizetype shortStringLength = 255;

} // namespace

void HELPSHOW(QWidget *owner, const QString &fileName)
{
    QByteArray name = fileName.toUtf8().left(shortStringLength);
    name.replace('/', '\\');
    const QString path = QString::fromUtf8(name);
    if (!QFileInfo::exists(path)) {
        platform::ShowMessage(QStringLiteral("Není soubor s nápovědou:") + path);
        return;
    }
    const HWND window = owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    // The shell answers a value above 32 when it has opened the page.
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
        window, L"open", reinterpret_cast<const wchar_t *>(path.utf16()), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        platform::ShowMessage(helpNotOpenedText(path));
}
