// THexEdit: the hexadecimal editor of unit HexControls, with its keyboard, mouse and clipboard input.
#pragma once

#include "controls/ControlsExport.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdint>

class QScrollBar;

// Hex editor view of a byte string. Each row shows an offset label, the bytes as pairs of hexadecimal
// digits in groups and the same bytes as characters in a text column. A cursor moves through the bytes;
// hexadecimal digits are typed in the hexadecimal area, characters in the text column, in insert or
// overwrite mode; bytes are selected and exchanged with the clipboard. Two child scroll bars scroll the view.
//
// Drawing: the editor draws on a canvas of its own that keeps its pixels from one paint to the next, as a
// window does. Paint() draws on it at once and shows it; a paint event only puts it on the screen, after
// running Paint() when the window was invalidated (a change of colour or font), is new or was resized.
// Paint() paints cell by cell and clears stale pixels only when FFullRepaint is set, so a cursor movement
// redraws over the old picture and erases the old underline by drawing it again in the background colour.
//
// Positions are 1-based byte positions (1 .. L, L the length of Text); the cursor is the digit column
// FCursorCol within the row FCursorRow, and its byte position is FCursorRow * N + FCursorCol / 2 + 1 with N
// the bytes per row. The selection runs from FSelAnchor for FSelLength bytes (negative: before the anchor).
// Bytes from 128 up are shown and exchanged with the clipboard as Latin-1 characters, one character a byte.
class KARDIMO_CONTROLS_EXPORT THexEdit : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE setColor RESET resetColor)
    // At most MaxLength bytes (a byte position is a 32-bit number); a longer value keeps its start.
    Q_PROPERTY(QByteArray Text READ Text WRITE setText RESET resetText)
    // Groups a row, 1 .. MaxColumns; values outside are clamped.
    Q_PROPERTY(int Columns READ Columns WRITE setColumns RESET resetColumns)
    // Bytes a group, 1 .. MaxInColumns; values outside are clamped.
    Q_PROPERTY(int InColumns READ InColumns WRITE setInColumns RESET resetInColumns)
    Q_PROPERTY(QColor OfsetColor READ OfsetColor WRITE setOfsetColor RESET resetOfsetColor)
    Q_PROPERTY(QColor NumColor READ NumColor WRITE setNumColor RESET resetNumColor)
    Q_PROPERTY(QColor TextColor READ TextColor WRITE setTextColor RESET resetTextColor)
    Q_PROPERTY(QColor CursorIColor READ CursorIColor WRITE setCursorIColor RESET resetCursorIColor)
    Q_PROPERTY(QColor CursorOColor READ CursorOColor WRITE setCursorOColor RESET resetCursorOColor)
    Q_PROPERTY(QColor SelectBkCol READ SelectBkCol WRITE setSelectBkCol RESET resetSelectBkCol)
    Q_PROPERTY(QColor SelectTextCol READ SelectTextCol WRITE setSelectTextCol RESET resetSelectTextCol)
    // EdInsertMode or EdOverMode; any other value is ignored.
    Q_PROPERTY(TEditMode EditMode READ EditMode WRITE setEditMode)
    // One byte, U+0000 .. U+00FF; a character beyond Latin-1 is ignored.
    Q_PROPERTY(QChar NullChar READ NullChar WRITE setNullChar RESET resetNullChar)
    Q_PROPERTY(bool AutoClear READ AutoClear WRITE setAutoClear RESET resetAutoClear)
    // 1 .. length of Text + 1 (a byte, or just after the last one); values outside are clamped.
    Q_PROPERTY(int CursorPosition READ CursorPosition WRITE setCursorPosition)

