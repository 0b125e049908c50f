/*
 * Implements two byte editors. THexEdit shows its bytes as rows made of an offset label,
 * hexadecimal pairs in groups and a character column. It draws them into an off-screen image that
 * paintEvent copies to the window. Keys and mouse events change the cursor (FCursorRow, and
 * FCursorCol counting two digit columns per byte), the selection (FSelAnchor, FSelLength) or FText
 * through the 1-based byte helpers, and then end in FinishMove or FinishEdit, which scroll to the
 * cursor and call Paint. THexLine instead rebuilds a hexadecimal line and a text line from its
 * FText and FByteIndex in UpdateEdits. Its two HexLineEditor parts pass their key, mouse-up and
 * focus events to THexLine's handlers first.
 */
#include "controls/HexControls.h"

#include "controls/DesignMode.h"
#include "controls/LclColor.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <functional>

namespace {

// ---- Byte strings with 1-based positions -----------------------------------------------------------------

// Deletes count bytes at position pos; nothing before position 1 or after the end is touched.
void deleteBytes(QByteArray &data, int64_t pos, int64_t count)
{
    // A position outside 1..size or a non-positive count deletes nothing.
    if (pos < 1 || pos > data.size() || count <= 0)
        return;
    // The count is cut to the bytes that remain from pos. With 4 bytes, pos 3 and count 10, the
    // count becomes 2 and bytes 3 and 4 (indexes 2 and 3) go.
    count = std::min<int64_t>(count, data.size() - pos + 1);
    data.remove(qsizetype(pos - 1), qsizetype(count));
}

// Inserts bytes before position pos; a position before 1 inserts at the start, one after the end appends.
void insertBytes(QByteArray &data, int64_t pos, const QByteArray &bytes)
{
    // With 5 bytes, pos 0 becomes 1 (insert at the front) and pos 9 becomes 6 (append).
    pos = std::clamp<int64_t>(pos, 1, int64_t(data.size()) + 1);
    data.insert(qsizetype(pos - 1), bytes);
}

// The bytes of positions start .. start + count - 1 that lie within the data.
QByteArray copyBytes(const QByteArray &data, int64_t start, int64_t count)
{
    // A start before 1 shortens the range rather than shifting it. With 5 bytes, start 0 and count
    // 3, first is 1 and end is min(3, 6) = 3, so only bytes 1 and 2 come back.
    const int64_t first = std::max<int64_t>(start, 1);
    const int64_t end = std::min<int64_t>(start + count, int64_t(data.size()) + 1);
    // A zero or negative count, or a start past the end, gives an empty array.
    if (end <= first)
        return {};
    return data.mid(qsizetype(first - 1), qsizetype(end - first));
}

// One character a byte: the system code page of the controls is Latin-1, so every byte value survives the
// way through a text (the views, the clipboard) and back.
QString bytesToText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// Whether the byte shows as a character of its own in the font: not below a blank, not a control character
// (7F..9F), and a glyph the font has and gives a width.
bool byteShows(uint8_t byte, const QFontMetrics &metrics)
{
    const QChar c = QChar::fromLatin1(char(byte));
    return byte >= 32 && c.isPrint() && metrics.inFont(c) && metrics.horizontalAdvance(c) > 0;
}

// One byte per character, the inverse of bytesToText for text that bytesToText made; the clipboard
// paths rely on it.
QByteArray textToBytes(const QString &text)
{
    return text.toLatin1();
}

QString hexPair(uint8_t byte)
{
    // The high nibble picks the first digit and the low nibble the second. Byte 0xA7 gives
    // digits[10] then digits[7], that is "A7".
    static const char digits[] = "0123456789ABCDEF";
    const char pair[2] = {digits[byte >> 4], digits[byte & 0x0F]};
    return QString::fromLatin1(pair, 2);
}

// 0..15 for a hexadecimal digit in either case, else -1.
int hexDigitValue(char key)
{
    // Upper-casing first lets 'b' count as 'B', giving 11. Anything outside 0-9 and A-F gives -1,
    // which the callers treat as "not a digit".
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
    // The Qt key of the pair.
    int qt;
    // The virtual key code that KeyDown, ProcessKey and the THexLine handlers switch on.
    int code;
};

// Holds only the keys outside the three contiguous ranges that virtualKeyCode computes. Some codes
// appear twice (9 for Tab and Backtab, 13 for Return and Enter, 187 for Equal and Plus). qtKeyOf
// takes the first match, so 9 maps back to Key_Tab, 13 to Key_Return and 187 to Key_Equal.
constexpr KeyCode keyCodes[] = {
    {Qt::Key_Backspace, 8},  {Qt::Key_Tab, 9},        {Qt::Key_Backtab, 9},     {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},     {Qt::Key_Shift, 16},     {Qt::Key_Control, 17},    {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},     {Qt::Key_CapsLock, 20},  {Qt::Key_Escape, 27},     {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},    {Qt::Key_PageDown, 34},  {Qt::Key_End, 35},        {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},      {Qt::Key_Up, 38},        {Qt::Key_Right, 39},      {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},     {Qt::Key_Insert, 45},    {Qt::Key_Delete, 46},     {Qt::Key_Meta, 91},
    {Qt::Key_Menu, 93},      {Qt::Key_NumLock, 144},  {Qt::Key_ScrollLock, 145}, {Qt::Key_Semicolon, 186},
    {Qt::Key_Equal, 187},    {Qt::Key_Plus, 187},     {Qt::Key_Comma, 188},     {Qt::Key_Minus, 189},
    {Qt::Key_Period, 190},   {Qt::Key_Slash, 191},    {Qt::Key_QuoteLeft, 192}, {Qt::Key_BracketLeft, 219},
    {Qt::Key_Backslash, 220}, {Qt::Key_BracketRight, 221}, {Qt::Key_Apostrophe, 222},
};

// The virtual key code of a key event; 0 for a key without one.
int virtualKeyCode(const QKeyEvent *event)
{
    const int key = event->key();
    // Digits map to 48..57, letters to 65..90 and F1..F24 to 112..135. Key_F3, for example, gives
    // 112 + 2 = 114.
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
int qtKeyOf(int code)
{
    // The inverse of the three ranges in virtualKeyCode. Any other code goes through the table,
    // and an unknown code gives Key_unknown.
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

// The modifier keys held, without the keypad flag.
Qt::KeyboardModifiers shiftState(const QKeyEvent *event)
{
    // Dropping the keypad flag lets a test such as shift == Qt::ControlModifier also hold for keys
    // on the keypad.
    return event->modifiers() &
           (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// The one-byte character a key event types: Ctrl with a letter gives the control character 1 .. 26,
// Backspace, Tab, Return and Escape give theirs, Delete none; otherwise the event's text when it is one
// Latin-1 character. Keys held with Alt or Meta type nothing.
bool keyCharacter(const QKeyEvent *event, char &character)
{
    // Alt or Meta held types nothing, whatever the key.
    const Qt::KeyboardModifiers shift = shiftState(event);
    if (shift & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int key = event->key();
    // With Ctrl, only letters type. Ctrl+C gives Key_C - Key_A + 1 = 3, and Ctrl+V gives 22.
    if (shift & Qt::ControlModifier) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            character = char(key - Qt::Key_A + 1);
            return true;
        }
        return false;
    }
    switch (key) {
    case Qt::Key_Backspace:
        character = 8;
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        character = 9;
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        character = 13;
        return true;
    case Qt::Key_Escape:
        character = 27;
        return true;
    // Delete types no character: it acts only through its key code in ProcessKey and the THexLine
    // key-down handlers.
    case Qt::Key_Delete:
        return false;
    default:
        break;
    }
    const QString text = event->text();
    // Text longer than one character, beyond Latin-1 or below a blank is refused. The control
    // characters this function does give come only from the cases above.
    if (text.size() != 1 || text.at(0).unicode() > 0xFF || text.at(0).unicode() < 32)
        return false;
    character = char(text.at(0).unicode());
    return true;
}

// A font whose every attribute counts as set, so that it does not follow the parent's font.
QFont ownFont(QFont font)
{
    // Marking every property as resolved keeps the font when a parent's font is set later, as
    // THexLine's constructor does for itself.
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

// Courier New, 12 points. Where the face is missing the fonts of the system stand in with a fixed-pitch one.
QFont courierNew12()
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

// The colours the editor is created with.
constexpr uint32_t defaultOfsetColor = 0xFF0000;
constexpr uint32_t defaultNumColor = 0x000000;
constexpr uint32_t defaultTextColor = 0x800080;
constexpr uint32_t defaultCursorIColor = 0x0000FF;
constexpr uint32_t defaultCursorOColor = 0x00FFFF;
constexpr uint32_t defaultSelectBkCol = 0x800000;
constexpr uint32_t defaultSelectTextCol = 0xFFFFFF;

} // namespace

// =============================================================================================================
// THexEdit
// =============================================================================================================

THexEdit::THexEdit(QWidget *parent)
    : QWidget(parent)
{
    FText.clear();
    setCursor(Qt::IBeamCursor);

    // The bars take no focus, so keys stay with the editor. The arrow cursor overrides the I-beam
    // set on the editor.
    HScrollBar = new QScrollBar(Qt::Horizontal, this);
    HScrollBar->setObjectName(QStringLiteral("HScrollBar"));
    HScrollBar->setFocusPolicy(Qt::NoFocus);
    HScrollBar->setCursor(Qt::ArrowCursor);
    HScrollBar->setSingleStep(10);
    HScrollBar->setPageStep(100);
    HScrollBar->setRange(0, 0);
    HScrollBar->setValue(0);
    VScrollBar = new QScrollBar(Qt::Vertical, this);
    VScrollBar->setObjectName(QStringLiteral("VScrollBar"));
    VScrollBar->setFocusPolicy(Qt::NoFocus);
    VScrollBar->setCursor(Qt::ArrowCursor);
    VScrollBar->setSingleStep(1);
    VScrollBar->setRange(0, 0);
    VScrollBar->setValue(0);
    // A user's scroll through either bar repaints everything through ScrollBarChange.
    // SetBarPosition blocks these signals when the editor moves a bar itself.
    connect(HScrollBar, &QScrollBar::valueChanged, this, &THexEdit::ScrollBarChange);
    connect(VScrollBar, &QScrollBar::valueChanged, this, &THexEdit::ScrollBarChange);

    setFocusPolicy(Qt::StrongFocus);
    FColor = lcl::toQColor(lcl::clWhite);
    setFont(courierNew12());
    FCursorLine = {};
    FCursorCol = 0;
    FCursorRow = 0;
    FEditMode = EdOverMode;
    FFullRepaint = true;
    FAutoClear = true;
    FHexActive = true;
    FColumns = 8;
    FInColumns = 1;
    FOfsetColor = lcl::toQColor(defaultOfsetColor);
    FNumColor = lcl::toQColor(defaultNumColor);
    FTextColor = lcl::toQColor(defaultTextColor);
    FCursorIColor = lcl::toQColor(defaultCursorIColor);
    FCursorOColor = lcl::toQColor(defaultCursorOColor);
    FSelectBkCol = lcl::toQColor(defaultSelectBkCol);
    FSelectTextCol = lcl::toQColor(defaultSelectTextCol);
    FText.clear();
    FNullChar = '.';
    FSelAnchor = 1;
    FSelLength = 0;
    // The geometry is set before AlignScrollBars so that the bars are laid out in the 300 x 150
    // box.
    setGeometry(0, 0, 300, 150);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    AlignScrollBars();
}

QSize THexEdit::sizeHint() const
{
    // The same size the constructor gives a new editor.
    return QSize(300, 150);
}

THexEdit::~THexEdit()
{
    FText.clear();
    // The bars are deleted here and their pointers cleared, so nothing later in teardown reaches a
    // deleted bar through them.
    delete HScrollBar;
    HScrollBar = nullptr;
    delete VScrollBar;
    VScrollBar = nullptr;
}

// ---- Properties ---------------------------------------------------------------------------------------------

void THexEdit::resetColor() { setColor(lcl::toQColor(lcl::clWhite)); }
// Every reset goes through its setter, so it repaints just as a write does.
void THexEdit::resetText() { setText(QByteArray()); }
void THexEdit::resetColumns() { setColumns(8); }
void THexEdit::resetInColumns() { setInColumns(1); }
void THexEdit::resetOfsetColor() { setOfsetColor(lcl::toQColor(defaultOfsetColor)); }
void THexEdit::resetNumColor() { setNumColor(lcl::toQColor(defaultNumColor)); }
void THexEdit::resetTextColor() { setTextColor(lcl::toQColor(defaultTextColor)); }
void THexEdit::resetCursorIColor() { setCursorIColor(lcl::toQColor(defaultCursorIColor)); }
void THexEdit::resetCursorOColor() { setCursorOColor(lcl::toQColor(defaultCursorOColor)); }
void THexEdit::resetSelectBkCol() { setSelectBkCol(lcl::toQColor(defaultSelectBkCol)); }
void THexEdit::resetSelectTextCol() { setSelectTextCol(lcl::toQColor(defaultSelectTextCol)); }
void THexEdit::resetNullChar() { setNullChar(QLatin1Char('.')); }
void THexEdit::resetAutoClear() { setAutoClear(true); }

void THexEdit::setColor(const QColor &value)
{
    // The background: the window is invalidated, the next paint event paints it.
    FColor = value;
    // Unlike the other setters this does not call Paint. The flag makes the next paintEvent draw
    // the whole picture.
    FWindowInvalid = true;
    update();
}

// The cursor and the selection stay where they were; Paint draws from whatever FText now holds.
void THexEdit::setText(const QByteArray &value)
{
    FText = value;
    Paint();
}

void THexEdit::setColumns(int32_t value)
{
    // At least 1 keeps the layout divisions such as c / (2 * FInColumns) and the row arithmetic
    // free of division by zero.
    FColumns = value < 1 ? 1 : value;
    Paint();
}

void THexEdit::setInColumns(int32_t value)
{
    // The same lower bound as Columns, for the bytes in each group.
    FInColumns = value < 1 ? 1 : value;
    Paint();
}

void THexEdit::setOfsetColor(const QColor &value)
{
    FOfsetColor = value;
    Paint();
}

void THexEdit::setNumColor(const QColor &value)
{
    FNumColor = value;
    Paint();
}

void THexEdit::setTextColor(const QColor &value)
{
    FTextColor = value;
    Paint();
}

void THexEdit::setCursorIColor(const QColor &value)
{
    FCursorIColor = value;
    Paint();
}

void THexEdit::setCursorOColor(const QColor &value)
{
    FCursorOColor = value;
    Paint();
}

void THexEdit::setSelectBkCol(const QColor &value)
{
    FSelectBkCol = value;
    Paint();
}

void THexEdit::setSelectTextCol(const QColor &value)
{
    FSelectTextCol = value;
    Paint();
}

// A false FFullRepaint asks Paint for a partial repaint without clearing. Paint sets the flag back
// to true when it finishes, so it covers this one paint only.
void THexEdit::setEditMode(TEditMode value)
{
    FEditMode = value;
    FFullRepaint = false;
    Paint();
}

void THexEdit::setNullChar(QChar value)
{
    FNullChar = uint8_t(value.toLatin1());
    FFullRepaint = false;
    Paint();
}

void THexEdit::setAutoClear(bool value)
{
    // Does not repaint; the next paint uses the new value.
    FAutoClear = value;
}

int32_t THexEdit::CursorPosition() const
{
    // The same 1-based numbering that setCursorPosition takes.
    return BytePosition();
}

void THexEdit::setCursorPosition(int32_t value)
{
    // Value 1 is the first byte. With 8 bytes a row and value 11, v is 10, so the column is (10 %
    // 8) * 2 = 4 (the high digit of the third byte) and the row is 1.
    const int64_t n = BytesPerRow();
    const int64_t v = int64_t(value) - 1;
    FCursorCol = int32_t((v % n) * 2);
    FCursorRow = int32_t(v / n);
    Paint();
}

// ---- Geometry ----------------------------------------------------------------------------------------------

int32_t THexEdit::FontHeight() const
{
    // Negative by convention, as a height in pixels. A 12-point font at 96 dpi gives -16. Callers
    // divide it by 4 and get a negative quarter-line (-4).
    const QFont f = font();
    if (f.pixelSize() > 0)
        return -f.pixelSize();
    return -qRound(f.pointSizeF() * logicalDpiY() / 72.0);
}

int32_t THexEdit::FontSize() const
{
    const QFont f = font();
    if (f.pointSize() > 0)
        return f.pointSize();
    // Converts a pixel-sized font back to points. 16 pixels at 96 dpi gives 12.
    return qRound(f.pixelSize() * 72.0 / logicalDpiY());
}

int32_t THexEdit::HBarHeight() const
{
    // A hidden bar takes no room.
    return HScrollBar->isHidden() ? 0 : HScrollBar->height();
}

int32_t THexEdit::VBarWidth() const
{
    return VScrollBar->isHidden() ? 0 : VScrollBar->width();
}

int32_t THexEdit::VisibleRows() const
{
    // q is negative, so a quarter line is taken off the height before the division. For example,
    // height 150, q -4 and no horizontal bar give (150 - 4 - 1) / RowHeight() rows.
    const int32_t q = FontHeight() / 4;
    return (height() + q - 1 - HBarHeight()) / RowHeight();
}

void THexEdit::UpdateMetrics()
{
    const QFontMetrics metrics(font(), this);
    // The width of a sample offset label, used as the left edge of the hexadecimal area.
    FCharWidth = metrics.horizontalAdvance(QStringLiteral("m"));
    FOffsetWidth = metrics.horizontalAdvance(QStringLiteral("00000:EE"));
    // Each group takes 2 * FInColumns digit cells plus one gap cell, and one more cell follows the
    // groups. With 8 groups of 1, a 10-pixel cell and an 80-pixel offset, the text column starts
    // at (3 * 8 + 1) * 10 + 80 = 330.
    FTextLeft = ((2 * FInColumns + 1) * FColumns + 1) * FCharWidth + FOffsetWidth;
}

void THexEdit::UpdateScrollBars()
{
    UpdateMetrics();
    const int32_t n = BytesPerRow();

    // How far the row (text column end = FTextLeft + n cells) sticks out past the width left by
    // the vertical bar. With n 8, cell 10, FTextLeft 330, width 300 and bar 16, this is 80 + 330 -
    // 300 + 16 = 126.
    int32_t over = FCharWidth * n + FTextLeft - width() + VScrollBar->width();
    if (over < 0)
        over = 0;
    // The extra 5 keeps a margin. The bar shows only when its maximum exceeds 5, that is when over
    // is positive. In the example the maximum is 131 and the page step 12.
    HScrollBar->setMaximum(over + 5);
    HScrollBar->setPageStep(over / 10);
    const bool hVisible = HScrollBar->maximum() > 5;
    // Visibility changes only when it differs. AlignScrollBars must then run again because the
    // vertical bar's height depends on whether the horizontal one shows.
    if (hVisible == HScrollBar->isHidden()) {
        HScrollBar->setVisible(hVisible);
        AlignScrollBars();
    }

    // The top row may go down to where the last rows fill the view. With 100 bytes, 8 a row and 6
    // visible rows, the maximum is 12 - 6 + 1 = 7.
    int32_t vMax = int32_t(FText.size()) / n - VisibleRows() + 1;
    if (vMax < 0)
        vMax = 0;
    VScrollBar->setMaximum(vMax);
    const bool vVisible = VScrollBar->maximum() > 0;
    if (vVisible == VScrollBar->isHidden()) {
        VScrollBar->setVisible(vVisible);
        AlignScrollBars();
    }
    // The visible-row count again, here with the horizontal bar's height counted even when it is
    // hidden.
    VScrollBar->setPageStep((height() + FontHeight() / 4 - 1 - HScrollBar->height()) / RowHeight());
}

void THexEdit::ScrollToCursor()
{
    UpdateMetrics();
    const int32_t visRows = VisibleRows();

    // The vertical position moves only when the cursor row is above the top row or below the last
    // visible one. With top 10, 6 visible rows and cursor row 17, the new top is 17 - 6 + 1 = 12,
    // so row 17 becomes the last.
    const int32_t vPos = VScrollBar->value();
    bool vMoves = false;
    int32_t newV = vPos;
    if (vPos > FCursorRow) {
        newV = FCursorRow;
        vMoves = true;
    } else if (FCursorRow - vPos > visRows - 1) {
        newV = FCursorRow - visRows + 1;
        vMoves = true;
    }
    if (vMoves) {
        if (newV < 0)
            newV = 0;
        // A real move shifts every row, so the next Paint must redraw all of it.
        if (newV != vPos)
            FFullRepaint = true;
        // Without signals the move does not trigger a Paint through ScrollBarChange; the caller
        // paints once afterwards.
        SetBarPosition(VScrollBar, newV);
    }

    const int32_t hPos = HScrollBar->value();
    const int32_t c = FCursorCol;
    const int32_t i = FInColumns;
    const int32_t cw = FCharWidth;
    const int32_t clientRight = hPos + width() - VBarWidth();
    bool hMoves = false;
    int32_t newH = hPos;
    if (FHexActive) {
        // c is the cursor's digit column and c / (2 * i) the number of gaps before it, so left is
        // the cell's pixel offset. With i = 1 and c = 5, g is 2 and left is (5 + 2) * cw +
        // FOffsetWidth. The view scrolls so that group g starts 5 pixels inside the left edge, or
        // ends 5 pixels inside the right edge.
        const int32_t g = (c / 2) / i;
        const int32_t left = (c + c / (2 * i)) * cw + FOffsetWidth;
        if (left < hPos) {
            newH = g * (2 * i + 1) * cw + FOffsetWidth - 5;
            hMoves = true;
        }
        const int32_t right = (c + c / (2 * i) + 1) * cw + FOffsetWidth;
        if (right > clientRight) {
            newH = (g * (2 * i + 1) + 2 * i) * cw + FOffsetWidth - width() + VBarWidth() + 5;
            hMoves = true;
        }
    } else {
        // In the text column a byte is one cell and c / 2 is the byte. The window checked runs
        // from the cell before the cursor to the end of the cursor's cell. With c = 6 and cw 10 it
        // runs from FTextLeft + 20 to FTextLeft + 40.
        const int32_t left = (c - 2) * cw / 2 + FTextLeft;
        if (left < hPos) {
            newH = left - 5;
            hMoves = true;
        }
        const int32_t right = (c + 2) * cw / 2 + FTextLeft;
        if (right > clientRight) {
            newH = right - width() + VBarWidth() + 5;
            hMoves = true;
        }
    }
    if (hMoves) {
        if (newH < 0)
            newH = 0;
        if (newH != hPos)
            FFullRepaint = true;
        SetBarPosition(HScrollBar, newH);
    }
}

void THexEdit::SetBarPosition(QScrollBar *bar, int value)
{
    // The blocker lets the signals through again when it goes out of scope.
    const QSignalBlocker detached(bar);
    bar->setValue(value);
}

void THexEdit::AlignScrollBars()
{
    // The horizontal bar takes the bottom edge, the vertical bar the right edge above it.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The horizontal bar is placed at the bottom even when hidden. The vertical bar is shortened
    // only when the horizontal one shows.
    const int bottom = HScrollBar->isHidden() ? 0 : extent;
    HScrollBar->setGeometry(0, height() - extent, width(), extent);
    VScrollBar->setGeometry(width() - extent, 0, extent, std::max(0, height() - bottom));
}

// ---- Painting ----------------------------------------------------------------------------------------------

bool THexEdit::CanPaint() const
{
    // Paint does nothing for an editor with no parent that is not shown.
    return parentWidget() != nullptr || isVisible();
}

void THexEdit::PrepareCanvas()
{
    // The canvas is sized in device pixels. An unchanged size keeps the old canvas, which partial
    // repaints rely on: they draw only over what changed.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (!FCanvas.isNull() && FCanvas.size() == pixels)
        return;
    // A grown window shows the background where nothing was drawn yet; what was drawn stays.
    QImage canvas(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    // Giving the image the widget's resolution lets a point-sized font paint on it at the size it
    // has on the widget.
    const int dotsPerMeterX = qRound(logicalDpiX() / 0.0254);
    const int dotsPerMeterY = qRound(logicalDpiY() / 0.0254);
    canvas.setDotsPerMeterX(dotsPerMeterX);
    canvas.setDotsPerMeterY(dotsPerMeterY);
    canvas.fill(FColor);
    if (!FCanvas.isNull()) {
        QPainter copy(&canvas);
        copy.drawImage(0, 0, FCanvas);
    }
    FCanvas = canvas;
}

void THexEdit::Paint()
{
    if (!CanPaint())
        return;
    // The bars are updated before their values are read below, because UpdateScrollBars can change
    // their ranges and visibility.
    PrepareCanvas();
    UpdateScrollBars();
    FBackColor = FColor;

    const QFontMetrics metrics(font(), this);
    const int32_t n = BytesPerRow();
    const int64_t l = FText.size();
    const int32_t fh = FontHeight();
    const int32_t rowH = RowHeight();
    const int32_t q = fh / 4;
    const int32_t visRows = VisibleRows();
    const int32_t vPos = VScrollBar->value();
    const int32_t hPos = HScrollBar->value();
    const int32_t fontSize = FontSize();
    const int32_t clientWidth = width();
    const int32_t clientHeight = height();

    // The selection is the half-open range [lo, hi) of 1-based positions. A backward selection
    // (anchor 10, length -3) is swapped to lo 7 and hi 10, which selects bytes 7 to 9.
    int64_t lo = FSelAnchor;
    int64_t hi = int64_t(FSelAnchor) + FSelLength;
    if (lo > hi)
        std::swap(lo, hi);
    const auto selected = [&](int64_t p) { return lo <= p && p < hi; };

    // The number of rows drawn below the top row. With 20 bytes and 8 a row it is min(2, visRows -
    // 1), so rows vPos to vPos + 2 are drawn. When the length is a multiple of n, one row past the
    // data is included, where the cursor can stand.
    const int64_t r = std::min<int64_t>(l / n, visRows - 1);

    QPainter painter(&FCanvas);
    painter.setFont(font());

    // Text on a cell of the brush colour.
    const auto textOut = [&](int x, int y, const QString &s, const QColor &brush, const QColor &fontColor) {
        // The cell's background is filled first, so the text stands on the brush colour whatever
        // was there before.
        painter.fillRect(QRect(x, y, metrics.horizontalAdvance(s), metrics.height()), brush);
        painter.setPen(fontColor);
        painter.drawText(QPoint(x, y + metrics.ascent()), s);
    };
    // The cursor underline: a line of the pen width along y.
    const int32_t penWidth = fontSize / 5;
    const auto line = [&](const TCursorLine &cursorLine, const QColor &colour) {
        const int thickness = std::max(1, penWidth);
        const int x1 = std::min(cursorLine.X1, cursorLine.X2);
        const int x2 = std::max(cursorLine.X1, cursorLine.X2);
        // The bar is centred on Y and spans the two x values in either order.
        painter.fillRect(QRect(x1, cursorLine.Y - thickness / 2, x2 - x1, thickness), colour);
    };

    // AutoClear clears the whole canvas. Otherwise only the area below the last drawn row is
    // cleared, when the rows reach the end of the data. The rest is overwritten cell by cell
    // below.
    if (FFullRepaint) {
        if (FAutoClear) {
            painter.fillRect(QRect(0, 0, clientWidth, clientHeight), FBackColor);
        } else if ((vPos + r + 1) * n + 1 > l) {
            const int top = int(rowH * (r + 1) - q);
            painter.fillRect(QRect(0, top, clientWidth, clientHeight - top), FBackColor);
        }
    }

    // Erase the underline of the last paint.
    line(FCursorLine, FBackColor);

    const QString blank = QStringLiteral(" ");
    for (int64_t i = vPos; i <= vPos + r; ++i) {
        // q is negative, so every row starts a quarter font height lower than its slot.
        const int y = int((i - vPos) * rowH - q);

        // Offset label.
        QString label = QString::number(i * n, 16).toUpper().rightJustified(5, QLatin1Char('0')) + QLatin1Char(':');
        // Without AutoClear nothing was cleared, so blanks before and after the label overwrite
        // what an earlier, wider picture left.
        if (!FAutoClear) {
            textOut(-hPos, y, blank, FBackColor, FOfsetColor);
            label += QStringLiteral("  ");
        }
        textOut(fontSize / 2 - hPos, y, label, FBackColor, FOfsetColor);

        // Hexadecimal area.
        int x = FOffsetWidth;
        for (int32_t j = 0; j < FColumns; ++j) {
            for (int32_t k = 1; k <= FInColumns; ++k) {
                // b is the 0-based byte, p its 1-based position and d its index within the row.
                // With n 8, row 2, group 1, k 2 and 2 bytes a group, b is 16 + 2 + 1 = 19, p is 20
                // and d is 3.
                const int64_t b = i * n + int64_t(j) * FInColumns + k - 1;
                const int64_t p = b + 1;
                const int32_t d = j * FInColumns + k - 1;
                // Two digit columns per byte, so FCursorCol / 2 is the cursor's byte in the row.
                const bool cursorHere = FCursorRow == i && d == FCursorCol / 2;
                if (b < l) {
                    const bool overCell = FHexActive && FEditMode == EdOverMode && cursorHere;
                    QColor brush = FBackColor;
                    QColor fontColor = FNumColor;
                    // The selection colours take precedence over the overwrite-cursor cell.
                    if (selected(p)) {
                        brush = FSelectBkCol;
                        fontColor = FSelectTextCol;
                    } else if (overCell) {
                        brush = FCursorOColor;
                    }
                    const QString pair = hexPair(uint8_t(FText.at(qsizetype(b))));
                    QString s = pair;
                    bool blankAfter = false;
                    // The last byte of a group normally carries a blank to clear its gap. The last
                    // selected byte and the overwrite cell get that blank separately in the
                    // background colour, so their coloured cell does not reach over the gap.
                    if (!FAutoClear && k == FInColumns) {
                        if (p == hi - 1 || overCell)
                            blankAfter = true;
                        else
                            s += blank;
                    }
                    textOut(x - hPos, y, s, brush, fontColor);
                    if (blankAfter)
                        textOut(x - hPos + metrics.horizontalAdvance(s), y, blank, FBackColor, FNumColor);
                    if (FHexActive && cursorHere) {
                        // The underline sits under one digit: under the second, it starts after
                        // the width of the first. y - fh is the cell's bottom, because fh is
                        // negative.
                        const bool secondDigit = (FCursorCol & 1) != 0;
                        TCursorLine cursorLine;
                        cursorLine.X1 = x + (secondDigit ? metrics.horizontalAdvance(pair.left(1)) : 0) - hPos;
                        cursorLine.Y = y - fh;
                        cursorLine.X2 = cursorLine.X1 + metrics.horizontalAdvance(pair.mid(secondDigit ? 1 : 0, 1));
                        line(cursorLine, FCursorIColor);
                        // Remembered so that the next paint can erase it.
                        FCursorLine = cursorLine;
                    }
                    x += 2 * FCharWidth;
                } else if (FFullRepaint && !FAutoClear) {
                    textOut(x - hPos, y, QStringLiteral("  "), FBackColor, FNumColor);
                    x += 2 * FCharWidth;
                }
            }
            // The gap cell after each group.
            x += FCharWidth;
        }
        // Clears the cell after the last group.
        if (!FAutoClear)
            textOut(x - FCharWidth - hPos, y, QStringLiteral("  "), FBackColor, FNumColor);

        // Text column.
        x = FTextLeft;
        for (int32_t j = 1; j <= n; ++j) {
            const int64_t p = i * n + j;
            const bool cursorHere = FCursorRow == i && j - 1 == FCursorCol / 2;
            if (p <= l) {
                const bool overCell = !FHexActive && FEditMode == EdOverMode && cursorHere;
                QColor brush = FBackColor;
                QColor fontColor = FTextColor;
                if (selected(p)) {
                    brush = FSelectBkCol;
                    fontColor = FSelectTextCol;
                } else if (overCell) {
                    brush = FCursorOColor;
                }
                const uint8_t byte = uint8_t(FText.at(qsizetype(p - 1)));
                // Bytes that do not show as a character of their own are drawn as FNullChar.
                const QString s(QChar::fromLatin1(char(byteShows(byte, metrics) ? byte : FNullChar)));
                textOut(x - hPos, y, s, brush, fontColor);
                if (!FHexActive && cursorHere) {
                    TCursorLine cursorLine;
                    cursorLine.X1 = x - hPos;
                    cursorLine.Y = y - fh;
                    cursorLine.X2 = x + metrics.horizontalAdvance(s) - hPos;
                    // A glyph of zero width would give an invisible underline, so a blank's width
                    // is used instead.
                    if (cursorLine.X2 == cursorLine.X1)
                        cursorLine.X2 = x + metrics.horizontalAdvance(blank) - hPos;
                    line(cursorLine, FCursorIColor);
                    FCursorLine = cursorLine;
                }
                x += FCharWidth;
            } else if (FFullRepaint && !FAutoClear) {
                textOut(x - hPos, y, blank, FBackColor, FTextColor);
                x += FCharWidth;
            }
        }
        if (!FAutoClear)
            textOut(x - hPos, y, blank, FBackColor, FTextColor);
    }
    painter.end();

    // Every paint ends with the default set again. Callers that want a partial repaint set it to
    // false just before calling Paint.
    FFullRepaint = true;
    // Inside paintEvent the canvas is copied right afterwards, and a repaint there would recurse.
    // Elsewhere repaint shows the new picture at once.
    if (!FInPaintEvent && isVisible())
        repaint();
}

void THexEdit::ScrollBarChange()
{
    // A scroll by the user moves every row, so a full Paint follows.
    Paint();
}

void THexEdit::paintEvent(QPaintEvent *)
{
    const QSize pixels = (QSizeF(size()) * devicePixelRatioF()).toSize();
    // The picture is redrawn only when the window needs it; otherwise the stored canvas is just
    // copied.
    if (FWindowInvalid || FCanvas.size() != pixels) {
        // The window needs painting (invalidated, new or resized): the whole picture is drawn.
        FWindowInvalid = false;
        FInPaintEvent = true;
        Paint();
        FInPaintEvent = false;
    }
    QPainter painter(this);
    // The canvas is still null while CanPaint has kept Paint from ever preparing it.
    if (FCanvas.isNull())
        painter.fillRect(rect(), FColor);
    else
        painter.drawImage(0, 0, FCanvas);
}

void THexEdit::resizeEvent(QResizeEvent *)
{
    Resize();
}

void THexEdit::Resize()
{
    // The bars are aligned even inside the form designer. When ostrik::inFormDesigner holds, the
    // method stops there.
    AlignScrollBars();
    if (ostrik::inFormDesigner(this))
        return;
    UpdateScrollBars();
    ScrollToCursor();
    FFullRepaint = true;
    Paint();
}

void THexEdit::changeEvent(QEvent *event)
{
    switch (event->type()) {
    // A style change can change the bar extent, so the bars are laid out again before the whole
    // window is invalidated.
    case QEvent::StyleChange:
        AlignScrollBars();
        [[fallthrough]];
    case QEvent::FontChange:
    case QEvent::PaletteChange:
        FWindowInvalid = true;
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

// ---- Keyboard ----------------------------------------------------------------------------------------------

bool THexEdit::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // The editor wants Tab (and the arrows and characters) itself: Tab switches the area.
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        // Without this, QWidget::event would use Tab to move the focus, and ProcessKey would never
        // see it.
        if (keyEvent->key() == Qt::Key_Tab || keyEvent->key() == Qt::Key_Backtab) {
            keyPressEvent(keyEvent);
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Keys the editor acts on go to the editor rather than to a shortcut of the window.
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int key = virtualKeyCode(keyEvent);
        const Qt::KeyboardModifiers shift = shiftState(keyEvent);
        char character = 0;
        // The keys ProcessKey acts on. 65, 67, 79, 84, 86 and 88 are the letters A, C, O, T, V and
        // X from virtualKeyCode, taken only with Ctrl alone. Any character typed without Ctrl is
        // also claimed.
        const bool own = key == 8 || key == 9 || (key >= 33 && key <= 40) || key == 45 || key == 46 ||
                         (shift == Qt::ControlModifier &&
                          (key == 65 || key == 67 || key == 79 || key == 84 || key == 86 || key == 88)) ||
                         (!(shift & Qt::ControlModifier) && keyCharacter(keyEvent, character));
        if (own) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void THexEdit::keyPressEvent(QKeyEvent *event)
{
    // KeyDown sets the code to 0 for the keys it consumes (Backspace, the movement keys, Delete)
    // or when an OnKeyDown handler clears it. The event then ends here and never reaches KeyPress.
    int key = virtualKeyCode(event);
    const Qt::KeyboardModifiers shift = shiftState(event);
    if (key != 0) {
        KeyDown(key, shift);
        if (key == 0) {
            event->accept();
            return;
        }
    }
    // Keys that KeyDown leaves nonzero also reach KeyPress. A plain letter key, whose code 65..90
    // does nothing in ProcessKey without Ctrl, is typed here.
    char character = 0;
    if (keyCharacter(event, character)) {
        KeyPress(character);
        event->accept();
        return;
    }
    // A key the editor left alone travels on to the parent.
    event->ignore();
}

void THexEdit::keyReleaseEvent(QKeyEvent *event)
{
    int key = virtualKeyCode(event);
    if (key != 0)
        emit OnKeyUp(this, key, shiftState(event));
    QWidget::keyReleaseEvent(event);
}

void THexEdit::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // A handler may change or clear the key before ProcessKey sees it.
    emit OnKeyDown(this, key, shift);
    if (key != 0)
        ProcessKey(key, shift);
    // Only these codes are consumed. Tab, Insert and the Ctrl letters go on to keyCharacter, where
    // their control characters (below 32 and not hex digits) type nothing.
    if (key == 8 || (key >= 33 && key <= 40) || key == 46)
        key = 0;
}

void THexEdit::ProcessKey(int &key, Qt::KeyboardModifiers shift)
{
    // An exact match, so Ctrl+Shift+C is not Ctrl+C.
    const bool ctrlAlone = shift == Qt::ControlModifier;
    switch (key) {
    case 8: // Backspace
        if (HasSelection()) {
            DeleteKey();
            break;
        }
        // Nothing lies before the first byte to delete.
        if (BytePosition() - 1 <= 0)
            break;
        deleteBytes(FText, BytePosition() - 1, 1);
        // In the hexadecimal area a byte is two digit columns, so the two StepLeft calls move one
        // byte. In the text area the single StepLeft below already moves by two columns.
        if (FHexActive)
            StepLeft({});
        FinishEdit();
        StepLeft(shift);
        break;
    case 9: // Tab
        // The cursor keeps its byte and digit column; only the active area and the underline
        // change.
        FHexActive = !FHexActive;
        FFullRepaint = false;
        ScrollToCursor();
        Paint();
        break;
    case 33: // Page Up
        // Moves by one row less than a page. Going above the first row puts the cursor on the
        // first byte.
        FCursorRow = FCursorRow - VisibleRows() + 1;
        if (FCursorRow < 0) {
            FCursorCol = 0;
            FCursorRow = 0;
        }
        FinishMove(shift);
        break;
    case 34: // Page Down
        FCursorRow = FCursorRow + VisibleRows() - 1;
        // Clamping keeps the cursor from landing past the last byte.
        ClampToEnd();
        FinishMove(shift);
        break;
    case 35: // End
        // Ctrl+End scrolls to the right edge without moving the cursor.
        if (ctrlAlone) {
            HScrollBar->setValue(HScrollBar->maximum());
            Paint();
        } else {
            const int32_t l = int32_t(FText.size());
            // The second digit of the last byte. With 20 bytes and 8 a row this is column (19 % 8)
            // * 2 + 1 = 7 on row 2.
            FCursorCol = ((l - 1) % BytesPerRow()) * 2 + 1;
            FCursorRow = (l - 1) / BytesPerRow();
            FinishMove(shift);
        }
        break;
    case 36: // Home
        if (ctrlAlone) {
            HScrollBar->setValue(0);
            Paint();
        } else {
            FCursorCol = 0;
            FCursorRow = 0;
            FinishMove(shift);
        }
        break;
    case 37: // Left
        StepLeft(shift);
        break;
    case 38: // Up
        FCursorRow -= 1;
        if (FCursorRow < 0) {
            FCursorCol = 0;
            FCursorRow = 0;
        }
        FinishMove(shift);
        break;
    case 39: // Right
        StepRight(shift);
        break;
    case 40: // Down
        FCursorRow += 1;
        ClampToEnd();
        FinishMove(shift);
        break;
    case 45: // Insert
        // Toggles between insert and overwrite; the partial repaint redraws the cursor cell in the
        // new mode.
        FEditMode = FEditMode == EdInsertMode ? EdOverMode : EdInsertMode;
        FFullRepaint = false;
        Paint();
        break;
    case 46: // Delete
        DeleteKey();
        break;
    case 65: // Ctrl+A
        if (ctrlAlone) {
            // Anchor 1 with the full length selects the range [1, size + 1), that is every byte.
            FSelAnchor = 1;
            FSelLength = int32_t(FText.size());
            FFullRepaint = true;
            Paint();
        }
        break;
    case 67: // Ctrl+C
        if (ctrlAlone)
            CopyToClipboard();
        break;
    case 79: // Ctrl+O
        if (ctrlAlone) {
            HScrollBar->setValue(0);
            FFullRepaint = true;
            Paint();
        }
        break;
    case 84: // Ctrl+T
        if (ctrlAlone) {
            HScrollBar->setValue(HScrollBar->maximum());
            FFullRepaint = true;
            Paint();
        }
        break;
    case 86: // Ctrl+V
        if (ctrlAlone)
            PasteFromClipboard();
        break;
    case 88: // Ctrl+X
        if (ctrlAlone)
            CutToClipboard();
        break;
    default:
        break;
    }
}

void THexEdit::UpdateSelection(Qt::KeyboardModifiers shift)
{
    // Shift alone extends the selection from the anchor to the cursor. With anchor 5 and the
    // cursor on byte 9, bytes 5 to 8 are selected. Any other modifier set drops the selection and
    // puts the anchor on the cursor.
    if (shift == Qt::ShiftModifier) {
        FSelLength = BytePosition() - FSelAnchor;
    } else {
        FSelAnchor = BytePosition();
        FSelLength = 0;
    }
}

void THexEdit::FinishMove(Qt::KeyboardModifiers shift)
{
    UpdateSelection(shift);
    // A move changes no data, so the repaint is partial. FinishEdit repaints fully because the
    // data changed.
    FFullRepaint = false;
    ScrollToCursor();
    Paint();
}

void THexEdit::FinishEdit()
{
    // The length may have changed, so the bar ranges are updated before the cursor is scrolled
    // into view.
    UpdateScrollBars();
    ScrollToCursor();
    FFullRepaint = true;
    Paint();
}

void THexEdit::ClampToEnd()
{
    const int32_t l = int32_t(FText.size());
    // A cursor past the data goes to the second digit of the last byte.
    if (BytePosition() > l) {
        FCursorCol = ((l - 1) % BytesPerRow()) * 2 + 1;
        FCursorRow = (l - 1) / BytesPerRow();
    }
}

void THexEdit::CursorToSelectionStart(int32_t start)
{
    // Puts the cursor on the second digit of byte start.
    FCursorCol = ((start - 1) % BytesPerRow()) * 2 + 1;
    FCursorRow = (start - 1) / BytesPerRow();
}

void THexEdit::StepLeft(Qt::KeyboardModifiers shift)
{
    // Going left past the row start wraps to the last digit of the row above. Going left past the
    // first row stops at the first byte.
    FCursorCol -= FHexActive ? 1 : 2;
    if (FCursorCol < 0) {
        FCursorCol = 2 * BytesPerRow() - 1;
        FCursorRow -= 1;
        if (FCursorRow < 0) {
            FCursorCol = 0;
            FCursorRow = 0;
        }
    }
    FinishMove(shift);
}

void THexEdit::StepRight(Qt::KeyboardModifiers shift)
{
    // Going right past the row end wraps to the next row. ClampToEnd then keeps the cursor within
    // the data.
    FCursorCol += FHexActive ? 1 : 2;
    if (FCursorCol > 2 * BytesPerRow() - 1) {
        FCursorCol = 0;
        FCursorRow += 1;
    }
    ClampToEnd();
    FinishMove(shift);
}

void THexEdit::DeleteSelection()
{
    // The start is taken before the bytes go, and the cursor is placed there, because the
    // selection methods would no longer give it afterwards.
    const int32_t start = SelectionStart();
    CursorToSelectionStart(start);
    deleteBytes(FText, start, SelectionCount());
    FSelLength = 0;
}

void THexEdit::DeleteKey()
{
    // Without a selection, the byte under the cursor goes.
    if (!HasSelection())
        deleteBytes(FText, BytePosition(), 1);
    else
        DeleteSelection();
    FinishEdit();
}

void THexEdit::PlaceCursorOnData()
{
    // Keeps the cursor's digit (high or low) while moving it onto the data.
    const int32_t n = BytesPerRow();
    const int32_t digit = FCursorCol & 1;
    int32_t target = BytePosition();
    // A cursor before the data goes to the first byte. One after the data gets a zero byte
    // appended and stands on it. A cursor already on data is left where it is.
    if (target < 1) {
        target = 1;
    } else if (target > FText.size()) {
        FText.append('\0');
        target = int32_t(FText.size());
    } else {
        return;
    }
    FCursorCol = ((target - 1) % n) * 2 + digit;
    FCursorRow = (target - 1) / n;
}

void THexEdit::TypeHexDigit(int value)
{
    // A selection is replaced by one new byte, whose high digit is the one typed.
    if (HasSelection()) {
        const int32_t start = SelectionStart();
        DeleteSelection();
        insertBytes(FText, start, QByteArray(1, char(value << 4)));
        FinishEdit();
        return;
    }
    if (FEditMode == EdOverMode) {
        // In overwrite mode an empty editor first gets one zero byte, and the cursor goes to its
        // high digit.
        if (FText.isEmpty()) {
            FText = QByteArray(1, '\0');
            FCursorCol = 0;
        } else {
            PlaceCursorOnData();
        }
        const int32_t p = BytePosition();
        const uint8_t old = uint8_t(FText.at(p - 1));
        const bool low = (FCursorCol & 1) != 0;
        // Only the digit under the cursor changes. For old byte 0x4B and digit 7, the high digit
        // gives 0x7B and the low digit gives 0x47.
        FText[p - 1] = char(low ? (old & 0xF0) | value : (value << 4) | (old & 0x0F));
        // Filling the last byte's low digit appends a zero byte, so the cursor can step on to it.
        if (p == FText.size() && low)
            FText.append('\0');
        FFullRepaint = false;
        StepRight({});
        return;
    }
    // Insert mode. A cursor before the data inserts at its start, one after it at its end.
    if (BytePosition() < 1)
        PlaceCursorOnData();
    const int32_t p = BytePosition();
    // In insert mode a low digit on an existing byte replaces that byte's low digit. Anything else
    // inserts a new byte whose high digit is the digit typed, with the cursor moved to its high
    // digit.
    if ((FCursorCol & 1) != 0 && !FText.isEmpty() && p <= FText.size()) {
        FText[p - 1] = char((uint8_t(FText.at(p - 1)) & 0xF0) | value);
    } else {
        // A low digit with no byte to go to starts a new byte, as a high digit does.
        FCursorCol -= FCursorCol & 1;
        insertBytes(FText, p, QByteArray(1, char(value << 4)));
        UpdateScrollBars();
        ScrollToCursor();
        Paint();
    }
    FFullRepaint = false;
    // After the last byte's low digit the cursor steps back to that byte's high digit instead of
    // past the end. Otherwise it steps right.
    if (p == FText.size() && (FCursorCol & 1) != 0)
        StepLeft({});
    else
        StepRight({});
}

void THexEdit::TypeCharacter(uint8_t byte)
{
    // A selection is replaced by the typed byte, and a full repaint shows the shortened data.
    if (HasSelection()) {
        const int32_t start = SelectionStart();
        DeleteSelection();
        insertBytes(FText, start, QByteArray(1, char(byte)));
        UpdateScrollBars();
        ScrollToCursor();
        StepRight({});
        FFullRepaint = true;
        Paint();
        return;
    }
    if (FEditMode == EdInsertMode) {
        if (BytePosition() < 1)
            PlaceCursorOnData();
        // In insert mode the byte goes in before the cursor's byte, which moves one position on.
        insertBytes(FText, BytePosition(), QByteArray(1, char(byte)));
        Paint();
    } else {
        if (FText.isEmpty()) {
            FText = QByteArray(1, char(byte));
        } else {
            PlaceCursorOnData();
            FText[BytePosition() - 1] = char(byte);
        }
        // In overwrite mode, typing on the last byte appends a zero byte so the cursor can step on
        // to it.
        if (BytePosition() == FText.size()) {
            FText.append('\0');
            ScrollToCursor();
        }
    }
    FFullRepaint = false;
    StepRight({});
}

void THexEdit::KeyPress(char &key)
{
    emit OnKeyPress(this, key);
    // Data that is empty puts the cursor at its origin, so the digit or character lands on the
    // first byte.
    if (FText.isEmpty()) {
        FCursorCol = 0;
        FCursorRow = 0;
    }
    // The hexadecimal area takes only hex digits. The text area takes any character from a blank
    // up; the control characters from Ctrl letters are dropped here.
    if (FHexActive) {
        const int value = hexDigitValue(key);
        if (value >= 0)
            TypeHexDigit(value);
    } else if (uint8_t(key) >= 32) {
        TypeCharacter(uint8_t(key));
    }
    // The data may have grown or shrunk, so the scroll ranges follow.
    UpdateScrollBars();
}

// ---- Clipboard ---------------------------------------------------------------------------------------------

void THexEdit::CopyToClipboard()
{
    if (!HasSelection())
        return;
    // The selected bytes go to the clipboard as Latin-1 text, one character per byte.
    QGuiApplication::clipboard()->setText(bytesToText(copyBytes(FText, SelectionStart(), SelectionCount())));
}

void THexEdit::CutToClipboard()
{
    if (!HasSelection())
        return;
    // The copy runs first, while the selection still exists.
    CopyToClipboard();
    DeleteSelection();
    FinishEdit();
}

void THexEdit::PasteFromClipboard()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *mime = clipboard->mimeData();
    if (mime == nullptr || !mime->hasText())
        return;
    // Each character of the text becomes one byte. The bytes replace the selection, or go in
    // before the cursor's byte when nothing is selected.
    const QByteArray bytes = textToBytes(clipboard->text());
    if (!HasSelection()) {
        insertBytes(FText, BytePosition(), bytes);
    } else {
        const int32_t start = SelectionStart();
        DeleteSelection();
        insertBytes(FText, start, bytes);
    }
    FinishEdit();
}

// ---- Mouse -------------------------------------------------------------------------------------------------

void THexEdit::PlaceCursor(int x, int y, bool dragging)
{
    UpdateMetrics();
    const int32_t n = BytesPerRow();
    const int32_t l = int32_t(FText.size());
    const int32_t q = FontHeight() / 4;
    // Positions are taken in content coordinates, so the horizontal scroll is added.
    const int32_t xv = x + HScrollBar->value();
    // q is negative, so a point is counted in the row whose drawn cells it falls on rather than in
    // its slot.
    int32_t row = (y + q) / RowHeight() + VScrollBar->value();
    if (row < 0)
        row = 0;
    // A row at or past the last data row becomes the last row, and the column is limited to the
    // second digit of the last byte.
    const auto limitToData = [&] {
        if (FCursorRow >= (l - 1) / n) {
            FCursorRow = (l - 1) / n;
            FCursorCol = std::min(FCursorCol, ((l - 1) % n) * 2 + 1);
        }
    };

    // Only a point inside the hexadecimal area places the cursor there. The offset column, and the
    // gap before the text column, leave the cursor alone.
    if (FOffsetWidth < xv && xv < (2 * FInColumns + 1) * FColumns * FCharWidth + FOffsetWidth) {
        const int32_t c = (xv - FOffsetWidth) / FCharWidth;
        // Every group takes 2 * FInColumns + 1 cells, one of them a gap, so the gaps are
        // subtracted. With groups of 1, cell 4 gives 4 - 1 = 3 (the second digit of the second
        // byte). The gap cell 2 gives column 2, the high digit of the next byte.
        FCursorCol = c - c / (2 * FInColumns + 1);
        // Dragging within 5 pixels of the top edge moves the cursor to the row above, so the view
        // scrolls up as the drag goes on.
        FCursorRow = dragging && y < 5 ? std::max(0, row - 1) : row;
        limitToData();
        FHexActive = true;
        ScrollToCursor();
        FFullRepaint = false;
        Paint();
    }
    if (FTextLeft < xv && xv < FCharWidth * n + FTextLeft) {
        // A byte is one cell here, so the column is twice the cell index, and the right half of a
        // cell gives the odd (second) digit. An offset of 35 pixels with 10-pixel cells gives
        // column 7, which is byte 3 of the row.
        FCursorCol = 2 * (xv - FTextLeft) / FCharWidth;
        FCursorRow = row;
        limitToData();
        FHexActive = false;
        ScrollToCursor();
        FFullRepaint = false;
        Paint();
    }
}

void THexEdit::MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    // The editor takes focus before the cursor is placed. The selection then collapses onto the
    // new cursor position, which becomes the anchor.
    setFocus(Qt::MouseFocusReason);
    PlaceCursor(x, y, false);
    UpdateSelection({});
}

void THexEdit::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y)
{
    // Only a drag with the left button alone and no modifier selects.
    if (buttons != Qt::LeftButton || shift != Qt::NoModifier)
        return;
    PlaceCursor(x, y, true);
    // Treated like Shift movement: the selection runs from the anchor set on mouse down to the
    // cursor.
    UpdateSelection(Qt::ShiftModifier);
}

void THexEdit::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    PlaceCursor(x, y, false);
}

void THexEdit::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
    event->accept();
}

void THexEdit::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    MouseMove(event->buttons(), event->modifiers(), pos.x(), pos.y());
    event->accept();
}

void THexEdit::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    MouseUp(event->button(), event->modifiers(), pos.x(), pos.y());
    // The click is reported only when the left button is released over the editor.
    if (event->button() == Qt::LeftButton && rect().contains(pos))
        emit OnClick(this);
    event->accept();
}

