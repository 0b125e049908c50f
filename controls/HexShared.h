// Byte-string, key and font helpers shared by the hexadecimal editor and the hexadecimal line (internal).
#pragma once

#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QString>

#include <algorithm>
#include <cstdint>

namespace hexshared {

// ---- Byte strings with 1-based positions -----------------------------------------------------------------

// Deletes count bytes at position pos; nothing before position 1 or after the end is touched.
inline void deleteBytes(QByteArray &data, int64_t pos, int64_t count)
{
    if (pos < 1 || pos > data.size() || count <= 0)
        return;
    count = std::min<int64_t>(count, data.size() - pos + 1);
    data.remove(qsizetype(pos - 1), qsizetype(count));
}

// Inserts bytes before position pos; a position before 1 inserts at the start, one after the end appends.
// The data grows to at most maxLength bytes: what does not fit is left out. Returns the bytes inserted.
inline qsizetype insertBytes(QByteArray &data, int64_t pos, const QByteArray &bytes, qsizetype maxLength)
{
    pos = std::clamp<int64_t>(pos, 1, int64_t(data.size()) + 1);
    const qsizetype room = std::max<qsizetype>(maxLength - data.size(), 0);
    const qsizetype count = std::min(bytes.size(), room);
    if (count > 0)
        data.insert(qsizetype(pos - 1), bytes.constData(), count);
    return count;
}

// The bytes of positions start .. start + count - 1 that lie within the data.
inline QByteArray copyBytes(const QByteArray &data, int64_t start, int64_t count)
{
    const int64_t first = std::max<int64_t>(start, 1);
    const int64_t end = std::min<int64_t>(start + count, int64_t(data.size()) + 1);
    if (end <= first)
        return {};
    return data.mid(qsizetype(first - 1), qsizetype(end - first));
}

// One character a byte: the system code page of the controls is Latin-1, so every byte value survives the
// way through a text (the views, the clipboard) and back.
inline QString bytesToText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// Whether the byte shows as a character of its own in the font: not below a blank, not a control character
// (7F..9F), and a glyph the font has and gives a width.
inline bool byteShows(uint8_t byte, const QFontMetrics &metrics)
{
    const QChar c = QChar::fromLatin1(char(byte));
    return byte >= 32 && c.isPrint() && metrics.inFont(c) && metrics.horizontalAdvance(c) > 0;
}

inline QByteArray textToBytes(const QString &text)
{
    return text.toLatin1();
}

inline QString hexPair(uint8_t byte)
{
    static const char digits[] = "0123456789ABCDEF";
    const char pair[2] = {digits[byte >> 4], digits[byte & 0x0F]};
    return QString::fromLatin1(pair, 2);
}

// 0..15 for a hexadecimal digit in either case, else -1.
inline int hexDigitValue(char key)
{
    const char c = char(QChar::fromLatin1(key).toUpper().toLatin1());
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ---- Key events as key codes and characters ---------------------------------------------------------------

struct KeyCode
{
    int qt;
    int code;
};

constexpr KeyCode keyCodes[] = {
    {Qt::Key_Backspace, 8},    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},      {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},       {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},     {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},       {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},      {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},      {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},         {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},        {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},       {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},       {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},      {Qt::Key_Meta, 91},
    {Qt::Key_Menu, 93},        {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145}, {Qt::Key_Semicolon, 186},
    {Qt::Key_Equal, 187},      {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},      {Qt::Key_Minus, 189},
    {Qt::Key_Period, 190},     {Qt::Key_Slash, 191},
    {Qt::Key_QuoteLeft, 192},  {Qt::Key_BracketLeft, 219},
    {Qt::Key_Backslash, 220},  {Qt::Key_BracketRight, 221},
    {Qt::Key_Apostrophe, 222},
};

// The virtual key code of a key event; 0 for a key without one.
inline int virtualKeyCode(const QKeyEvent *event)
{
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 48 + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 65 + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    for (const KeyCode &entry : keyCodes)
        if (entry.qt == key)
            return entry.code;
    return 0;
}

// The Qt key of a virtual key code (for a key event whose code a handler replaced).
inline int qtKeyOf(int code)
{
    if (code >= 48 && code <= 57)
        return Qt::Key_0 + (code - 48);
    if (code >= 65 && code <= 90)
        return Qt::Key_A + (code - 65);
    if (code >= 112 && code <= 135)
        return Qt::Key_F1 + (code - 112);
    for (const KeyCode &entry : keyCodes)
        if (entry.code == code)
            return entry.qt;
    return Qt::Key_unknown;
}

// Whether the key code is one of the keys that move a caret along a line: Home, End, Left and Right.
inline bool movesCaret(int code)
{
    const int key = qtKeyOf(code);
    return key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Left || key == Qt::Key_Right;
}

// The control character Ctrl with a letter types: 1 for A .. 26 for Z.
constexpr char controlCharacter(char letter)
{
    return char(letter - 'A' + 1);
}

// The modifier keys held, without the keypad flag.
inline Qt::KeyboardModifiers shiftState(const QKeyEvent *event)
{
    return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// The one-byte character a key event types: Ctrl with a letter gives the control character 1 .. 26,
// Backspace, Tab, Return and Escape give theirs, Delete none; otherwise the event's text when it is one
// Latin-1 character. Keys held with Alt or Meta type nothing.
inline bool keyCharacter(const QKeyEvent *event, char &character)
{
    const Qt::KeyboardModifiers shift = shiftState(event);
    if (shift & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int key = event->key();
    if (shift & Qt::ControlModifier) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            character = controlCharacter(char('A' + (key - Qt::Key_A)));
            return true;
        }
        return false;
    }
    switch (key) {
    case Qt::Key_Backspace:
        character = '\b';
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        character = '\t';
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        character = '\r';
        return true;
    case Qt::Key_Escape:
        character = '\x1b';
        return true;
    case Qt::Key_Delete:
        return false;
    default:
        break;
    }
    const QString text = event->text();
    if (text.size() != 1 || text.at(0).unicode() > 0xFF || text.at(0).unicode() < 32)
        return false;
    character = char(text.at(0).unicode());
    return true;
}

// A font whose every attribute counts as set, so that it does not follow the parent's font.
inline QFont ownFont(QFont font)
{
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

// Courier New, 12 points. Where the face is missing the fonts of the system stand in with a fixed-pitch one.
inline QFont courierNew12()
{
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(12);
    font.setStyleHint(QFont::TypeWriter);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

} // namespace hexshared
