// THexLine: the hexadecimal line of unit HexControls, one byte string in a hexadecimal and a text edit.
#pragma once

#include "controls/ControlsExport.h"

#include <QByteArray>
#include <QGroupBox>
#include <QLineEdit>
#include <array>
#include <cstdint>
#include <functional>

class QLabel;

// One line of a THexLine: a read-only edit whose key, mouse-up and enter events go to the owner's handlers
// first, and which shows its caret although it is read-only (typing goes where the caret stands).
//
// It holds the whole view as its text, caret and selection, as an edit does, but lays out and draws only
// the characters that lie in view (one character a byte or digit, each as wide as the font makes it), and
// moves the caret itself: a key, a click and a paint cost what is visible, not the length of the text.
class KARDIMO_CONTROLS_EXPORT HexLineView : public QLineEdit
{
    Q_OBJECT

public:
    explicit HexLineView(QWidget *parent = nullptr);

    std::function<void(QObject *, char &)> keyPress;
    std::function<void(QObject *, int &, Qt::KeyboardModifiers)> keyDown;
    std::function<void(QObject *, int &, Qt::KeyboardModifiers)> keyUp;
    std::function<void()> mouseUp;
    std::function<void()> enter;
    // The context menu's Copy (the edit's own copies nothing: it draws its text itself).
    std::function<void()> copy;

    // The edit's outer width at which it shows the text of `characters` digits whole, without scrolling
    // (the room its layout leaves: margins, the caret, the font's overhanging bearings).
    int WidthForCharacters(int characters) const;
    // The caret position a click at the point gives, and the rectangle of the character at a position.
    int PositionAt(QPoint point) const;
    QRect CharacterRect(int position) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The arrows, Home and End, with Shift to select and Ctrl by words.
    bool Navigate(QKeyEvent *event);
    void MoveCaret(int position, bool mark);
    QRect TextArea() const;
    // Where the first character shown starts.
    int TextLeft() const;
    int Advance(QChar c) const;
    // Keeps the caret in view: the first character shown moves as little as it must.
    void ScrollToCaret();

    int FFirst = 0;
    int FAnchor = 0;
    // Advances of the Latin-1 characters in the edit's font (-1 where not yet measured).
    mutable std::array<int, 256> FAdvance{};
    mutable QFont FAdvanceFont;
};

// One byte string edited in two one-line views at once: the label "Hex" over an edit showing the bytes as
// hexadecimal pairs, each followed by a blank, and the label "Text" over an edit showing the bytes as
// characters (bytes below 32 as NullChar, bytes from 128 up as Latin-1 characters, one character a byte).
// Both edits are read-only as far as the edits themselves go: every change is made to Text by the key
// handlers below and both views are then rebuilt together, with both carets on the current byte.
class KARDIMO_CONTROLS_EXPORT THexLine : public QGroupBox
{
    Q_OBJECT
    // Any byte string of up to MaxLength bytes, all of them shown and reachable in both edits (whose
    // greatest length follows the data); a longer value keeps its start.
    Q_PROPERTY(QByteArray Text READ Text WRITE setText)
    // 0 .. QWIDGETSIZE_MAX pixels; values outside are clamped.
    Q_PROPERTY(int Width READ width WRITE setWidth)

public:
    // The hexadecimal view takes three characters a byte, and an edit counts its characters in an int.
    static constexpr qsizetype MaxLength = 0x7FFFFFFF / 3;

    explicit THexLine(QWidget *parent = nullptr);
    ~THexLine() override;

    // The created height and the width at which the edits show eight whole bytes; in a layout it keeps
    // that height.
    QSize sizeHint() const override;
    // The created height and the width at which the edits show one whole byte.
    QSize minimumSizeHint() const override;

    QByteArray Text() const { return FText; }
    // Stores the data and puts both carets at the first byte, with no selection.
    void SetText(const QByteArray &value);
    void setText(const QByteArray &value) { SetText(value); }
    // Sets the control's width and both edits' widths (20 less).
    void SetWidth(int value);
    void setWidth(int value) { SetWidth(value); }

    void UpdateEdits();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    // State and parts, for reading.
    int32_t ByteIndex() const { return FByteIndex; }
    QLineEdit *HexEdit() const { return FHexEdit; }
    QLineEdit *TextEdit() const { return FTextEdit; }
    QLabel *HexLabel() const { return FHexLabel; }
    QLabel *TextLabel() const { return FTextLabel; }

signals:
    // Called first by the key handlers of both edits, with the edit as the sender; a handler that changes
    // the key changes what follows.
    void OnKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void OnKeyPress(QObject *sender, char &key);
    void OnKeyUp(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void OnEnter(QObject *sender);
    void OnExit(QObject *sender);
    void OnClick(QObject *sender);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void Resize();

private:
    void TextEditKeyPress(QObject *sender, char &key);
    void HexEditKeyPress(QObject *sender, char &key);
    void TextEditKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void HexEditKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void TextEditKeyUp(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void HexEditKeyUp(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void TextEditMouseUp();
    void HexEditMouseUp();
    void EditEnter();
    void ClipboardKeys(char &key);
    // The bytes the text edit's selection covers: first 0-based index and count.
    void SelectedBytes(int32_t &start, int32_t &count) const;
    QPoint ClientOrigin() const;
    // The control's width at which the hexadecimal edit shows the given number of whole bytes.
    int WidthForBytes(int bytes) const;
    void SetClientHeight(int value);
    void FocusChanged(QWidget *old, QWidget *now);

    int32_t FByteIndex = 0;
    QSize FCreatedSize;
    QByteArray FText;
    // The data the edits show (shared with FText until it changes).
    QByteArray FShownBytes;
    uint8_t NullChar = '.';
    // Which bytes show as themselves in the text edit's font (the others as NullChar), for that font.
    std::array<bool, 256> FShows{};
    QFont FShowsFont;
    bool FShowsKnown = false;
    QLineEdit *FHexEdit = nullptr;
    QLineEdit *FTextEdit = nullptr;
    QLabel *FHexLabel = nullptr;
    QLabel *FTextLabel = nullptr;
};