void THexEdit::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    emit OnEnter(this);
}

void THexEdit::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    emit OnExit(this);
}

// =============================================================================================================
// THexLine
// =============================================================================================================

namespace {

int selStart(const QLineEdit *edit)
{
    // Without a selection the caret counts as the start.
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

int selLength(const QLineEdit *edit)
{
    return edit->hasSelectedText() ? edit->selectionLength() : 0;
}

// The caret to a position (kept within the text); the selection goes.
void setSelStart(QLineEdit *edit, int position)
{
    // Setting the caret drops any selection.
    edit->setCursorPosition(std::clamp(position, 0, int(edit->text().size())));
}

// The selection from the caret's start for length characters; 0 leaves just the caret.
void setSelLength(QLineEdit *edit, int length)
{
    // The selection runs forward from the current start.
    const int start = std::min(selStart(edit), int(edit->text().size()));
    if (length <= 0)
        edit->setCursorPosition(start);
    else
        edit->setSelection(start, length);
}

} // namespace

// One line of a THexLine: a read-only edit whose key, mouse-up and enter events go to the owner's handlers
// first, and which shows its caret although it is read-only (typing goes where the caret stands).
class HexLineEditor : public QLineEdit
{
public:
    explicit HexLineEditor(QWidget *parent)
        : QLineEdit(parent)
    {
        // The caret is drawn in paintEvent, so every caret move needs a repaint.
        connect(this, &QLineEdit::cursorPositionChanged, this, [this] { update(); });
    }