public:
    // A fixed underlying type: a value written through the property system that is none of these is a
    // valid int for the setter to refuse, not undefined.
    enum TEditMode : int {
        EdInsertMode = 0, // typing inserts bytes
        EdOverMode = 1,   // typing replaces bytes
    };
    Q_ENUM(TEditMode)

    // The bounds of the properties: a row of at most 1 MiB, whose pixel geometry fits in 32 bits for any
    // font up to several hundred pixels; data whose positions, and the one after the last byte, are 32-bit.
    static constexpr int32_t MaxColumns = 1024;
    static constexpr int32_t MaxInColumns = 1024;
    static constexpr qsizetype MaxLength = 0x7FFFFFFE;
    // Greatest width and height of the canvas the editor draws on, in device pixels (a 4K screen across).
    static constexpr int MaxCanvasExtent = 4096;
    // Width of the frame that shows the focus, in the palette's highlight colour.
    static constexpr int FocusFrameWidth = 2;

    // The cursor underline drawn by the last paint: from (X1, Y) to (X2, Y).
    struct TCursorLine
    {
        int32_t X1 = 0;
        int32_t Y = 0;
        int32_t X2 = 0;
    };

    explicit THexEdit(QWidget *parent = nullptr);
    ~THexEdit() override;

    // The creation height and the width of a whole row, text column included, without a horizontal bar;
    // in a layout it grows both ways, as editors do.
    QSize sizeHint() const override;
    // One whole data row with its offset and two bytes, and the scroll bars to reach the rest.
    QSize minimumSizeHint() const override;

    // Published properties. Every write that paints calls Paint() at once; none compares with the old value.
    QColor Color() const { return FColor; }
    void setColor(const QColor &value);
    QByteArray Text() const { return FText; }
    void setText(const QByteArray &value);
    int32_t Columns() const { return FColumns; }
    void setColumns(int32_t value);
    int32_t InColumns() const { return FInColumns; }
    void setInColumns(int32_t value);
    QColor OfsetColor() const { return FOfsetColor; }
    void setOfsetColor(const QColor &value);
    QColor NumColor() const { return FNumColor; }
    void setNumColor(const QColor &value);
    QColor TextColor() const { return FTextColor; }
    void setTextColor(const QColor &value);
    QColor CursorIColor() const { return FCursorIColor; }
    void setCursorIColor(const QColor &value);
    QColor CursorOColor() const { return FCursorOColor; }
    void setCursorOColor(const QColor &value);
    QColor SelectBkCol() const { return FSelectBkCol; }
    void setSelectBkCol(const QColor &value);
    QColor SelectTextCol() const { return FSelectTextCol; }
    void setSelectTextCol(const QColor &value);
    TEditMode EditMode() const { return FEditMode; }
    void setEditMode(TEditMode value);
    QChar NullChar() const { return QChar::fromLatin1(char(FNullChar)); }
    void setNullChar(QChar value);
    bool AutoClear() const { return FAutoClear; }
    void setAutoClear(bool value);
    int32_t CursorPosition() const;
    void setCursorPosition(int32_t value);
    // Back to the value the editor is created with (the value a form does not store).
    void resetColor();
    void resetText();
    void resetColumns();
    void resetInColumns();
    void resetOfsetColor();
    void resetNumColor();
    void resetTextColor();
    void resetCursorIColor();
    void resetCursorOColor();
    void resetSelectBkCol();
    void resetSelectTextCol();
    void resetNullChar();
    void resetAutoClear();

    // Geometry and view.
    void UpdateMetrics();
    void UpdateScrollBars();
    void ScrollToCursor();
    // Draws the picture on the canvas at once and shows it: the rows that fit and, in each, the cells that
    // lie in view, so that its cost follows the client area, not the row width or the data length. Does
    // nothing while the editor has no parent and is not a shown window (there is nothing to draw on). The
    // cursor (underline and overwrite cell) is drawn only while the editor has the focus.
    void Paint();

    // Input. KeyDown and KeyPress are what a key event of the window system is turned into: the key code
    // first, then the character it types, if any. The key codes are the usual virtual key codes (Backspace
    // 8, Tab 9, Page Up 33 .. Down 40, Insert 45, Delete 46, letters 65 .. 90).
    void KeyDown(int &key, Qt::KeyboardModifiers shift);
    void KeyPress(char &key);
    void ProcessKey(int &key, Qt::KeyboardModifiers shift);
    void UpdateSelection(Qt::KeyboardModifiers shift);
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    // State, for reading.
    int32_t CursorCol() const { return FCursorCol; }
    int32_t CursorRow() const { return FCursorRow; }
    int32_t SelAnchor() const { return FSelAnchor; }
    int32_t SelLength() const { return FSelLength; }
    bool HexActive() const { return FHexActive; }
    bool FullRepaint() const { return FFullRepaint; }
    int32_t OffsetWidth() const { return FOffsetWidth; }
    int32_t TextLeft() const { return FTextLeft; }
    int32_t CharWidth() const { return FCharWidth; }
    TCursorLine CursorLine() const { return FCursorLine; }
    // Cells (hexadecimal pairs and characters, blanks included) that the last paint drew.
    int64_t PaintedCells() const { return FPaintedCells; }
    // The font's em height as a negative pixel count, and its size in points.
    int32_t FontHeight() const;
    int32_t FontSize() const;
    // Height of one row and the number of whole rows that fit.
    int32_t RowHeight() const { return 2 - FontHeight(); }
    int32_t VisibleRows() const;
    // The rows Page Up and Page Down move the cursor by: one less than the visible rows, never below 0.
    int32_t PageRows() const;

public slots:
    // Change handler of both scroll bars.
    void ScrollBarChange();

