// The monkey's entries for the hexadecimal editor and the hexadecimal line.

#include "Monkey.h"

#include "controls/HexEdit.h"
#include "controls/HexLine.h"

#include <QLineEdit>

namespace {

// The cursor stands on a byte or just after the last one.
QString editorCursorWithinData(QWidget *control)
{
    const THexEdit *edit = monkeyAs<THexEdit>(control);
    const qint64 position = edit->CursorPosition();
    const qint64 end = edit->Text().size() + 1;
    if (position < 1 || position > end)
        return QStringLiteral("the cursor stands at %1, outside 1..%2").arg(position).arg(end);
    return QString();
}

// Both edits show every byte of Text, and the current byte is one of them or just after the last.
QString lineViewsInStep(QWidget *control)
{
    const THexLine *line = monkeyAs<THexLine>(control);
    const QByteArray data = line->Text();
    const QString hex = line->HexEdit()->text();
    if (hex.size() != 3 * data.size() || line->TextEdit()->text().size() != data.size())
        return QStringLiteral("%1 bytes shown as %2 hexadecimal and %3 text characters")
            .arg(data.size())
            .arg(hex.size())
            .arg(line->TextEdit()->text().size());
    if (QString::fromLatin1(data.toHex(' ').toUpper()) + (data.isEmpty() ? QString() : QStringLiteral(" ")) != hex)
        return QStringLiteral("the hexadecimal view differs from the data");
    if (line->ByteIndex() < 0 || line->ByteIndex() > data.size())
        return QStringLiteral("the current byte %1 is outside 0..%2").arg(line->ByteIndex()).arg(data.size());
    if (control->focusProxy() != line->HexEdit())
        return QStringLiteral("the line no longer passes its focus to the hexadecimal edit");
    return QString();
}

} // namespace

std::vector<MonkeyControl> monkeyHexControls()
{
    auto text = [](QWidget *control) { return control->property("Text"); };
    return {
        {"THexEdit",
         [](QWidget *parent) { return new THexEdit(parent); },
         {{"Columns", 1, THexEdit::MaxColumns},
          {"InColumns", 1, THexEdit::MaxInColumns},
          {"CursorPosition", 1, double(THexEdit::MaxLength) + 1}},
         {editorCursorWithinData},
         text,
         {}},
        {"THexLine",
         [](QWidget *parent) { return new THexLine(parent); },
         {{"Width", 0, MonkeyMaxExtent}},
         {lineViewsInStep},
         text,
         {}},
    };
}