    // The hooks the owning THexLine sets. A key hook may clear its key or character to stop the
    // edit acting on the event.
    std::function<void(QObject *, char &)> keyPress;
    std::function<void(QObject *, int &, Qt::KeyboardModifiers)> keyDown;
    std::function<void(QObject *, int &, Qt::KeyboardModifiers)> keyUp;
    std::function<void()> mouseUp;
    std::function<void()> enter;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const Qt::KeyboardModifiers shift = shiftState(event);
        const int original = virtualKeyCode(event);
        int key = original;
        // A key-down hook that clears the key consumes the event, so neither the character hook
        // nor the edit sees it.
        if (key != 0 && keyDown) {
            keyDown(this, key, shift);
            if (key == 0) {
                event->accept();
                return;
            }
        }
        char character = 0;
        // A character hook that clears the character consumes the event. Otherwise the edit gets
        // the key, but being read-only it only moves the caret or selects.
        if (keyCharacter(event, character) && keyPress) {
            keyPress(this, character);
            if (character == 0) {
                event->accept();
                return;
            }
        }
        // A hook that changed the key gets its new key acted on, with the same modifiers. The
        // original event takes over whether that replacement was accepted.
        if (key != original) {
            // A handler replaced the key: the edit acts on the new one.
            QKeyEvent replaced(QEvent::KeyPress, qtKeyOf(key), event->modifiers());
            QLineEdit::keyPressEvent(&replaced);
            event->setAccepted(replaced.isAccepted());
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void keyReleaseEvent(QKeyEvent *event) override
    {
        int key = virtualKeyCode(event);
        if (key != 0 && keyUp)
            keyUp(this, key, shiftState(event));
        QLineEdit::keyReleaseEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The base class runs first, so the hook reads the caret and selection that the click
        // left.
        QLineEdit::mouseReleaseEvent(event);
        if (mouseUp)
            mouseUp();
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        if (enter)
            enter();
    }

    void paintEvent(QPaintEvent *event) override
    {
        QLineEdit::paintEvent(event);
        // The caret is drawn only while the edit has focus and nothing is selected: a 1-pixel line
        // at the centre of the cursor rectangle.
        if (hasFocus() && !hasSelectedText()) {
            QPainter painter(this);
            const QRect caret = cursorRect();
            painter.fillRect(QRect(caret.center().x(), caret.top(), 1, caret.height()),
                             palette().color(QPalette::Text));
        }
    }
};

THexLine::THexLine(QWidget *parent)
    : QGroupBox(parent)
{
    setGeometry(0, 0, 200, 150);
    setFocusPolicy(Qt::NoFocus);
    auto *hexEdit = new HexLineEditor(this);
    auto *textEdit = new HexLineEditor(this);
    FHexEdit = hexEdit;
    FTextEdit = textEdit;
    FHexLabel = new QLabel(this);
    FTextLabel = new QLabel(this);
    FHexEdit->setObjectName(QStringLiteral("HexEdit"));
    FTextEdit->setObjectName(QStringLiteral("TextEdit"));
    FHexLabel->setObjectName(QStringLiteral("HexLabel"));
    FTextLabel->setObjectName(QStringLiteral("TextLabel"));
    // The group box's contents rectangle, from the style. Every part below is placed relative to
    // it.
    const QPoint origin = ClientOrigin();

    // Marked fully resolved, so the setFont on the box below does not replace the labels' or
    // edits' fonts.
    FHexLabel->setFont(ownFont(QApplication::font(FHexLabel)));
    FHexLabel->setText(QStringLiteral("Hex"));
    FHexLabel->adjustSize();
    FHexLabel->move(origin + QPoint(10, 5));

    // The edits are read-only: every change to the bytes goes through THexLine's handlers and
    // UpdateEdits.
    const auto setUpEdit = [&](HexLineEditor *edit, uint32_t colour) {
        edit->setFont(ownFont(courierNew12()));
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, lcl::toQColor(colour));
        edit->setPalette(palette);
        edit->setReadOnly(true);
        edit->resize(width() - 20, edit->sizeHint().height());
        edit->enter = [this] { EditEnter(); };
    };
    setUpEdit(hexEdit, 0xFF0000);
    // The parts stack downwards: the hex label 5 pixels in, the hex edit 10 below the label, the
    // text label 10 below the hex edit, and the text edit 5 below that label.
    hexEdit->move(origin + QPoint(10, FHexLabel->height() + 10));
    hexEdit->keyPress = [this](QObject *sender, char &key) { HexEditKeyPress(sender, key); };
    hexEdit->keyDown = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        HexEditKeyDown(sender, key, shift);
    };
    hexEdit->keyUp = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        HexEditKeyUp(sender, key, shift);
    };
    hexEdit->mouseUp = [this] { HexEditMouseUp(); };

    FTextLabel->setFont(ownFont(QApplication::font(FTextLabel)));
    FTextLabel->setText(QStringLiteral("Text"));
    FTextLabel->adjustSize();
    FTextLabel->move(origin + QPoint(10, FHexEdit->y() - origin.y() + FHexEdit->height() + 10));

    setUpEdit(textEdit, 0x800080);
    textEdit->move(origin + QPoint(10, FTextLabel->y() - origin.y() + FTextLabel->height() + 5));
    textEdit->keyPress = [this](QObject *sender, char &key) { TextEditKeyPress(sender, key); };
    textEdit->keyDown = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        TextEditKeyDown(sender, key, shift);
    };
    textEdit->keyUp = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        TextEditKeyUp(sender, key, shift);
    };
    textEdit->mouseUp = [this] { TextEditMouseUp(); };

    // The contents end 30 pixels below the text edit.
    SetClientHeight(FTextEdit->y() - origin.y() + FTextEdit->height() + 30);
    setFont(ownFont(QApplication::font(this)));
    SetText(QByteArray());
    NullChar = '.';
    // Recorded after the height is fixed, as the size the sizeHint reports.
    FCreatedSize = size();
    // The height stays fixed in a layout; the width follows it, and Resize fits the edits to it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Focus changes anywhere in the application decide OnEnter and OnExit for the box as a whole.
    connect(qApp, &QApplication::focusChanged, this, &THexLine::FocusChanged);
}