signals:
    // The key events reach these first; a handler that changes the key changes what follows.
    void OnKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void OnKeyPress(QObject *sender, char &key);
    void OnKeyUp(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void OnEnter(QObject *sender);
    void OnExit(QObject *sender);
    void OnClick(QObject *sender);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    void Resize();
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

private:
    // Quantities of the layout.
    // At most MaxColumns * MaxInColumns. The cursor's position is 64-bit while a step computes it; once
    // placed it lies within 1 .. L + 1.
    int32_t BytesPerRow() const { return FColumns * FInColumns; }
    int64_t BytePosition() const { return int64_t(FCursorRow) * BytesPerRow() + FCursorCol / 2 + 1; }
    int32_t HBarHeight() const;
    int32_t VBarWidth() const;
    bool HasSelection() const { return FSelLength != 0; }
    int32_t SelectionStart() const { return FSelLength < 0 ? FSelAnchor + FSelLength : FSelAnchor; }
    int32_t SelectionCount() const { return FSelLength < 0 ? -FSelLength : FSelLength; }

    // Recurring steps of the input handling.
    void FinishMove(Qt::KeyboardModifiers shift);
    void FinishEdit();
    void ClampToEnd();
    void CursorToLastByte();
    void CursorToSelectionStart(int32_t start);
    void StepLeft(Qt::KeyboardModifiers shift);
    void StepRight(Qt::KeyboardModifiers shift);
    void DeleteKey();
    void DeleteSelection();
    // The keys' actions (see the key table in HexEdit.cpp).
    void DeleteBeforeCursor(Qt::KeyboardModifiers shift);
    void SwitchArea();
    void SwitchEditMode();
    void RowUp(Qt::KeyboardModifiers shift);
    void RowDown(Qt::KeyboardModifiers shift);
    void PageUp(Qt::KeyboardModifiers shift);
    void PageDown(Qt::KeyboardModifiers shift);
    // The rows scrolled sideways to the position; redrawAll: a full repaint follows.
    void ScrollRowsTo(int position, bool redrawAll);
    void SelectAll();
    void TypeHexDigit(int value);
    void TypeCharacter(uint8_t byte);
    // Typing needs the cursor on the data: a cursor before it moves to the first byte, one after it gets a
    // zero byte appended and moves onto that (both keeping their digit), so nothing is written outside.
    void PlaceCursorOnData();
    void PlaceCursor(int x, int y, bool dragging);
    // The cursor to position p (kept within 1 .. L + 1) on the given digit of its byte.
    void SetCursorTo(int64_t p, int32_t digit);
    // Appends a zero byte when the data has room for it.
    bool AppendZero();
    bool ShowsCursor() const;
    // Tell assistive tools of a change of the data (from the data before it, DataBeforeChange()), of the
    // cursor.
    QByteArray DataBeforeChange() const;
    void DataChanged(const QByteArray &before);
    void CursorMoved();
    void TypeKey(char key);

    // The canvas and its scroll bars.
    bool CanPaint() const;
    QRect CanvasArea(const QRect &exposed) const;
    void PrepareCanvas(const QRect &area);
    void AlignScrollBars();
    void SetBarPosition(QScrollBar *bar, int value);

    // What a paint draws: the rows, and in each row the cells of both areas, that reach into the canvas;
    // worked out from the view (the scroll bars' positions, the client size, the canvas's area) apart
    // from the drawing.
    struct TVisibleRange
    {
        // The rows from the first one shown (VScrollBar's position) that hold data or are the row of the
        // position after it, as far as they fit: min(L / N, VisibleRows() - 1) + 1, 0 or less for none.
        int64_t ShownRows = 0;
        // The shown rows that reach into the canvas: FirstRow .. LastRow.
        int64_t FirstRow = 0;
        int64_t LastRow = -1;
        // The cells d (0-based: group * InColumns + index in the group) of the hexadecimal area.
        int64_t FirstHexCell = 0;
        int64_t LastHexCell = -1;
        // The characters j (1-based) of the text column.
        int64_t FirstTextCell = 1;
        int64_t LastTextCell = 0;
    };
    TVisibleRange VisibleRange() const;
    // The parts of a paint, drawn through the paint in progress.
    class TPainting;
    struct TPaintedRow;
    void ClearStalePixels(TPainting &paint);
    void PaintRow(TPainting &paint, int64_t i);
    void PaintOffsetLabel(TPainting &paint, const TPaintedRow &row);
    void PaintHexCell(TPainting &paint, const TPaintedRow &row, int64_t d);
    void PaintTextCell(TPainting &paint, const TPaintedRow &row, int64_t j);
    void DrawCursorLine(TPainting &paint, const TCursorLine &line);

    int32_t FOffsetWidth = 0;
    int32_t FTextLeft = 0;
    int32_t FCharWidth = 0;
    bool FFullRepaint = true;
    bool FHexActive = true;
    bool FAutoClear = true;
    QColor FBackColor;
    QColor FCursorIColor;
    QColor FCursorOColor;
    QColor FOfsetColor;
    QColor FSelectBkCol;
    QColor FSelectTextCol;
    QColor FNumColor;
    QColor FTextColor;
    int32_t FColumns = 8;
    int32_t FInColumns = 1;
    QByteArray FText;
    int32_t FCursorCol = 0;
    int32_t FCursorRow = 0;
    int32_t FSelAnchor = 1;
    int32_t FSelLength = 0;
    TEditMode FEditMode = EdOverMode;
    TCursorLine FCursorLine;
    uint8_t FNullChar = '.';
    QScrollBar *HScrollBar = nullptr;
    QScrollBar *VScrollBar = nullptr;

    // Background colour (the inherited Color).
    QColor FColor;
    // The pixels the editor has drawn, kept from one paint to the next.
    QImage FCanvas;
    // The part of the editor the canvas covers, in the editor's coordinates.
    QRect FCanvasArea;
    // Set when the window was invalidated (colour, font, style): the next paint event runs Paint().
    bool FWindowInvalid = true;
    bool FInPaintEvent = false;
    int64_t FPaintedCells = 0;
};
