// THexEdit: properties, geometry, painting, keyboard, clipboard and mouse of the hexadecimal editor.
#include "controls/HexEdit.h"

#include "controls/AccessibleEdits.h"
#include "controls/DesignMode.h"
#include "controls/HexShared.h"
#include "controls/LclColor.h"

#include <QAccessible>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

using namespace hexshared;

namespace {

// The colours the editor is created with.
constexpr uint32_t defaultOfsetColor = 0xFF0000;
constexpr uint32_t defaultNumColor = 0x000000;
constexpr uint32_t defaultTextColor = 0x800080;
constexpr uint32_t defaultCursorIColor = 0x0000FF;
constexpr uint32_t defaultCursorOColor = 0x00FFFF;
constexpr uint32_t defaultSelectBkCol = 0x800000;
constexpr uint32_t defaultSelectTextCol = 0xFFFFFF;

// A pixel or row count for a 32-bit field or a scroll bar: beyond its range it stops at the end.
int32_t saturated(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Division rounding toward minus infinity (b > 0).
int64_t floorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// A colour halfway to the background: how a disabled editor draws its text, cursor and selection.
QColor disabledColour(const QColor &colour, const QColor &background)
{
    const QColor a = colour.toRgb();
    const QColor b = background.toRgb();
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// What a key does in the editor: a key code (the key's virtual key code) names the key, and the modifiers
// held choose among the actions of some keys.
enum class KeyAction {
    None,
    DeleteBefore,     // Backspace: the byte before the cursor, or the selection
    DeleteAt,         // Delete: the byte at the cursor, or the selection
    SwitchArea,       // Tab: between the hexadecimal area and the text column
    SwitchEditMode,   // Insert: between insert and overwrite mode
    StepLeft,         // Left: a digit back (a character in the text column)
    StepRight,        // Right: a digit on
    RowUp,            // Up
    RowDown,          // Down
    PageUp,           // Page Up: the visible rows less one
    PageDown,         // Page Down
    ToFirstByte,      // Home
    ToLastByte,       // End: the last byte's second digit
    ScrollToRowStart, // Ctrl+Home: the rows scrolled to their left end
    ScrollToRowEnd,   // Ctrl+End: to their right end
    ShowRowStart,     // Ctrl+O: scrolled to the left end and drawn anew
    ShowRowEnd,       // Ctrl+T: scrolled to the right end and drawn anew
    SelectAll,        // Ctrl+A
    Copy,             // Ctrl+C
    Cut,              // Ctrl+X
    Paste,            // Ctrl+V
};

KeyAction keyAction(int code, Qt::KeyboardModifiers shift)
{
    // The movement keys act with any modifiers (Shift alone extends the selection, any other state
    // collapses it); the letters act only with Ctrl alone, and otherwise type their characters.
    const bool ctrlAlone = shift == Qt::ControlModifier;
    const auto withCtrlAlone = [ctrlAlone](KeyAction action) { return ctrlAlone ? action : KeyAction::None; };
    switch (qtKeyOf(code)) {
    case Qt::Key_Backspace:
        return KeyAction::DeleteBefore;
    case Qt::Key_Delete:
        return KeyAction::DeleteAt;
    case Qt::Key_Tab:
        return KeyAction::SwitchArea;
    case Qt::Key_Insert:
        return KeyAction::SwitchEditMode;
    case Qt::Key_Left:
        return KeyAction::StepLeft;
    case Qt::Key_Right:
        return KeyAction::StepRight;
    case Qt::Key_Up:
        return KeyAction::RowUp;
    case Qt::Key_Down:
        return KeyAction::RowDown;
    case Qt::Key_PageUp:
        return KeyAction::PageUp;
    case Qt::Key_PageDown:
        return KeyAction::PageDown;
    case Qt::Key_Home:
        return ctrlAlone ? KeyAction::ScrollToRowStart : KeyAction::ToFirstByte;
    case Qt::Key_End:
        return ctrlAlone ? KeyAction::ScrollToRowEnd : KeyAction::ToLastByte;
    case Qt::Key_O:
        return withCtrlAlone(KeyAction::ShowRowStart);
    case Qt::Key_T:
        return withCtrlAlone(KeyAction::ShowRowEnd);
    case Qt::Key_A:
        return withCtrlAlone(KeyAction::SelectAll);
    case Qt::Key_C:
        return withCtrlAlone(KeyAction::Copy);
    case Qt::Key_X:
        return withCtrlAlone(KeyAction::Cut);
    case Qt::Key_V:
        return withCtrlAlone(KeyAction::Paste);
    default:
        return KeyAction::None;
    }
}

// The actions that can change the data.
bool editsData(KeyAction action)
{
    return action == KeyAction::DeleteBefore || action == KeyAction::DeleteAt || action == KeyAction::Cut ||
           action == KeyAction::Paste;
}

// The keys that go no further once the editor has had them, whatever they did: Backspace, Delete and the
// movement keys. The others (Tab and Insert among them) may still type a character or reach the parent.
bool consumedKey(int code)
{
    switch (qtKeyOf(code)) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

} // namespace

// =============================================================================================================
// THexEdit
// =============================================================================================================

THexEdit::THexEdit(QWidget *parent)
    : QWidget(parent)
{
    FText.clear();
    setCursor(Qt::IBeamCursor);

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
    setGeometry(0, 0, 300, 150);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    AlignScrollBars();
}

QSize THexEdit::sizeHint() const
{
    // The width at which the horizontal bar is hidden (UpdateScrollBars): the whole row, the vertical bar
    // beside it
    const QFontMetrics metrics(font(), this);
    const int64_t charWidth = metrics.horizontalAdvance(QStringLiteral("m"));
    const int64_t offset = metrics.horizontalAdvance(QStringLiteral("00000:EE"));
    const int64_t textLeft = ((2 * int64_t(FInColumns) + 1) * FColumns + 1) * charWidth + offset;
    const int64_t bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // and the focus frame clear of the last character.
    const int64_t width = textLeft + charWidth * BytesPerRow() + bar + FocusFrameWidth;
    return QSize(int(std::min<int64_t>(width, QWIDGETSIZE_MAX)), 150);
}

QSize THexEdit::minimumSizeHint() const
{
    // The smallest height with one whole row (VisibleRows) above the horizontal bar, which a narrow editor
    // shows; the focus frame clear of the row and of the two bytes.
    const QFontMetrics metrics(font(), this);
    const int offset = metrics.horizontalAdvance(QStringLiteral("00000:EE"));
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int q = FontHeight() / 4;
    return QSize(offset + 5 * metrics.horizontalAdvance(QStringLiteral("m")) + bar + FocusFrameWidth,
                 RowHeight() - q + 1 + bar + FocusFrameWidth);
}

THexEdit::~THexEdit()
{
    FText.clear();
    delete HScrollBar;
    HScrollBar = nullptr;
    delete VScrollBar;
    VScrollBar = nullptr;
}

// ---- Properties ---------------------------------------------------------------------------------------------

void THexEdit::resetColor()
{
    setColor(lcl::toQColor(lcl::clWhite));
}
void THexEdit::resetText()
{
    setText(QByteArray());
}
void THexEdit::resetColumns()
{
    setColumns(8);
}
void THexEdit::resetInColumns()
{
    setInColumns(1);
}
void THexEdit::resetOfsetColor()
{
    setOfsetColor(lcl::toQColor(defaultOfsetColor));
}
void THexEdit::resetNumColor()
{
    setNumColor(lcl::toQColor(defaultNumColor));
}
void THexEdit::resetTextColor()
{
    setTextColor(lcl::toQColor(defaultTextColor));
}
void THexEdit::resetCursorIColor()
{
    setCursorIColor(lcl::toQColor(defaultCursorIColor));
}
void THexEdit::resetCursorOColor()
{
    setCursorOColor(lcl::toQColor(defaultCursorOColor));
}
void THexEdit::resetSelectBkCol()
{
    setSelectBkCol(lcl::toQColor(defaultSelectBkCol));
}
void THexEdit::resetSelectTextCol()
{
    setSelectTextCol(lcl::toQColor(defaultSelectTextCol));
}
void THexEdit::resetNullChar()
{
    setNullChar(QLatin1Char('.'));
}
void THexEdit::resetAutoClear()
{
    setAutoClear(true);
}

void THexEdit::setColor(const QColor &value)
{
    // The background: the window is invalidated, the next paint event paints it.
    FColor = value;
    FWindowInvalid = true;
    update();
}

void THexEdit::setText(const QByteArray &value)
{
    const QByteArray before = DataBeforeChange();
    FText = value.left(MaxLength);
    // The cursor and the selection stay where they are, but not beyond the end of the new data.
    const int64_t end = int64_t(FText.size()) + 1;
    if (BytePosition() > end)
        SetCursorTo(end, 0);
    const int64_t anchor = std::clamp<int64_t>(FSelAnchor, 1, end);
    const int64_t other = std::clamp<int64_t>(int64_t(FSelAnchor) + FSelLength, 1, end);
    FSelAnchor = int32_t(anchor);
    FSelLength = int32_t(other - anchor);
    Paint();
    DataChanged(before);
}

QByteArray THexEdit::DataBeforeChange() const
{
    // Kept only while an assistive tool listens: a kept copy makes the next edit copy the data.
    return QAccessible::isActive() ? FText : QByteArray();
}

void THexEdit::DataChanged(const QByteArray &before)
{
    ostrik::hexEditDataChanged(this, before);
}

void THexEdit::CursorMoved()
{
    const int64_t digit = FHexActive ? (FCursorCol & 1) : 0;
    QAccessibleTextCursorEvent moved(this, int(std::min<int64_t>(3 * (BytePosition() - 1) + digit, INT32_MAX)));
    QAccessible::updateAccessibility(&moved);
}

void THexEdit::setColumns(int32_t value)
{
    // The cursor stays on its byte in the new rows.
    const int64_t position = BytePosition();
    FColumns = std::clamp(value, 1, MaxColumns);
    SetCursorTo(position, FCursorCol & 1);
    Paint();
}

void THexEdit::setInColumns(int32_t value)
{
    const int64_t position = BytePosition();
    FInColumns = std::clamp(value, 1, MaxInColumns);
    SetCursorTo(position, FCursorCol & 1);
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

void THexEdit::setEditMode(TEditMode value)
{
    if (value != EdInsertMode && value != EdOverMode)
        return;
    FEditMode = value;
    FFullRepaint = false;
    Paint();
}

void THexEdit::setNullChar(QChar value)
{
    if (value.unicode() > 0xFF)
        return;
    FNullChar = uint8_t(value.toLatin1());
    FFullRepaint = false;
    Paint();
}

void THexEdit::setAutoClear(bool value)
{
    FAutoClear = value;
}

int32_t THexEdit::CursorPosition() const
{
    return saturated(BytePosition());
}

void THexEdit::setCursorPosition(int32_t value)
{
    SetCursorTo(value, 0);
    Paint();
}

void THexEdit::SetCursorTo(int64_t p, int32_t digit)
{
    p = std::clamp<int64_t>(p, 1, int64_t(FText.size()) + 1);
    const int64_t n = BytesPerRow();
    FCursorCol = int32_t(((p - 1) % n) * 2 + digit);
    FCursorRow = int32_t((p - 1) / n);
}

bool THexEdit::AppendZero()
{
    return insertBytes(FText, int64_t(FText.size()) + 1, QByteArray(1, '\0'), MaxLength) == 1;
}

// ---- Geometry ----------------------------------------------------------------------------------------------

int32_t THexEdit::FontHeight() const
{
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
    return qRound(f.pixelSize() * 72.0 / logicalDpiY());
}

int32_t THexEdit::HBarHeight() const
{
    return HScrollBar->isHidden() ? 0 : HScrollBar->height();
}

int32_t THexEdit::VBarWidth() const
{
    return VScrollBar->isHidden() ? 0 : VScrollBar->width();
}

int32_t THexEdit::PageRows() const
{
    // With less than two whole rows in view a page is no row: paging never runs the other way.
    return std::max(VisibleRows() - 1, 0);
}

int32_t THexEdit::VisibleRows() const
{
    const int32_t q = FontHeight() / 4;
    return (height() + q - 1 - HBarHeight()) / RowHeight();
}

void THexEdit::UpdateMetrics()
{
    const QFontMetrics metrics(font(), this);
    FCharWidth = metrics.horizontalAdvance(QStringLiteral("m"));
    FOffsetWidth = metrics.horizontalAdvance(QStringLiteral("00000:EE"));
    FTextLeft = saturated(((2 * int64_t(FInColumns) + 1) * FColumns + 1) * FCharWidth + FOffsetWidth);
}

void THexEdit::UpdateScrollBars()
{
    UpdateMetrics();
    const int32_t n = BytesPerRow();

    int64_t over = int64_t(FCharWidth) * n + FTextLeft - width() + VScrollBar->width();
    // A row wider than a scroll bar can count is scrolled as far as it can count.
    over = std::clamp<int64_t>(over, 0, INT32_MAX - 5);
    HScrollBar->setMaximum(int(over + 5));
    HScrollBar->setPageStep(int(over / 10));
    const bool hVisible = HScrollBar->maximum() > 5;
    if (hVisible == HScrollBar->isHidden()) {
        HScrollBar->setVisible(hVisible);
        AlignScrollBars();
    }

    const int64_t vMax = std::max<int64_t>(FText.size() / n - VisibleRows() + 1, 0);
    VScrollBar->setMaximum(saturated(vMax));
    const bool vVisible = VScrollBar->maximum() > 0;
    if (vVisible == VScrollBar->isHidden()) {
        VScrollBar->setVisible(vVisible);
        AlignScrollBars();
    }
    VScrollBar->setPageStep((height() + FontHeight() / 4 - 1 - HScrollBar->height()) / RowHeight());
}

void THexEdit::ScrollToCursor()
{
    UpdateMetrics();
    const int32_t visRows = VisibleRows();

    const int64_t vPos = VScrollBar->value();
    const int64_t row = FCursorRow;
    bool vMoves = false;
    int64_t newV = vPos;
    if (vPos > row) {
        newV = row;
        vMoves = true;
    } else if (row - vPos > visRows - 1) {
        newV = row - visRows + 1;
        vMoves = true;
    }
    if (vMoves) {
        newV = std::clamp<int64_t>(newV, 0, INT32_MAX);
        if (newV != vPos)
            FFullRepaint = true;
        SetBarPosition(VScrollBar, int(newV));
    }

    const int64_t hPos = HScrollBar->value();
    const int64_t c = FCursorCol;
    const int64_t i = FInColumns;
    const int64_t cw = FCharWidth;
    const int64_t clientRight = hPos + width() - VBarWidth();
    bool hMoves = false;
    int64_t newH = hPos;
    if (FHexActive) {
        const int64_t g = (c / 2) / i;
        const int64_t left = (c + c / (2 * i)) * cw + FOffsetWidth;
        if (left < hPos) {
            newH = g * (2 * i + 1) * cw + FOffsetWidth - 5;
            hMoves = true;
        }
        const int64_t right = (c + c / (2 * i) + 1) * cw + FOffsetWidth;
        if (right > clientRight) {
            newH = (g * (2 * i + 1) + 2 * i) * cw + FOffsetWidth - width() + VBarWidth() + 5;
            hMoves = true;
        }
    } else {
        const int64_t left = (c - 2) * cw / 2 + FTextLeft;
        if (left < hPos) {
            newH = left - 5;
            hMoves = true;
        }
        const int64_t right = (c + 2) * cw / 2 + FTextLeft;
        if (right > clientRight) {
            newH = right - width() + VBarWidth() + 5;
            hMoves = true;
        }
    }
    if (hMoves) {
        newH = std::clamp<int64_t>(newH, 0, INT32_MAX);
        if (newH != hPos)
            FFullRepaint = true;
        SetBarPosition(HScrollBar, int(newH));
    }
}

void THexEdit::SetBarPosition(QScrollBar *bar, int value)
{
    const QSignalBlocker detached(bar);
    bar->setValue(value);
}

void THexEdit::AlignScrollBars()
{
    // The horizontal bar takes the bottom edge, the vertical bar the right edge above it.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int bottom = HScrollBar->isHidden() ? 0 : extent;
    HScrollBar->setGeometry(0, height() - extent, width(), extent);
    VScrollBar->setGeometry(width() - extent, 0, extent, std::max(0, height() - bottom));
}

// ---- Painting ----------------------------------------------------------------------------------------------

bool THexEdit::CanPaint() const
{
    return parentWidget() != nullptr || isVisible();
}

QRect THexEdit::CanvasArea(const QRect &exposed) const
{
    // The canvas covers the part of the editor that can show: what its parents leave visible, or, when it
    // is not on the screen (grabbed, rendered) or a paint asks for more, what that paint exposes. At most
    // MaxCanvasExtent device pixels each way, so that its memory and its cost stay bounded whatever the
    // editor's size; what lies beyond shows the background.
    QRect area = visibleRegion().boundingRect() & rect();
    if (area.isEmpty() || (!exposed.isEmpty() && !area.contains(exposed & rect())))
        area = exposed.isEmpty() ? rect() : (exposed & rect());
    const qreal ratio = devicePixelRatioF();
    const int extent = std::max(1, int(MaxCanvasExtent / ratio));
    area.setSize(area.size().boundedTo(QSize(extent, extent)).expandedTo(QSize(1, 1)));
    return area;
}

void THexEdit::PrepareCanvas(const QRect &area)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(area.size()) * ratio).toSize().expandedTo(QSize(1, 1));
    if (!FCanvas.isNull() && FCanvasArea == area && FCanvas.size() == pixels)
        return;
    // A canvas over a new area shows the background where nothing was drawn yet; what was drawn and still
    // lies in it stays.
    QImage canvas(pixels, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    const int dotsPerMeterX = qRound(logicalDpiX() / 0.0254);
    const int dotsPerMeterY = qRound(logicalDpiY() / 0.0254);
    canvas.setDotsPerMeterX(dotsPerMeterX);
    canvas.setDotsPerMeterY(dotsPerMeterY);
    canvas.fill(FColor);
    if (!FCanvas.isNull() && qFuzzyCompare(FCanvas.devicePixelRatio(), ratio)) {
        QPainter copy(&canvas);
        copy.drawImage(FCanvasArea.topLeft() - area.topLeft(), FCanvas);
    }
    FCanvas = canvas;
    FCanvasArea = area;
}

// A paint in progress: the painter on the canvas and the values the paint draws with, read once as it
// starts (after the scroll bars were brought up to date).
class THexEdit::TPainting
{
public:
    TPainting(THexEdit &edit, const TVisibleRange &range)
        : Metrics(edit.font(), &edit)
        , View(edit.FCanvasArea)
        , Range(range)
        , N(edit.BytesPerRow())
        , InColumns(edit.FInColumns)
        , L(edit.FText.size())
        , FontHeight(edit.FontHeight())
        , RowHeight(edit.RowHeight())
        , Q(FontHeight / 4)
        , VPos(edit.VScrollBar->value())
        , HPos(edit.HScrollBar->value())
        , FontSize(edit.FontSize())
        , CharWidth(std::max(edit.FCharWidth, 1))
        , CursorShown(edit.ShowsCursor())
        , Disabled(!edit.isEnabled())
        , Background(edit.FBackColor)
        , BlanksPastTheData(edit.FFullRepaint && !edit.FAutoClear)
        , Painter(&edit.FCanvas)
    {
        SelectionLow = edit.FSelAnchor;
        SelectionHigh = int64_t(edit.FSelAnchor) + edit.FSelLength;
        if (SelectionLow > SelectionHigh)
            std::swap(SelectionLow, SelectionHigh);
        Painter.translate(-View.topLeft());
        Painter.setFont(edit.font());
    }

    bool Selected(int64_t p) const { return SelectionLow <= p && p < SelectionHigh; }
    // The last selected position, which the hexadecimal area ends without a blank.
    int64_t LastSelected() const { return SelectionHigh - 1; }

    // A disabled editor draws every colour halfway to the background, as disabled text is drawn.
    QColor Shown(const QColor &colour) const { return Disabled ? disabledColour(colour, Background) : colour; }

    // Brush and font colour of the cell of position p, whose text is normally in the given colour: the
    // selection's colours, else the overwrite cursor's background.
    void CellColours(const THexEdit &edit, int64_t p, bool overCell, const QColor &normal, QColor &brush,
                     QColor &fontColour) const
    {
        brush = Background;
        fontColour = normal;
        if (Selected(p)) {
            brush = edit.FSelectBkCol;
            fontColour = edit.FSelectTextCol;
        } else if (overCell) {
            brush = edit.FCursorOColor;
        }
    }

    // Text on a cell of the brush colour; nothing when it lies wholly outside the canvas.
    void TextOut(int64_t x, int y, const QString &s, const QColor &brush, const QColor &fontColour)
    {
        if (x >= View.left() + View.width() || y >= View.top() + View.height() || y + Metrics.height() <= View.top())
            return;
        const int advance = Metrics.horizontalAdvance(s);
        if (x + advance <= View.left())
            return;
        Painter.fillRect(QRect(int(x), y, advance, Metrics.height()), Shown(brush));
        Painter.setPen(Shown(fontColour));
        Painter.drawText(QPoint(int(x), y + Metrics.ascent()), s);
    }

    // The cursor underline: a line of the pen width (the font size in points / 5) along its y.
    void Underline(const TCursorLine &line, const QColor &colour)
    {
        const int thickness = std::max(1, FontSize / 5);
        const int x1 = std::min(line.X1, line.X2);
        const int x2 = std::max(line.X1, line.X2);
        Painter.fillRect(QRect(x1, line.Y - thickness / 2, x2 - x1, thickness), Shown(colour));
    }

    const QFontMetrics Metrics;
    // The part of the editor the canvas covers.
    const QRect View;
    const TVisibleRange &Range;
    const int64_t N;
    const int64_t InColumns;
    const int64_t L;
    const int32_t FontHeight;
    const int32_t RowHeight;
    const int32_t Q;
    const int64_t VPos;
    const int64_t HPos;
    const int32_t FontSize;
    const int64_t CharWidth;
    const bool CursorShown;
    const bool Disabled;
    const QColor Background;
    // Without AutoClear a full repaint also draws blanks where a row has no bytes, and the cells after
    // them keep their places; otherwise nothing is drawn there.
    const bool BlanksPastTheData;
    int64_t SelectionLow = 0;
    int64_t SelectionHigh = 0;
    QPainter Painter;
};

// One row of the picture.
struct THexEdit::TPaintedRow
{
    // The row of the data, i.
    int64_t Index = 0;
    // Its first byte's 0-based index, i * N.
    int64_t Start = 0;
    // The top of its text.
    int Y = 0;
    // The cells of each area that take their place: the row's bytes, or all N when blanks are drawn
    // past the data.
    int64_t Cells = 0;
};

THexEdit::TVisibleRange THexEdit::VisibleRange() const
{
    const QFontMetrics metrics(font(), this);
    const int64_t n = BytesPerRow();
    const int64_t inColumns = FInColumns;
    const int64_t l = FText.size();
    const int32_t rowH = RowHeight();
    const int32_t q = FontHeight() / 4;
    const int64_t vPos = VScrollBar->value();
    const int64_t hPos = HScrollBar->value();
    const int64_t charWidth = std::max(FCharWidth, 1);
    const QRect view = FCanvasArea;

    TVisibleRange range;
    range.ShownRows = std::min<int64_t>(l / n, VisibleRows() - 1) + 1;

    // The cells drawn are those that reach into the canvas: a cell starts at most `reach` pixels left of
    // what it covers (three characters, a pair and its blank, in the widest glyph of the font).
    const int64_t reach = 3 * std::max<int64_t>(metrics.maxWidth(), charWidth) + charWidth;
    const int64_t viewLeft = hPos + view.left() - reach;
    const int64_t viewRight = hPos + view.left() + view.width();

    // Hexadecimal area: cell d of a row (d = group * InColumns + index in the group) starts, in characters
    // from FOffsetWidth, at 2d + d / InColumns, as long as every cell before it was drawn. The first and
    // last cell that can show, one more each side for the rounding.
    const int64_t groupChars = 2 * inColumns + 1;
    const auto cellAtChar = [&](int64_t chars) {
        chars = std::max<int64_t>(chars, 0);
        const int64_t group = chars / groupChars;
        return group * inColumns + std::min((chars - group * groupChars) / 2, inColumns);
    };
    range.FirstHexCell = std::max<int64_t>(cellAtChar(floorDiv(viewLeft - FOffsetWidth, charWidth)) - 1, 0);
    range.LastHexCell = std::min<int64_t>(cellAtChar(floorDiv(viewRight - FOffsetWidth, charWidth) + 1) + 1, n - 1);
    // Text column: character j (1-based) starts j - 1 characters from FTextLeft.
    range.FirstTextCell = std::max<int64_t>(floorDiv(viewLeft - FTextLeft, charWidth), 1);
    range.LastTextCell = std::min<int64_t>(floorDiv(viewRight - FTextLeft, charWidth) + 2, n);

    // The shown rows that reach into the canvas (row i has its text top at (i - vPos) * rowH - q).
    range.FirstRow = vPos + std::max<int64_t>(floorDiv(int64_t(view.top()) + q, rowH) - 1, 0);
    range.LastRow =
        std::min<int64_t>(vPos + range.ShownRows - 1, vPos + floorDiv(int64_t(view.bottom()) + q, rowH) + 1);
    return range;
}

void THexEdit::Paint()
{
    if (!CanPaint())
        return;
    PrepareCanvas(FInPaintEvent ? FCanvasArea : CanvasArea(QRect()));
    UpdateScrollBars();
    FBackColor = FColor;
    FPaintedCells = 0;

    const TVisibleRange range = VisibleRange();
    {
        TPainting paint(*this, range);
        if (FFullRepaint)
            ClearStalePixels(paint);
        // Erase the underline of the last paint.
        paint.Underline(FCursorLine, FBackColor);
        for (int64_t i = range.FirstRow; i <= range.LastRow; ++i)
            PaintRow(paint, i);
    }

    FFullRepaint = true;
    if (!FInPaintEvent && isVisible())
        repaint();
}

void THexEdit::ClearStalePixels(TPainting &paint)
{
    // With AutoClear the whole client area; without, only what lies below the last row drawn, when the
    // data ends within the rows shown.
    const int32_t clientWidth = width();
    const int32_t clientHeight = height();
    if (FAutoClear) {
        paint.Painter.fillRect(QRect(0, 0, clientWidth, clientHeight), FBackColor);
    } else if ((paint.VPos + paint.Range.ShownRows) * paint.N + 1 > paint.L) {
        const int top = int(paint.RowHeight * paint.Range.ShownRows - paint.Q);
        paint.Painter.fillRect(QRect(0, top, clientWidth, clientHeight - top), FBackColor);
    }
}

void THexEdit::PaintRow(TPainting &paint, int64_t i)
{
    TPaintedRow row;
    row.Index = i;
    row.Start = i * paint.N;
    row.Y = int((i - paint.VPos) * paint.RowHeight - paint.Q);
    const int64_t bytesInRow = std::clamp<int64_t>(paint.L - row.Start, 0, paint.N);
    row.Cells = paint.BlanksPastTheData ? paint.N : bytesInRow;

    PaintOffsetLabel(paint, row);
    for (int64_t d = paint.Range.FirstHexCell; d <= paint.Range.LastHexCell && d < row.Cells; ++d)
        PaintHexCell(paint, row, d);
    if (!FAutoClear) {
        // The gap before the text column, after the groups and the cells that advanced.
        const int64_t x = FOffsetWidth + (FColumns + 2 * row.Cells) * paint.CharWidth;
        paint.TextOut(x - paint.CharWidth - paint.HPos, row.Y, QStringLiteral("  "), FBackColor, FNumColor);
    }
    for (int64_t j = paint.Range.FirstTextCell; j <= paint.Range.LastTextCell && j <= row.Cells; ++j)
        PaintTextCell(paint, row, j);
    if (!FAutoClear)
        paint.TextOut(FTextLeft + row.Cells * paint.CharWidth - paint.HPos, row.Y, QStringLiteral(" "), FBackColor,
                      FTextColor);
}

void THexEdit::PaintOffsetLabel(TPainting &paint, const TPaintedRow &row)
{
    QString label = QString::number(row.Start, 16).toUpper().rightJustified(5, QLatin1Char('0')) + QLatin1Char(':');
    if (!FAutoClear) {
        paint.TextOut(-paint.HPos, row.Y, QStringLiteral(" "), FBackColor, FOfsetColor);
        label += QStringLiteral("  ");
    }
    paint.TextOut(paint.FontSize / 2 - paint.HPos, row.Y, label, FBackColor, FOfsetColor);
}

void THexEdit::PaintHexCell(TPainting &paint, const TPaintedRow &row, int64_t d)
{
    const int64_t x = FOffsetWidth + (2 * d + d / paint.InColumns) * paint.CharWidth;
    const int64_t b = row.Start + d;
    const int64_t p = b + 1;
    const bool lastOfGroup = d % paint.InColumns == paint.InColumns - 1;
    const bool cursorHere = paint.CursorShown && FCursorRow == row.Index && d == FCursorCol / 2;
    ++FPaintedCells;
    if (b >= paint.L) {
        paint.TextOut(x - paint.HPos, row.Y, QStringLiteral("  "), FBackColor, FNumColor);
        return;
    }
    const bool overCell = FHexActive && FEditMode == EdOverMode && cursorHere;
    QColor brush;
    QColor fontColour;
    paint.CellColours(*this, p, overCell, FNumColor, brush, fontColour);
    const QString pair = hexPair(uint8_t(FText.at(qsizetype(b))));
    // Without AutoClear the group's last pair takes the blank after it along, drawn apart on the
    // background where the pair ends a selection or is the overwrite cursor's cell.
    QString s = pair;
    bool blankAfter = false;
    if (!FAutoClear && lastOfGroup) {
        if (p == paint.LastSelected() || overCell)
            blankAfter = true;
        else
            s += QLatin1Char(' ');
    }
    paint.TextOut(x - paint.HPos, row.Y, s, brush, fontColour);
    if (blankAfter)
        paint.TextOut(x - paint.HPos + paint.Metrics.horizontalAdvance(s), row.Y, QStringLiteral(" "), FBackColor,
                      FNumColor);
    if (FHexActive && cursorHere) {
        // Under the digit the cursor stands on.
        const bool secondDigit = (FCursorCol & 1) != 0;
        TCursorLine line;
        line.X1 = int(x + (secondDigit ? paint.Metrics.horizontalAdvance(pair.left(1)) : 0) - paint.HPos);
        line.Y = row.Y - paint.FontHeight;
        line.X2 = line.X1 + paint.Metrics.horizontalAdvance(pair.mid(secondDigit ? 1 : 0, 1));
        DrawCursorLine(paint, line);
    }
}

void THexEdit::PaintTextCell(TPainting &paint, const TPaintedRow &row, int64_t j)
{
    const int64_t x = FTextLeft + (j - 1) * paint.CharWidth;
    const int64_t p = row.Start + j;
    const bool cursorHere = paint.CursorShown && FCursorRow == row.Index && j - 1 == FCursorCol / 2;
    ++FPaintedCells;
    if (p > paint.L) {
        paint.TextOut(x - paint.HPos, row.Y, QStringLiteral(" "), FBackColor, FTextColor);
        return;
    }
    const bool overCell = !FHexActive && FEditMode == EdOverMode && cursorHere;
    QColor brush;
    QColor fontColour;
    paint.CellColours(*this, p, overCell, FTextColor, brush, fontColour);
    const uint8_t byte = uint8_t(FText.at(qsizetype(p - 1)));
    const QString s(QChar::fromLatin1(char(byteShows(byte, paint.Metrics) ? byte : FNullChar)));
    paint.TextOut(x - paint.HPos, row.Y, s, brush, fontColour);
    if (!FHexActive && cursorHere) {
        // Under the character, at least a blank wide.
        TCursorLine line;
        line.X1 = int(x - paint.HPos);
        line.Y = row.Y - paint.FontHeight;
        line.X2 = int(x + paint.Metrics.horizontalAdvance(s) - paint.HPos);
        if (line.X2 == line.X1)
            line.X2 = int(x + paint.Metrics.horizontalAdvance(QStringLiteral(" ")) - paint.HPos);
        DrawCursorLine(paint, line);
    }
}

void THexEdit::DrawCursorLine(TPainting &paint, const TCursorLine &line)
{
    // Kept, so that the next paint erases it.
    paint.Underline(line, FCursorIColor);
    FCursorLine = line;
}

void THexEdit::ScrollBarChange()
{
    Paint();
}

void THexEdit::paintEvent(QPaintEvent *event)
{
    const QRect area = CanvasArea(event->rect());
    if (FWindowInvalid || FCanvas.isNull() || area != FCanvasArea) {
        // The window needs painting (invalidated, new, resized or showing another part): the whole
        // picture of that part is drawn.
        FWindowInvalid = false;
        PrepareCanvas(area);
        FInPaintEvent = true;
        FFullRepaint = true;
        Paint();
        FInPaintEvent = false;
    }
    QPainter painter(this);
    painter.setClipRect(event->rect());
    if (FCanvas.isNull()) {
        painter.fillRect(event->rect(), FColor);
    } else {
        painter.drawImage(FCanvasArea.topLeft(), FCanvas);
        QRegion rest(event->rect());
        rest -= FCanvasArea;
        for (const QRect &part : rest)
            painter.fillRect(part, FColor);
    }
    if (hasFocus()) {
        // The focus frame: a line of the highlight colour along the edges of the area the bars leave.
        const QRect area = rect().adjusted(0, 0, -VBarWidth(), -HBarHeight());
        painter.setPen(
            QPen(palette().color(QPalette::Highlight), FocusFrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        const int inset = FocusFrameWidth / 2;
        painter.drawRect(area.adjusted(inset, inset, -inset - FocusFrameWidth % 2, -inset - FocusFrameWidth % 2));
    }
}

void THexEdit::resizeEvent(QResizeEvent *)
{
    Resize();
}

void THexEdit::Resize()
{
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
    case QEvent::StyleChange:
        AlignScrollBars();
        [[fallthrough]];
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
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
        // The editor wants Tab (and the arrows and characters) itself: Tab switches the area. With Ctrl
        // the focus moves on (Shift: back), as it does out of Qt's own text editors.
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (keyEvent->key() == Qt::Key_Tab || keyEvent->key() == Qt::Key_Backtab) {
            if (keyEvent->modifiers() & Qt::ControlModifier)
                focusNextPrevChild(keyEvent->key() == Qt::Key_Tab && !(keyEvent->modifiers() & Qt::ShiftModifier));
            else
                keyPressEvent(keyEvent);
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Keys the editor acts on go to the editor rather than to a shortcut of the window.
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers shift = shiftState(keyEvent);
        const bool withCtrl = (shift & Qt::ControlModifier) != 0;
        const KeyAction action = keyAction(virtualKeyCode(keyEvent), shift);
        char character = 0;
        // Tab with Ctrl is left to move the focus, as above.
        const bool own = (action != KeyAction::None && !(action == KeyAction::SwitchArea && withCtrl)) ||
                         (!withCtrl && keyCharacter(keyEvent, character));
        if (own) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void THexEdit::keyPressEvent(QKeyEvent *event)
{
    int key = virtualKeyCode(event);
    const Qt::KeyboardModifiers shift = shiftState(event);
    if (key != 0) {
        KeyDown(key, shift);
        if (key == 0) {
            event->accept();
            return;
        }
    }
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
    emit OnKeyDown(this, key, shift);
    if (key != 0) {
        const int64_t position = BytePosition();
        const bool edits = editsData(keyAction(key, shift));
        const QByteArray before = edits ? DataBeforeChange() : QByteArray();
        ProcessKey(key, shift);
        if (edits)
            DataChanged(before);
        if (BytePosition() != position)
            CursorMoved();
    }
    if (consumedKey(key))
        key = 0;
}

void THexEdit::ProcessKey(int &key, Qt::KeyboardModifiers shift)
{
    switch (keyAction(key, shift)) {
    case KeyAction::None:
        break;
    case KeyAction::DeleteBefore:
        DeleteBeforeCursor(shift);
        break;
    case KeyAction::DeleteAt:
        DeleteKey();
        break;
    case KeyAction::SwitchArea:
        SwitchArea();
        break;
    case KeyAction::SwitchEditMode:
        SwitchEditMode();
        break;
    case KeyAction::StepLeft:
        StepLeft(shift);
        break;
    case KeyAction::StepRight:
        StepRight(shift);
        break;
    case KeyAction::RowUp:
        RowUp(shift);
        break;
    case KeyAction::RowDown:
        RowDown(shift);
        break;
    case KeyAction::PageUp:
        PageUp(shift);
        break;
    case KeyAction::PageDown:
        PageDown(shift);
        break;
    case KeyAction::ToFirstByte:
        FCursorCol = 0;
        FCursorRow = 0;
        FinishMove(shift);
        break;
    case KeyAction::ToLastByte:
        CursorToLastByte();
        FinishMove(shift);
        break;
    case KeyAction::ScrollToRowStart:
        ScrollRowsTo(0, false);
        break;
    case KeyAction::ScrollToRowEnd:
        ScrollRowsTo(HScrollBar->maximum(), false);
        break;
    case KeyAction::ShowRowStart:
        ScrollRowsTo(0, true);
        break;
    case KeyAction::ShowRowEnd:
        ScrollRowsTo(HScrollBar->maximum(), true);
        break;
    case KeyAction::SelectAll:
        SelectAll();
        break;
    case KeyAction::Copy:
        CopyToClipboard();
        break;
    case KeyAction::Cut:
        CutToClipboard();
        break;
    case KeyAction::Paste:
        PasteFromClipboard();
        break;
    }
}

void THexEdit::DeleteBeforeCursor(Qt::KeyboardModifiers shift)
{
    if (HasSelection()) {
        DeleteKey();
        return;
    }
    if (BytePosition() - 1 <= 0)
        return;
    deleteBytes(FText, BytePosition() - 1, 1);
    // One byte back: two digit steps in the hexadecimal area, one character step in the text column.
    if (FHexActive)
        StepLeft({});
    FinishEdit();
    StepLeft(shift);
}

void THexEdit::SwitchArea()
{
    FHexActive = !FHexActive;
    FFullRepaint = false;
    ScrollToCursor();
    Paint();
}

void THexEdit::SwitchEditMode()
{
    FEditMode = FEditMode == EdInsertMode ? EdOverMode : EdInsertMode;
    FFullRepaint = false;
    Paint();
}

void THexEdit::RowUp(Qt::KeyboardModifiers shift)
{
    FCursorRow -= 1;
    if (FCursorRow < 0) {
        FCursorCol = 0;
        FCursorRow = 0;
    }
    FinishMove(shift);
}

void THexEdit::RowDown(Qt::KeyboardModifiers shift)
{
    FCursorRow += 1;
    ClampToEnd();
    FinishMove(shift);
}

void THexEdit::PageUp(Qt::KeyboardModifiers shift)
{
    FCursorRow = FCursorRow - PageRows();
    if (FCursorRow < 0) {
        FCursorCol = 0;
        FCursorRow = 0;
    }
    FinishMove(shift);
}

void THexEdit::PageDown(Qt::KeyboardModifiers shift)
{
    FCursorRow = saturated(int64_t(FCursorRow) + PageRows());
    ClampToEnd();
    FinishMove(shift);
}

void THexEdit::ScrollRowsTo(int position, bool redrawAll)
{
    // The bar's change handler paints when the position changes; the paint after it shows the rest.
    HScrollBar->setValue(position);
    if (redrawAll)
        FFullRepaint = true;
    Paint();
}

void THexEdit::SelectAll()
{
    // The cursor stays where it is.
    FSelAnchor = 1;
    FSelLength = int32_t(FText.size());
    FFullRepaint = true;
    Paint();
}

void THexEdit::UpdateSelection(Qt::KeyboardModifiers shift)
{
    if (shift == Qt::ShiftModifier) {
        FSelLength = int32_t(BytePosition() - FSelAnchor);
    } else {
        FSelAnchor = int32_t(BytePosition());
        FSelLength = 0;
    }
}

void THexEdit::FinishMove(Qt::KeyboardModifiers shift)
{
    UpdateSelection(shift);
    FFullRepaint = false;
    ScrollToCursor();
    Paint();
}

void THexEdit::FinishEdit()
{
    UpdateScrollBars();
    ScrollToCursor();
    FFullRepaint = true;
    Paint();
}

void THexEdit::ClampToEnd()
{
    if (BytePosition() > FText.size())
        CursorToLastByte();
}

void THexEdit::CursorToLastByte()
{
    // The second digit of the last byte; with no data, the first digit of position 1 (the position after
    // the last byte), so that the cursor never stands before the data.
    const int32_t l = int32_t(FText.size());
    if (l == 0) {
        FCursorCol = 0;
        FCursorRow = 0;
        return;
    }
    FCursorCol = ((l - 1) % BytesPerRow()) * 2 + 1;
    FCursorRow = (l - 1) / BytesPerRow();
}

void THexEdit::CursorToSelectionStart(int32_t start)
{
    FCursorCol = ((start - 1) % BytesPerRow()) * 2 + 1;
    FCursorRow = (start - 1) / BytesPerRow();
}

void THexEdit::StepLeft(Qt::KeyboardModifiers shift)
{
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
    const int32_t start = SelectionStart();
    CursorToSelectionStart(start);
    deleteBytes(FText, start, SelectionCount());
    FSelLength = 0;
}

void THexEdit::DeleteKey()
{
    if (!HasSelection())
        deleteBytes(FText, BytePosition(), 1);
    else
        DeleteSelection();
    FinishEdit();
}

void THexEdit::PlaceCursorOnData()
{
    const int32_t n = BytesPerRow();
    const int32_t digit = FCursorCol & 1;
    int64_t target = BytePosition();
    if (target < 1) {
        target = 1;
    } else if (target > FText.size()) {
        // Data at its greatest length has no room for a new byte: the last one is typed over.
        AppendZero();
        target = int32_t(FText.size());
    } else {
        return;
    }
    FCursorCol = ((target - 1) % n) * 2 + digit;
    FCursorRow = (target - 1) / n;
}

void THexEdit::TypeHexDigit(int value)
{
    if (HasSelection()) {
        const int32_t start = SelectionStart();
        DeleteSelection();
        insertBytes(FText, start, QByteArray(1, char(value << 4)), MaxLength);
        FinishEdit();
        return;
    }
    if (FEditMode == EdOverMode) {
        if (FText.isEmpty()) {
            FText = QByteArray(1, '\0');
            FCursorCol = 0;
        } else {
            PlaceCursorOnData();
        }
        const int32_t p = int32_t(BytePosition());
        const uint8_t old = uint8_t(FText.at(p - 1));
        const bool low = (FCursorCol & 1) != 0;
        FText[p - 1] = char(low ? (old & 0xF0) | value : (value << 4) | (old & 0x0F));
        if (p == FText.size() && low)
            AppendZero();
        FFullRepaint = false;
        StepRight({});
        return;
    }
    // Insert mode. A cursor before the data inserts at its start, one after it at its end.
    if (BytePosition() < 1)
        PlaceCursorOnData();
    const int32_t p = int32_t(BytePosition());
    if ((FCursorCol & 1) != 0 && !FText.isEmpty() && p <= FText.size()) {
        FText[p - 1] = char((uint8_t(FText.at(p - 1)) & 0xF0) | value);
    } else {
        // A low digit with no byte to go to starts a new byte, as a high digit does.
        FCursorCol -= FCursorCol & 1;
        insertBytes(FText, p, QByteArray(1, char(value << 4)), MaxLength);
        UpdateScrollBars();
        ScrollToCursor();
        Paint();
    }
    FFullRepaint = false;
    if (p == FText.size() && (FCursorCol & 1) != 0)
        StepLeft({});
    else
        StepRight({});
}

void THexEdit::TypeCharacter(uint8_t byte)
{
    if (HasSelection()) {
        const int32_t start = SelectionStart();
        DeleteSelection();
        insertBytes(FText, start, QByteArray(1, char(byte)), MaxLength);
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
        insertBytes(FText, BytePosition(), QByteArray(1, char(byte)), MaxLength);
        Paint();
    } else {
        if (FText.isEmpty()) {
            FText = QByteArray(1, char(byte));
        } else {
            PlaceCursorOnData();
            FText[qsizetype(BytePosition() - 1)] = char(byte);
        }
        if (BytePosition() == FText.size()) {
            AppendZero();
            ScrollToCursor();
        }
    }
    FFullRepaint = false;
    StepRight({});
}

void THexEdit::KeyPress(char &key)
{
    emit OnKeyPress(this, key);
    const QByteArray before = DataBeforeChange();
    TypeKey(key);
    DataChanged(before);
    CursorMoved();
}

void THexEdit::TypeKey(char key)
{
    if (FText.isEmpty()) {
        FCursorCol = 0;
        FCursorRow = 0;
    }
    if (FHexActive) {
        const int value = hexDigitValue(key);
        if (value >= 0)
            TypeHexDigit(value);
    } else if (uint8_t(key) >= 32) {
        TypeCharacter(uint8_t(key));
    }
    UpdateScrollBars();
}

// ---- Clipboard ---------------------------------------------------------------------------------------------

void THexEdit::CopyToClipboard()
{
    if (!HasSelection())
        return;
    QGuiApplication::clipboard()->setText(bytesToText(copyBytes(FText, SelectionStart(), SelectionCount())));
}

void THexEdit::CutToClipboard()
{
    if (!HasSelection())
        return;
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
    const QByteArray bytes = textToBytes(clipboard->text());
    if (!HasSelection()) {
        insertBytes(FText, BytePosition(), bytes, MaxLength);
    } else {
        const int32_t start = SelectionStart();
        DeleteSelection();
        insertBytes(FText, start, bytes, MaxLength);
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
    const int64_t xv = int64_t(x) + HScrollBar->value();
    const int64_t cw = std::max(FCharWidth, 1);
    const int32_t row = saturated(std::max<int64_t>((int64_t(y) + q) / RowHeight() + VScrollBar->value(), 0));
    const auto limitToData = [&] {
        if (l == 0) {
            FCursorCol = 0;
            FCursorRow = 0;
        } else if (FCursorRow >= (l - 1) / n) {
            FCursorRow = (l - 1) / n;
            FCursorCol = std::min(FCursorCol, ((l - 1) % n) * 2 + 1);
        }
    };

    if (FOffsetWidth < xv && xv < (2 * int64_t(FInColumns) + 1) * FColumns * cw + FOffsetWidth) {
        const int64_t c = (xv - FOffsetWidth) / cw;
        FCursorCol = int32_t(c - c / (2 * int64_t(FInColumns) + 1));
        FCursorRow = dragging && y < 5 ? std::max(0, row - 1) : row;
        limitToData();
        FHexActive = true;
        ScrollToCursor();
        FFullRepaint = false;
        Paint();
    }
    if (FTextLeft < xv && xv < cw * n + FTextLeft) {
        FCursorCol = int32_t(2 * (xv - FTextLeft) / cw);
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
    setFocus(Qt::MouseFocusReason);
    PlaceCursor(x, y, false);
    UpdateSelection({});
    CursorMoved();
}

void THexEdit::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y)
{
    if (buttons != Qt::LeftButton || shift != Qt::NoModifier)
        return;
    PlaceCursor(x, y, true);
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
    if (event->button() == Qt::LeftButton && rect().contains(pos))
        emit OnClick(this);
    event->accept();
}

bool THexEdit::ShowsCursor() const
{
    return hasFocus();
}

void THexEdit::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The cursor and the focus frame appear.
    FFullRepaint = false;
    Paint();
    emit OnEnter(this);
}

void THexEdit::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // The cells redrawn without the cursor, its underline erased.
    FFullRepaint = false;
    Paint();
    emit OnExit(this);
}