QSize THexLine::sizeHint() const
{
    return FCreatedSize;
}

THexLine::~THexLine()
{
    // Focus changes stop reaching FocusChanged before the parts are destroyed.
    disconnect(qApp, nullptr, this, nullptr);
    // Nothing may reach the handlers while the parts go.
    for (QLineEdit *edit : {FHexEdit, FTextEdit}) {
        auto *editor = static_cast<HexLineEditor *>(edit);
        editor->keyPress = nullptr;
        editor->keyDown = nullptr;
        editor->keyUp = nullptr;
        editor->mouseUp = nullptr;
        editor->enter = nullptr;
    }
    // The parts are deleted and their pointers cleared here rather than left to the QObject
    // parent.
    delete FHexEdit;
    FHexEdit = nullptr;
    delete FTextEdit;
    FTextEdit = nullptr;
    delete FHexLabel;
    FHexLabel = nullptr;
    delete FTextLabel;
    FTextLabel = nullptr;
}

QPoint THexLine::ClientOrigin() const
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // Where the box's contents start, below its title and frame.
    return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this).topLeft();
}

void THexLine::SetClientHeight(int value)
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect contents = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
    // The frame and title around the contents are added. For a box 150 high with contents 120
    // high, a value of 100 makes it 130.
    resize(width(), value + (height() - contents.height()));
}

void THexLine::SetText(const QByteArray &value)
{
    FText = value;
    // Carets go to the start and FByteIndex to 0 before UpdateEdits rebuilds both lines from the
    // new bytes.
    setSelStart(FTextEdit, 0);
    setSelLength(FTextEdit, 0);
    setSelStart(FHexEdit, 0);
    setSelLength(FHexEdit, 0);
    FByteIndex = 0;
    UpdateEdits();
}

void THexLine::SetWidth(int value)
{
    // Keeps the 10-pixel margins on both sides of the edits.
    setGeometry(x(), y(), value, height());
    FHexEdit->resize(value - 20, FHexEdit->height());
    FTextEdit->resize(value - 20, FTextEdit->height());
}

void THexLine::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    Resize();
}

void THexLine::Resize()
{
    // A box without a parent leaves its edits as they are.
    if (parentWidget() == nullptr)
        return;
    FHexEdit->resize(width() - 20, FHexEdit->height());
    FTextEdit->resize(width() - 20, FTextEdit->height());
}

void THexLine::mouseReleaseEvent(QMouseEvent *event)
{
    QGroupBox::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick(this);
}

void THexLine::FocusChanged(QWidget *old, QWidget *now)
{
    // Focus moving between the two edits stays inside the box, so it emits nothing. Only entering
    // from outside or leaving emits.
    const bool wasInside = old != nullptr && isAncestorOf(old);
    const bool isInside = now != nullptr && isAncestorOf(now);
    if (isInside && !wasInside)
        emit OnEnter(this);
    else if (wasInside && !isInside)
        emit OnExit(this);
}

void THexLine::UpdateEdits()
{
    // A caret before the first byte (Backspace at the start of an edit) stands at the first byte.
    if (FByteIndex < 0)
        FByteIndex = 0;
    // The hex line holds three characters per byte (two digits and a blank), so byte k starts at
    // 3k. The text line holds one character per byte, so byte k is at k. For bytes 0x41 and 0x0A
    // the hex line is "41 0A ", and 0x0A, being below a blank, shows as NullChar in the text line.
    QString hex;
    QByteArray shown = FText;
    hex.reserve(3 * FText.size());
    const QFontMetrics metrics = FTextEdit->fontMetrics();
    for (qsizetype i = 0; i < FText.size(); ++i) {
        const uint8_t byte = uint8_t(FText.at(i));
        hex += hexPair(byte);
        hex += QLatin1Char(' ');
        if (!byteShows(byte, metrics))
            shown[i] = char(NullChar);
    }
    FHexEdit->setText(hex);
    setSelStart(FHexEdit, 3 * FByteIndex);
    FTextEdit->setText(bytesToText(shown));
    setSelStart(FTextEdit, FByteIndex);
}

void THexLine::ClipboardKeys(char &key)
{
    // keyCharacter gives Ctrl+letter as the letter's index plus one, so 3, 24 and 22 are Ctrl+C,
    // Ctrl+X and Ctrl+V. Clearing the key keeps the edit from acting on it.
    switch (key) {
    case 3:
        CopyToClipboard();
        key = 0;
        break;
    case 24:
        CutToClipboard();
        key = 0;
        break;
    case 22:
        PasteFromClipboard();
        key = 0;
        break;
    default:
        break;
    }
}

void THexLine::TextEditKeyPress(QObject *sender, char &key)
{
    emit OnKeyPress(sender, key);
    // A character from a blank up replaces the selection, or goes in at the caret, and the caret
    // moves one byte past it.
    if (uint8_t(key) >= 32) {
        FByteIndex = selStart(FTextEdit);
        const int count = selLength(FTextEdit);
        if (count > 0)
            deleteBytes(FText, FByteIndex + 1, count);
        insertBytes(FText, FByteIndex + 1, QByteArray(1, key));
        FByteIndex += 1;
        UpdateEdits();
    }
    // Characters from a blank up never match the clipboard codes, so only control characters can
    // reach them.
    ClipboardKeys(key);
}

void THexLine::HexEditKeyPress(QObject *sender, char &key)
{
    emit OnKeyPress(sender, key);
    const int value = hexDigitValue(key);
    if (value >= 0) {
        const int caret = selStart(FHexEdit);
        // Byte k has its digits at 3k and 3k + 1 and its blank at 3k + 2. With k = 1, caret 3 or 4
        // gives (caret + 1) / 3 = 1, while caret 5 (after both digits) gives 2, the next byte.
        FByteIndex = (caret + 1) / 3;
        const int count = selLength(FTextEdit);
        if (count > 0)
            deleteBytes(FText, FByteIndex + 1, count);
        // Between the two digits of a pair the digit is the pair's low digit; when no byte is left there
        // (the selection that was replaced took it), it starts a new byte like a digit at a pair's start.
        if (caret % 3 == 1 && !FText.isEmpty() && FByteIndex < FText.size()) {
            FText[FByteIndex] = char((uint8_t(FText.at(FByteIndex)) & 0xF0) | value);
            FByteIndex += 1;
            UpdateEdits();
        } else {
            // A new byte holds the digit as its high half. The caret is placed between its digits,
            // so the next digit fills its low half through the branch above.
            insertBytes(FText, FByteIndex + 1, QByteArray(1, char(value << 4)));
            UpdateEdits();
            setSelStart(FHexEdit, 3 * FByteIndex + 1);
        }
    }
    ClipboardKeys(key);
}

void THexLine::TextEditKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    emit OnKeyDown(sender, key, shift);
    // Keys held with any modifier go to the edit unchanged.
    if (shift != Qt::NoModifier)
        return;
    const int32_t l = int32_t(FText.size());
    switch (key) {
    // Backspace with a selection deletes it. Otherwise it deletes the byte before the caret, which
    // is at 1-based position FByteIndex, and moves the caret one byte back.
    case 8: {
        if ((FByteIndex <= 0 && selLength(FTextEdit) <= 0) || l <= 0)
            break;
        FByteIndex = selStart(FTextEdit);
        const int count = selLength(FTextEdit);
        if (count > 0) {
            deleteBytes(FText, FByteIndex + 1, count);
        } else {
            deleteBytes(FText, FByteIndex, 1);
            FByteIndex -= 1;
        }
        UpdateEdits();
        key = 0;
        break;
    }
    // Up moves to the hex line with the caret just after the digits of the byte before the current
    // one. Caret 3k - 1 maps back to byte k through (caret + 1) / 3.
    case 38:
        FHexEdit->setFocus();
        key = 0;
        setSelStart(FHexEdit, FByteIndex > 0 ? 3 * FByteIndex - 1 : 0);
        setSelLength(FHexEdit, 0);
        break;
    case 40:
        // Down in the bottom line is consumed and does nothing.
        key = 0;
        break;
    // Delete works only with the caret on a byte. It removes the selection, or the one byte at the
    // caret.
    case 46: {
        if (!(FByteIndex < l && l > 0))
            break;
        FByteIndex = selStart(FTextEdit);
        const int count = selLength(FTextEdit) >= 1 ? selLength(FTextEdit) : 1;
        deleteBytes(FText, FByteIndex + 1, count);
        UpdateEdits();
        key = 0;
        break;
    }
    default:
        break;
    }
}

void THexLine::HexEditKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    emit OnKeyDown(sender, key, shift);
    if (shift != Qt::NoModifier)
        return;
    const int32_t l = int32_t(FText.size());
    switch (key) {
    case 8:
        if ((FByteIndex <= 0 && selLength(FHexEdit) <= 0) || l <= 0)
            break;
        // (caret + 2) / 3 counts a caret inside a pair as after that byte. Caret 3k gives k, so
        // the byte before goes; caret 3k + 1 gives k + 1, so byte k itself goes.
        FByteIndex = (selStart(FHexEdit) + 2) / 3;
        if (selLength(FHexEdit) > 0) {
            deleteBytes(FText, FByteIndex + 1, selLength(FTextEdit));
        } else {
            deleteBytes(FText, FByteIndex, 1);
            FByteIndex -= 1;
        }
        UpdateEdits();
        key = 0;
        break;
    case 38:
        key = 0;
        break;
    case 40:
        // Down moves to the text line with the caret on the current byte.
        FTextEdit->setFocus();
        key = 0;
        setSelStart(FTextEdit, FByteIndex);
        break;
    case 46: {
        if (!(FByteIndex < l && l > 0))
            break;
        FByteIndex = (selStart(FHexEdit) + 1) / 3;
        const int count = selLength(FHexEdit) >= 1 ? selLength(FTextEdit) : 1;
        deleteBytes(FText, FByteIndex + 1, count);
        UpdateEdits();
        key = 0;
        break;
    }
    default:
        break;
    }
}

void THexLine::TextEditKeyUp(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    emit OnKeyUp(sender, key, shift);
    // After End, Home, Left or Right, the other line's caret follows to the same byte. The
    // selection is mirrored on every key release, at three hex characters per byte.
    if (key == 35 || key == 36 || key == 37 || key == 39) {
        FByteIndex = selStart(FTextEdit);
        setSelStart(FHexEdit, 3 * FByteIndex);
    }
    setSelLength(FHexEdit, 3 * selLength(FTextEdit));
}

void THexLine::HexEditKeyUp(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    emit OnKeyUp(sender, key, shift);
    if (key == 35 || key == 36 || key == 37 || key == 39) {
        FByteIndex = (selStart(FHexEdit) + 1) / 3;
        setSelStart(FTextEdit, FByteIndex);
    }
    // A partial pair counts as a whole byte: 4 selected hex characters select 2 bytes.
    setSelLength(FTextEdit, (selLength(FHexEdit) + 2) / 3);
}

void THexLine::TextEditMouseUp()
{
    // After a click or drag in one line, the other line follows to the same byte and selection.
    FByteIndex = selStart(FTextEdit);
    setSelStart(FHexEdit, 3 * FByteIndex);
    setSelLength(FHexEdit, 3 * selLength(FTextEdit));
}

void THexLine::HexEditMouseUp()
{
    FByteIndex = (selStart(FHexEdit) + 1) / 3;
    setSelStart(FTextEdit, FByteIndex);
    // Here 5 selected hex characters give 2 bytes, and 4 give 1.
    setSelLength(FTextEdit, (selLength(FHexEdit) + 1) / 3);
}

void THexLine::EditEnter()
{
    // Entering either line drops both selections and leaves each caret at its selection's start.
    setSelLength(FTextEdit, 0);
    setSelLength(FHexEdit, 0);
}

void THexLine::SelectedBytes(int32_t &start, int32_t &count) const
{
    // The text edit's selection; its start is the current byte whenever the views are in step, and stays
    // right when they are not (a selection made by a key that does not move the current byte, Ctrl+A).
    count = selLength(FTextEdit);
    start = count != 0 ? selStart(FTextEdit) : FByteIndex;
    if (count < 0) {
        start += count;
        count = -count;
    }
}

void THexLine::CopyToClipboard()
{
    // Nothing is copied without a selection in the text line.
    if (selLength(FTextEdit) == 0)
        return;
    int32_t start = 0;
    int32_t count = 0;
    SelectedBytes(start, count);
    QGuiApplication::clipboard()->setText(bytesToText(copyBytes(FText, int64_t(start) + 1, count)));
}

void THexLine::CutToClipboard()
{
    if (selLength(FTextEdit) == 0)
        return;
    int32_t start = 0;
    int32_t count = 0;
    SelectedBytes(start, count);
    CopyToClipboard();
    // After the cut, the caret stands where the deleted bytes began.
    deleteBytes(FText, int64_t(start) + 1, count);
    setSelLength(FTextEdit, 0);
    FByteIndex = start;
    UpdateEdits();
}

void THexLine::PasteFromClipboard()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *mime = clipboard->mimeData();
    if (mime == nullptr || !mime->hasText())
        return;
    const QByteArray bytes = textToBytes(clipboard->text());
    // Without a selection the bytes go in at the caret, and the caret moves past them. With
    // FByteIndex 2 and 3 pasted bytes, they take positions 3 to 5 and FByteIndex becomes 5. With a
    // selection, they replace it.
    if (selLength(FTextEdit) == 0) {
        insertBytes(FText, int64_t(FByteIndex) + 1, bytes);
        FByteIndex += int32_t(bytes.size());
    } else {
        int32_t start = 0;
        int32_t count = 0;
        SelectedBytes(start, count);
        deleteBytes(FText, int64_t(start) + 1, count);
        setSelLength(FTextEdit, 0);
        insertBytes(FText, int64_t(start) + 1, bytes);
        FByteIndex = start + int32_t(bytes.size());
    }
    UpdateEdits();
}
