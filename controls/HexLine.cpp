// THexLine: the two edits of the hexadecimal line, kept in step by its key, mouse and clipboard handlers.
#include "controls/HexLine.h"

#include "controls/HexShared.h"
#include "controls/LclColor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>

using namespace hexshared;

// =============================================================================================================
// THexLine
// =============================================================================================================

namespace {

// An edit's greatest length when it is created.
constexpr int DefaultMaxLength = 32767;

int selStart(const QLineEdit *edit)
{
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

int selLength(const QLineEdit *edit)
{
    return edit->hasSelectedText() ? edit->selectionLength() : 0;
}

// The caret to a position (kept within the text); the selection goes.
void setSelStart(QLineEdit *edit, int position)
{
    edit->setCursorPosition(std::clamp(position, 0, int(edit->text().size())));
}

// The selection from the caret's start for length characters; 0 leaves just the caret.
void setSelLength(QLineEdit *edit, int length)
{
    const int start = std::min(selStart(edit), int(edit->text().size()));
    if (length <= 0)
        edit->setCursorPosition(start);
    else
        edit->setSelection(start, length);
}

} // namespace

// =============================================================================================================
// HexLineView
// =============================================================================================================

namespace {

// The room an edit leaves between its contents rectangle and its text (Qt's own line edit: 2 and 1).
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;

bool isBlank(QChar c)
{
    return c.isSpace();
}

} // namespace

HexLineView::HexLineView(QWidget *parent)
    : QLineEdit(parent)
{
    // The edit keeps the text, the caret and the selection; the text is laid out and drawn here, the part
    // in view only, so the edit's own layout (of the whole text on every change) stays empty.
    setEchoMode(QLineEdit::NoEcho);
    FAdvance.fill(-1);
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
        ScrollToCaret();
        update();
    });
    connect(this, &QLineEdit::selectionChanged, this, [this] { update(); });
    connect(this, &QLineEdit::textChanged, this, [this] {
        ScrollToCaret();
        update();
    });
}

// Built the way a line edit's size hint is: the advance of that many '0's, the text margins on
// both sides, one pixel for the caret and any overhang from negative bearings, after which the
// style adds its frame. THexLine passes three characters a byte.
int HexLineView::WidthForCharacters(int characters) const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = textMargins();
    const int contents = metrics.horizontalAdvance(QString(characters, QLatin1Char('0'))) + 2 * HorizontalMargin +
                         margins.left() + margins.right() + 1 + std::max(0, -metrics.minLeftBearing()) +
                         std::max(0, -metrics.minRightBearing());
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(contents, height()), this).width();
}

// Advances of characters up to 0xFF are measured once per font and cached, and the cache is
// emptied whenever the font differs from the one it was filled for; other characters are measured
// on every call.
int HexLineView::Advance(QChar c) const
{
    if (FAdvanceFont != font()) {
        FAdvance.fill(-1);
        FAdvanceFont = font();
    }
    if (c.unicode() > 0xFF)
        return fontMetrics().horizontalAdvance(c);
    int &advance = FAdvance[c.unicode()];
    if (advance < 0)
        advance = fontMetrics().horizontalAdvance(c);
    return advance;
}

// The contents rectangle the style gives a line edit, less the text margins and the fixed margins
// above; PositionAt, CharacterRect, ScrollToCaret, TextLeft and paintEvent all measure from it.
QRect HexLineView::TextArea() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    area = area.marginsRemoved(textMargins());
    return area.adjusted(HorizontalMargin, VerticalMargin, -HorizontalMargin, -VerticalMargin);
}

int HexLineView::TextLeft() const
{
    // Right to left, a text that fits stands at the right end, as an edit aligns it there; a longer one
    // scrolls as it does left to right. Measured as far as the area reaches only.
    const QRect area = TextArea();
    if (layoutDirection() != Qt::RightToLeft || FFirst > 0)
        return area.left();
    const QString shown = text();
    int width = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        width += Advance(shown.at(i));
        if (width > area.width() - 1)
            return area.left();
    }
    // Example: an area 100 wide from x=10 and a text 40 wide start at 109-40 = 69, so the text
    // ends on the area's last pixel.
    return area.right() - width;
}

// Keeps FFirst, the first character drawn, such that the caret is in view: a caret left of it
// becomes the new first character; otherwise FFirst moves right only as far as needed. Example:
// 10-pixel characters, room 100, FFirst 0, caret 15: walking back from 15 takes ten characters
// (100 pixels) and stops at 5, so characters 5 to 14 are drawn with the caret after them.
void HexLineView::ScrollToCaret()
{
    const QString shown = text();
    const int length = int(shown.size());
    const int caret = std::clamp(cursorPosition(), 0, length);
    // The text may have shrunk since FFirst was last set.
    FFirst = std::clamp(FFirst, 0, length);
    if (caret < FFirst) {
        FFirst = caret;
        return;
    }
    // The characters from the first shown up to the caret, and the caret, fit in the text area.
    const int room = std::max(TextArea().width() - 1, 0);
    int width = 0;
    int first = caret;
    while (first > FFirst) {
        const int advance = Advance(shown.at(first - 1));
        if (width + advance > room)
            break;
        width += advance;
        --first;
    }
    FFirst = first;
}

// Maps a point to the nearest character boundary from FFirst: a point in the left part of a
// character, up to (advance+1)/2 (5 pixels of a 9-pixel one), gives the position before it, the
// rest the one after. Left of the text gives FFirst; beyond the text, its length.
int HexLineView::PositionAt(QPoint point) const
{
    const QString shown = text();
    const QRect area = TextArea();
    int x = TextLeft();
    int position = std::min(FFirst, int(shown.size()));
    if (point.x() <= x)
        return position;
    while (position < shown.size()) {
        const int advance = Advance(shown.at(position));
        if (point.x() < x + (advance + 1) / 2)
            return position;
        x += advance;
        ++position;
        // Past the area's right edge the boundary right of the point is returned rather than the
        // nearer one, so a drag beyond the edge selects on into text not yet shown.
        if (x > area.right() + 1 && point.x() < x)
            return position;
    }
    return position;
}

QRect HexLineView::CharacterRect(int position) const
{
    // Characters before the first shown, or beyond the text area, lie outside it (an empty rectangle).
    const QString shown = text();
    const QRect area = TextArea();
    if (position < FFirst || position >= shown.size())
        return QRect();
    int x = TextLeft();
    for (int i = FFirst; i < position; ++i) {
        x += Advance(shown.at(i));
        if (x > area.right())
            return QRect();
    }
    const QFontMetrics metrics = fontMetrics();
    // Centred vertically; an odd leftover puts the extra pixel above, as in paintEvent.
    const int top = area.top() + (area.height() - metrics.height() + 1) / 2;
    return QRect(x, top, Advance(shown.at(position)), metrics.height());
}

// FAnchor is the selection's fixed end. Without mark the caret moves and becomes the anchor; with
// mark an anchor is taken from the caret if nothing is selected, then the selection runs from the
// anchor to the position, backwards (a negative length) when the position lies before it.
void HexLineView::MoveCaret(int position, bool mark)
{
    const int length = int(text().size());
    position = std::clamp(position, 0, length);
    if (!mark) {
        FAnchor = position;
        setCursorPosition(position);
        return;
    }
    if (!hasSelectedText())
        FAnchor = cursorPosition();
    if (position == FAnchor)
        setCursorPosition(position);
    else
        setSelection(FAnchor, position - FAnchor);
}

// Arrow, Home and End keys, with Shift to extend and Ctrl to go by words, are moved here over the
// text itself, as the edit's own layout stays empty; returns false for other keys and for other
// modifiers, leaving them to the edit.
bool HexLineView::Navigate(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = shiftState(event);
    if (modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    const bool mark = modifiers & Qt::ShiftModifier;
    const bool words = modifiers & Qt::ControlModifier;
    const QString shown = text();
    const int length = int(shown.size());
    int caret = cursorPosition();
    switch (event->key()) {
    case Qt::Key_Left:
        // Left or Right on a selection without modifiers collapses it to that end.
        if (hasSelectedText() && !mark && !words) {
            caret = selectionStart();
        } else if (words) {
            while (caret > 0 && isBlank(shown.at(caret - 1)))
                --caret;
            while (caret > 0 && !isBlank(shown.at(caret - 1)))
                --caret;
        } else {
            caret -= 1;
        }
        break;
    case Qt::Key_Right:
        if (hasSelectedText() && !mark && !words) {
            caret = selectionEnd();
        } else if (words) {
            // Right by words goes to the end of the word and on past the blanks after it, to the
            // next word's start.
            while (caret < length && !isBlank(shown.at(caret)))
                ++caret;
            while (caret < length && isBlank(shown.at(caret)))
                ++caret;
        } else {
            caret += 1;
        }
        break;
    case Qt::Key_Home:
        // Ctrl+Home and Ctrl+End without Shift go to the edit.
        if (words && !mark)
            return false;
        caret = 0;
        break;
    case Qt::Key_End:
        if (words && !mark)
            return false;
        caret = length;
        break;
    default:
        return false;
    }
    MoveCaret(caret, mark);
    return true;
}

// Key handlers run first: keyDown with the key (setting it to 0 consumes the press), then keyPress
// with the character (0 consumes it). THexLine's handlers change the bytes there and consume the
// keys they acted on.
void HexLineView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers shift = shiftState(event);
    const int original = virtualKeyCode(event);
    int key = original;
    if (key != 0 && keyDown) {
        keyDown(this, key, shift);
        if (key == 0) {
            event->accept();
            return;
        }
    }
    char character = 0;
    if (keyCharacter(event, character) && keyPress) {
        keyPress(this, character);
        if (character == 0) {
            event->accept();
            return;
        }
    }
    if (key != original) {
        // A handler replaced the key: the edit acts on the new one.
        QKeyEvent replaced(QEvent::KeyPress, qtKeyOf(key), event->modifiers());
        if (Navigate(&replaced))
            event->accept();
        else {
            QLineEdit::keyPressEvent(&replaced);
            event->setAccepted(replaced.isAccepted());
        }
        return;
    }
    if (Navigate(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// keyUp gets a local copy of the key; a change it makes is not passed on.
void HexLineView::keyReleaseEvent(QKeyEvent *event)
{
    int key = virtualKeyCode(event);
    if (key != 0 && keyUp)
        keyUp(this, key, shiftState(event));
    QLineEdit::keyReleaseEvent(event);
}

// A left press puts the caret at the point, extending the selection with Shift; other buttons go
// to the edit.
void HexLineView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    MoveCaret(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void HexLineView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        // Dragging past an edge scrolls on, one character a move.
        const QRect area = TextArea();
        int position = PositionAt(event->position().toPoint());
        // Left of the area the caret goes one before the first shown character, so each move
        // scrolls one character further left.
        if (event->position().x() < area.left())
            position = std::max(FFirst - 1, 0);
        MoveCaret(position, true);
    }
    event->accept();
}

// Walks out from the pointed position in both directions over non-blank characters; on a blank,
// start and end meet and nothing is selected.
void HexLineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The word (the characters between blanks) under the pointer.
    const QString shown = text();
    int start = std::min(PositionAt(event->position().toPoint()), int(shown.size()));
    int end = start;
    while (start > 0 && !isBlank(shown.at(start - 1)))
        --start;
    while (end < shown.size() && !isBlank(shown.at(end)))
        ++end;
    FAnchor = start;
    if (end > start)
        setSelection(start, end - start);
    event->accept();
}

void HexLineView::mouseReleaseEvent(QMouseEvent *event)
{
    // The callback runs after the edit's handling, so it reads the final caret and selection.
    QLineEdit::mouseReleaseEvent(event);
    if (mouseUp)
        mouseUp();
}

void HexLineView::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Runs after the edit takes focus; THexLine clears both selections here.
    if (enter)
        enter();
}

void HexLineView::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    // A new width changes the room, so the first shown character may have to move.
    ScrollToCaret();
}

void HexLineView::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // Font and style changes alter advances and margins, and with them what fits.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        ScrollToCaret();
        update();
    }
}

// The edit's standard menu with only its Copy action rerouted to the copy callback, which copies
// the selected bytes; that action is enabled only with a selection and a callback set.
// WA_DeleteOnClose frees the menu once it closes.
void HexLineView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    for (QAction *action : menu->actions()) {
        // The edit's Copy: named so, or showing the copy keys beside its text.
        const QString keys = QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText);
        if (action->objectName() != QLatin1String("edit-copy") && !action->text().endsWith(QLatin1Char('\t') + keys))
            continue;
        // Drops the edit's own copy connection, so the two never both run.
        action->disconnect();
        action->setEnabled(hasSelectedText() && copy);
        connect(action, &QAction::triggered, this, [this] {
            if (copy)
                copy();
        });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void HexLineView::paintEvent(QPaintEvent *event)
{
    // The frame and background as the edit draws them; the edit's own painting is left out, as it measures
    // the whole text.
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect area = TextArea();
    painter.setClipRect(area.adjusted(-HorizontalMargin, -VerticalMargin, HorizontalMargin, VerticalMargin));
    painter.setFont(font());
    const QFontMetrics metrics = fontMetrics();
    const QPalette::ColorGroup group =
        !isEnabled() ? QPalette::Disabled : (hasFocus() ? QPalette::Active : QPalette::Inactive);
    const QPalette colours = palette();
    QColor textColour = colours.color(group, QPalette::Text);
    // Comparing with the active text colour detects a palette that gives disabled text the same
    // colour; black text on a white base then becomes (127,127,127).
    if (!isEnabled() && textColour == colours.color(QPalette::Active, QPalette::Text)) {
        // A palette without a disabled text colour of its own: halfway to the base, as disabled text looks.
        const QColor base = colours.color(group, QPalette::Base);
        textColour = QColor((textColour.red() + base.red()) / 2, (textColour.green() + base.green()) / 2,
                            (textColour.blue() + base.blue()) / 2);
    }
    const QColor highlight = colours.color(group, QPalette::Highlight);
    const QColor highlighted = colours.color(group, QPalette::HighlightedText);

    const QString shown = text();
    const int top = area.top() + (area.height() - metrics.height() + 1) / 2;
    // -1 for both leaves every character unselected.
    const int selStart = hasSelectedText() ? selectionStart() : -1;
    const int selEnd = hasSelectedText() ? selectionEnd() : -1;
    const int caret = cursorPosition();
    // The characters the paint exposes (a wide edit shown in part draws that part).
    const int left = std::max(area.left(), event->rect().left());
    const int right = std::min(area.right(), event->rect().right());
    int x = TextLeft();
    // caretX stays -1 until the loop reaches the caret, so a caret beyond the drawn part is not
    // drawn; a caret at or before FFirst stands at the text's left edge.
    int caretX = caret <= FFirst ? x : -1;
    for (int i = FFirst; i < shown.size() && x <= right; ++i) {
        const QChar c = shown.at(i);
        const int advance = Advance(c);
        // Characters wholly left of the exposed part are not drawn but still advance x, and may
        // still place the caret.
        if (x + advance < left) {
            x += advance;
            if (i + 1 == caret)
                caretX = x;
            continue;
        }
        const bool selected = i >= selStart && i < selEnd;
        if (selected)
            painter.fillRect(QRect(x, top, advance, metrics.height()), highlight);
        painter.setPen(selected ? highlighted : textColour);
        painter.drawText(QPoint(x, top + metrics.ascent()), QString(c));
        x += advance;
        if (i + 1 == caret)
            caretX = x;
    }
    // The caret is a 1-pixel bar in the text colour, drawn only with focus and no selection.
    if (hasFocus() && !hasSelectedText() && caretX >= 0)
        painter.fillRect(QRect(caretX, top, 1, metrics.height()), textColour);
}

// Builds a label and a read-only edit for hexadecimal, then a label and a read-only edit for the
// text, each placed below the one before from the group box's contents origin, and wires the
// edits' callbacks to THexLine's methods.
THexLine::THexLine(QWidget *parent)
    : QGroupBox(parent)
{
    setGeometry(0, 0, 200, 150);
    // Not a tab stop itself (its edits are); focus given to the control, by a buddy label's mnemonic or
    // a click on its frame, goes to the hexadecimal edit.
    setFocusPolicy(Qt::ClickFocus);
    auto *hexEdit = new HexLineView(this);
    auto *textEdit = new HexLineView(this);
    FHexEdit = hexEdit;
    FTextEdit = textEdit;
    FHexLabel = new QLabel(this);
    FTextLabel = new QLabel(this);
    FHexEdit->setObjectName(QStringLiteral("HexEdit"));
    FTextEdit->setObjectName(QStringLiteral("TextEdit"));
    FHexLabel->setObjectName(QStringLiteral("HexLabel"));
    FTextLabel->setObjectName(QStringLiteral("TextLabel"));
    // Positions inside are offsets from the contents' top left as the style reports it, so they
    // clear the title.
    const QPoint origin = ClientOrigin();

    FHexLabel->setFont(ownFont(QApplication::font(FHexLabel)));
    FHexLabel->setText(QStringLiteral("Hex"));
    FHexLabel->adjustSize();
    FHexLabel->move(origin + QPoint(10, 5));

    // The edits' text in the palette's colours, against its base, so that any palette stays readable.
    const auto setUpEdit = [&](HexLineView *edit) {
        edit->setFont(ownFont(courierNew12()));
        // Read-only: typed keys never change the edits directly; the key handlers change FText and
        // UpdateEdits rewrites the edits.
        edit->setReadOnly(true);
        // 20 pixels narrower than the control, as Resize and SetWidth keep them.
        edit->resize(width() - 20, edit->sizeHint().height());
        edit->enter = [this] { EditEnter(); };
    };
    setUpEdit(hexEdit);
    setFocusProxy(hexEdit);
    hexEdit->move(origin + QPoint(10, FHexLabel->height() + 10));
    hexEdit->keyPress = [this](QObject *sender, char &key) { HexEditKeyPress(sender, key); };
    hexEdit->keyDown = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        HexEditKeyDown(sender, key, shift);
    };
    hexEdit->keyUp = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        HexEditKeyUp(sender, key, shift);
    };
    hexEdit->mouseUp = [this] { HexEditMouseUp(); };
    hexEdit->copy = [this] { CopyToClipboard(); };

    FTextLabel->setFont(ownFont(QApplication::font(FTextLabel)));
    FTextLabel->setText(QStringLiteral("Text"));
    FTextLabel->adjustSize();
    // y() already includes origin.y(), so it is taken off before origin is added back.
    FTextLabel->move(origin + QPoint(10, FHexEdit->y() - origin.y() + FHexEdit->height() + 10));

    setUpEdit(textEdit);
    textEdit->move(origin + QPoint(10, FTextLabel->y() - origin.y() + FTextLabel->height() + 5));
    textEdit->keyPress = [this](QObject *sender, char &key) { TextEditKeyPress(sender, key); };
    textEdit->keyDown = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        TextEditKeyDown(sender, key, shift);
    };
    textEdit->keyUp = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        TextEditKeyUp(sender, key, shift);
    };
    textEdit->mouseUp = [this] { TextEditMouseUp(); };
    textEdit->copy = [this] { CopyToClipboard(); };

    // Each label names its edit (for assistive tools, as a buddy label does).
    FHexLabel->setBuddy(FHexEdit);
    FTextLabel->setBuddy(FTextEdit);

    // Leaves 30 pixels below the text edit.
    SetClientHeight(FTextEdit->y() - origin.y() + FTextEdit->height() + 30);
    setFont(ownFont(QApplication::font(this)));
    // Starts with no bytes; NullChar is read only when bytes are shown, so setting it afterwards
    // changes nothing drawn.
    SetText(QByteArray());
    NullChar = '.';
    // The height both size hints report.
    FCreatedSize = size();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(qApp, &QApplication::focusChanged, this, &THexLine::FocusChanged);
}

// The width for 8 bytes (24 characters), with the height fixed at creation.
QSize THexLine::sizeHint() const
{
    return QSize(WidthForBytes(8), FCreatedSize.height());
}

QSize THexLine::minimumSizeHint() const
{
    // Never narrower than one byte's three characters.
    return QSize(WidthForBytes(1), FCreatedSize.height());
}

// The static_cast holds because the constructor creates FHexEdit as a HexLineView.
int THexLine::WidthForBytes(int bytes) const
{
    // The hexadecimal edit, three characters a byte, and the 20 pixels the control adds around it.
    return static_cast<const HexLineView *>(FHexEdit)->WidthForCharacters(3 * bytes) + 20;
}

// FocusChanged is disconnected first, as focus moves while the children are deleted; then the
// callbacks are emptied so no event raised during deletion reaches a THexLine method.
THexLine::~THexLine()
{
    disconnect(qApp, nullptr, this, nullptr);
    // Nothing may reach the handlers while the parts go.
    for (QLineEdit *edit : {FHexEdit, FTextEdit}) {
        auto *editor = static_cast<HexLineView *>(edit);
        editor->keyPress = nullptr;
        editor->keyDown = nullptr;
        editor->keyUp = nullptr;
        editor->mouseUp = nullptr;
        editor->enter = nullptr;
        editor->copy = nullptr;
    }
    delete FHexEdit;
    FHexEdit = nullptr;
    delete FTextEdit;
    FTextEdit = nullptr;
    delete FHexLabel;
    FHexLabel = nullptr;
    delete FTextLabel;
    FTextLabel = nullptr;
}

// Top left of the group box's contents rectangle, where the style places it under the title.
QPoint THexLine::ClientOrigin() const
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this).topLeft();
}

// The frame's share, height minus contents height, is kept: a 150-high box whose contents are 120
// high becomes 110 high for a value of 80.
void THexLine::SetClientHeight(int value)
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect contents = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
    resize(width(), value + (height() - contents.height()));
}

// Bytes beyond MaxLength are dropped; both carets go to the start, the current byte to 0, and
// UpdateEdits rewrites the views in whole or in part by what changed.
void THexLine::SetText(const QByteArray &value)
{
    FText = value.left(MaxLength);
    setSelStart(FTextEdit, 0);
    setSelLength(FTextEdit, 0);
    setSelStart(FHexEdit, 0);
    setSelLength(FHexEdit, 0);
    FByteIndex = 0;
    UpdateEdits();
}

// The edits follow at 20 pixels narrower, never below 0.
void THexLine::SetWidth(int value)
{
    value = std::clamp(value, 0, QWIDGETSIZE_MAX);
    setGeometry(x(), y(), value, height());
    FHexEdit->resize(std::max(value - 20, 0), FHexEdit->height());
    FTextEdit->resize(std::max(value - 20, 0), FTextEdit->height());
}

void THexLine::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    Resize();
}

// Runs on every resize; without a parent the edits keep their width.
void THexLine::Resize()
{
    if (parentWidget() == nullptr)
        return;
    FHexEdit->resize(std::max(width() - 20, 0), FHexEdit->height());
    FTextEdit->resize(std::max(width() - 20, 0), FTextEdit->height());
}

// OnClick only for a left release that ends inside the box.
void THexLine::mouseReleaseEvent(QMouseEvent *event)
{
    QGroupBox::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick(this);
}

// OnEnter when focus comes from outside into one of the box's children, OnExit when it leaves
// them; moving between the two edits emits neither.
void THexLine::FocusChanged(QWidget *old, QWidget *now)
{
    const bool wasInside = old != nullptr && isAncestorOf(old);
    const bool isInside = now != nullptr && isAncestorOf(now);
    if (isInside && !wasInside)
        emit OnEnter(this);
    else if (wasInside && !isInside)
        emit OnExit(this);
}

// Makes the edits show FText with FByteIndex as the current byte. The hexadecimal edit holds three
// characters a byte ("4A " for 0x4A), the text edit one; FShownBytes holds what they showed last,
// and the two are compared so that only the changed stretch is rewritten.
void THexLine::UpdateEdits()
{
    // A caret before the first byte (Backspace at the start of an edit) stands at the first byte.
    if (FByteIndex < 0)
        FByteIndex = 0;
    // FShows tells, for each byte value, whether the text edit shows that byte as itself (by
    // byteShows with the font's metrics); it is filled again when the text edit's font changes.
    bool rebuild = !FShowsKnown || FShowsFont != FTextEdit->font();
    if (rebuild) {
        const QFontMetrics metrics = FTextEdit->fontMetrics();
        for (int byte = 0; byte < 256; ++byte)
            FShows[size_t(byte)] = byteShows(uint8_t(byte), metrics);
        FShowsFont = FTextEdit->font();
        FShowsKnown = true;
    }
    // The views change where the data changed: the bytes between the part both keep at the start and the
    // part both keep at the end. A change of most of the data rebuilds them whole.
    const qsizetype oldLength = FShownBytes.size();
    const qsizetype newLength = FText.size();
    const qsizetype common = std::min(oldLength, newLength);
    const char *oldBytes = FShownBytes.constData();
    const char *newBytes = FText.constData();
    qsizetype prefix = 0;
    constexpr qsizetype chunk = 4096;
    // Common leading bytes, compared 4096 at a time, then one at a time.
    while (prefix + chunk <= common && std::memcmp(oldBytes + prefix, newBytes + prefix, chunk) == 0)
        prefix += chunk;
    while (prefix < common && oldBytes[prefix] == newBytes[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The trailing match is bounded by common - prefix so it never overlaps the prefix: old 01 02,
    // new 01 05 02 gives prefix 1, suffix 1, nothing removed and one byte inserted.
    while (suffix + chunk <= common - prefix &&
           std::memcmp(oldBytes + oldLength - suffix - chunk, newBytes + newLength - suffix - chunk, chunk) == 0)
        suffix += chunk;
    while (suffix < common - prefix && oldBytes[oldLength - 1 - suffix] == newBytes[newLength - 1 - suffix])
        ++suffix;
    // Example: old 01 02 03 04, new 01 FF 03 04: prefix 1, suffix 2, one byte removed and one
    // inserted, so only hexadecimal characters 3 to 5 and text character 1 are replaced.
    const qsizetype removed = oldLength - prefix - suffix;
    const qsizetype inserted = newLength - prefix - suffix;
    // Also rebuilt whole when the edits' lengths no longer match FShownBytes at three and one
    // characters a byte, or when the change exceeds both half the new length and 4096 bytes.
    rebuild = rebuild || FHexEdit->text().size() != 3 * oldLength || FTextEdit->text().size() != oldLength ||
              removed + inserted > std::max<qsizetype>(newLength / 2, 4096);

    // Writes the views of count bytes starting at from: two uppercase digits and a space for each,
    // and the byte itself or NullChar.
    const auto views = [this](qsizetype from, qsizetype count, QString &hex, QString &shown) {
        static const char16_t digits[] = u"0123456789ABCDEF";
        hex.resize(3 * count);
        shown.resize(count);
        char16_t *hexOut = reinterpret_cast<char16_t *>(hex.data());
        char16_t *shownOut = reinterpret_cast<char16_t *>(shown.data());
        const auto *bytes = reinterpret_cast<const uint8_t *>(FText.constData()) + from;
        for (qsizetype i = 0; i < count; ++i) {
            const uint8_t byte = bytes[i];
            *hexOut++ = digits[byte >> 4];
            *hexOut++ = digits[byte & 0x0F];
            *hexOut++ = u' ';
            shownOut[i] = FShows[byte] ? char16_t(byte) : char16_t(NullChar);
        }
    };
    // The edits hold every byte: their greatest length grows with the data (a shorter one would cut the
    // text as it is set). Setting it sets the edit's text again, the same text, which also clears its undo
    // steps (the edit's own undo would restore texts the data no longer has).
    const auto fitLength = [](QLineEdit *edit, qsizetype length) {
        const int maxLength = std::max(int(length), DefaultMaxLength);
        edit->setMaxLength(maxLength);
    };
    if (rebuild) {
        // Room to grow by some typing without the edits' texts moving in memory.
        QString hex;
        QString shown;
        hex.reserve(3 * newLength + 3 * 4096);
        shown.reserve(newLength + 4096);
        views(0, newLength, hex, shown);
        for (const auto &[edit, text] : {std::pair(FHexEdit, &hex), std::pair(FTextEdit, &shown)}) {
            // The greatest length is raised before setText, as a text longer than it would be cut.
            if (edit->maxLength() < text->size())
                edit->setMaxLength(int(text->size()));
            edit->setText(*text);
            fitLength(edit, text->size());
        }
    } else if (removed > 0 || inserted > 0) {
        QString hex;
        QString shown;
        views(prefix, inserted, hex, shown);
        // unit is the number of characters a byte takes in that edit, turning byte positions into
        // character positions.
        for (const auto &[edit, text, unit] : {std::tuple(FHexEdit, &hex, 3), std::tuple(FTextEdit, &shown, 1)}) {
            // Raised to cover both the old and the new length, so neither the present text nor the
            // insert is cut.
            edit->setMaxLength(std::max(int(unit * std::max(oldLength, newLength)), DefaultMaxLength));
            const int at = int(unit * prefix);
            if (text->size() > 4096) {
                // Many characters: the new text is put together at once (the edit would record an undo
                // step for each character it inserts).
                const QString old = edit->text();
                // Joined from the kept head, the new characters and the tail after the removed
                // characters, unit*newLength characters in all.
                QString whole(qsizetype(unit) * newLength, Qt::Uninitialized);
                whole.reserve(whole.size() + unit * 4096);
                char16_t *out = reinterpret_cast<char16_t *>(whole.data());
                const auto *from = reinterpret_cast<const char16_t *>(old.constData());
                std::copy(from, from + at, out);
                std::copy(reinterpret_cast<const char16_t *>(text->constData()),
                          reinterpret_cast<const char16_t *>(text->constData()) + text->size(), out + at);
                std::copy(from + at + unit * removed, from + old.size(), out + at + text->size());
                edit->setText(whole);
            } else if (removed > 0)
                edit->setSelection(at, int(unit * removed));
            else
                edit->setCursorPosition(at);
            // The large case has already set the whole text; otherwise insert replaces the
            // selected characters or goes in at the caret, and del removes the selection.
            if (text->size() > 4096)
                ;
            else if (inserted > 0)
                edit->insert(*text);
            else
                edit->del();
            // Brings the greatest length back to the larger of the text's length and
            // DefaultMaxLength.
            fitLength(edit, unit * newLength);
        }
    }
    // The basis of the next comparison.
    FShownBytes = FText;
    // Both carets at the current byte: its first digit, and its character.
    setSelStart(FHexEdit, 3 * FByteIndex);
    setSelStart(FTextEdit, FByteIndex);
}

// Ctrl+C, Ctrl+X and Ctrl+V, arriving as control characters, run the clipboard methods; the key is
// set to 0 so the edit does nothing more with it.
void THexLine::ClipboardKeys(char &key)
{
    if (key == controlCharacter('C')) {
        CopyToClipboard();
        key = 0;
    } else if (key == controlCharacter('X')) {
        CutToClipboard();
        key = 0;
    } else if (key == controlCharacter('V')) {
        PasteFromClipboard();
        key = 0;
    }
}

// Any character from 32 up (bytes 128 to 255 included by the unsigned test) replaces the
// selection, or goes in at the caret, as one byte; the calls here pass byte positions as the
// zero-based index plus one. The current byte advances by the count insertBytes returns, so it
// stays put when MaxLength leaves no room.
void THexLine::TextEditKeyPress(QObject *sender, char &key)
{
    emit OnKeyPress(sender, key);
    if (uint8_t(key) >= 32) {
        FByteIndex = selStart(FTextEdit);
        const int count = selLength(FTextEdit);
        if (count > 0)
            deleteBytes(FText, FByteIndex + 1, count);
        FByteIndex += int32_t(insertBytes(FText, FByteIndex + 1, QByteArray(1, key), MaxLength));
        UpdateEdits();
    }
    ClipboardKeys(key);
}

// Hexadecimal digits only. The caret maps to a byte as (caret+1)/3: carets 0 and 1 give byte 0, 2
// to 4 byte 1. Between a pair's digits the digit replaces the low digit and the current byte moves
// on; elsewhere a new byte with the digit high is inserted and the caret put between its digits.
// Typing A then 5 into an empty line: A inserts 0xA0, caret 1; 5 makes 0xA5, caret 3.
void THexLine::HexEditKeyPress(QObject *sender, char &key)
{
    emit OnKeyPress(sender, key);
    const int value = hexDigitValue(key);
    if (value >= 0) {
        const int caret = selStart(FHexEdit);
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
        } else if (insertBytes(FText, FByteIndex + 1, QByteArray(1, char(value << 4)), MaxLength) == 1) {
            UpdateEdits();
            // Set after UpdateEdits, which put the caret on the byte's first digit.
            setSelStart(FHexEdit, 3 * FByteIndex + 1);
        } else {
            // No room for another byte.
            UpdateEdits();
        }
    }
    ClipboardKeys(key);
}

// Only unmodified keys are handled; those acted on are set to 0 so the edit does not act on them
// as well.
void THexLine::TextEditKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    emit OnKeyDown(sender, key, shift);
    if (shift != Qt::NoModifier)
        return;
    const int32_t l = int32_t(FText.size());
    switch (qtKeyOf(key)) {
    case Qt::Key_Backspace: {
        if ((FByteIndex <= 0 && selLength(FTextEdit) <= 0) || l <= 0)
            break;
        FByteIndex = selStart(FTextEdit);
        const int count = selLength(FTextEdit);
        if (count > 0) {
            deleteBytes(FText, FByteIndex + 1, count);
        } else {
            // Without a selection, the byte just before the caret goes and the current byte moves
            // back one.
            deleteBytes(FText, FByteIndex, 1);
            FByteIndex -= 1;
        }
        UpdateEdits();
        key = 0;
        break;
    }
    case Qt::Key_Up:
        FHexEdit->setFocus();
        key = 0;
        // Just after the digits of the byte before the current one: current byte 2 puts the caret
        // at 5, after "BB" in "AA BB CC".
        setSelStart(FHexEdit, FByteIndex > 0 ? 3 * FByteIndex - 1 : 0);
        setSelLength(FHexEdit, 0);
        break;
    case Qt::Key_Down:
        // Down on the lower edit is consumed and does nothing.
        key = 0;
        break;
    case Qt::Key_Delete: {
        if (!(FByteIndex < l && l > 0))
            break;
        FByteIndex = selStart(FTextEdit);
        // Delete removes the selected bytes, or the one byte after the caret.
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

// As TextEditKeyDown, with positions counted in the hexadecimal edit's characters.
void THexLine::HexEditKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    emit OnKeyDown(sender, key, shift);
    if (shift != Qt::NoModifier)
        return;
    const int32_t l = int32_t(FText.size());
    switch (qtKeyOf(key)) {
    case Qt::Key_Backspace:
        if ((FByteIndex <= 0 && selLength(FHexEdit) <= 0) || l <= 0)
            break;
        // A caret anywhere in a pair or just after its space counts that byte as before it: carets
        // 1 to 3 give 1, so Backspace there removes byte 0.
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
    case Qt::Key_Up:
        key = 0;
        break;
    case Qt::Key_Down:
        FTextEdit->setFocus();
        key = 0;
        setSelStart(FTextEdit, FByteIndex);
        break;
    case Qt::Key_Delete: {
        if (!(FByteIndex < l && l > 0))
            break;
        // Here the caret maps as for typed digits, (caret+1)/3.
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

// Runs after the edit has handled the key: when movesCaret reports that it moves the caret, the
// current byte is read from the text edit and the hexadecimal caret follows; the selection is then
// mirrored at three characters a byte.
void THexLine::TextEditKeyUp(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    emit OnKeyUp(sender, key, shift);
    if (movesCaret(key)) {
        FByteIndex = selStart(FTextEdit);
        setSelStart(FHexEdit, 3 * FByteIndex);
    }
    // setSelStart has cleared the hexadecimal selection, so this selects anew from its caret.
    setSelLength(FHexEdit, 3 * selLength(FTextEdit));
}

void THexLine::HexEditKeyUp(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    emit OnKeyUp(sender, key, shift);
    if (movesCaret(key)) {
        FByteIndex = (selStart(FHexEdit) + 1) / 3;
        setSelStart(FTextEdit, FByteIndex);
    }
    // Rounds up to whole bytes: 4 selected characters make 2 bytes.
    setSelLength(FTextEdit, (selLength(FHexEdit) + 2) / 3);
}

// Mirrors the text edit's caret and selection, made with the mouse, in the hexadecimal edit.
void THexLine::TextEditMouseUp()
{
    FByteIndex = selStart(FTextEdit);
    setSelStart(FHexEdit, 3 * FByteIndex);
    setSelLength(FHexEdit, 3 * selLength(FTextEdit));
}

void THexLine::HexEditMouseUp()
{
    FByteIndex = (selStart(FHexEdit) + 1) / 3;
    setSelStart(FTextEdit, FByteIndex);
    // (length+1)/3 bytes: a selection of 5 characters ("4A 5B") makes 2.
    setSelLength(FTextEdit, (selLength(FHexEdit) + 1) / 3);
}

// Whenever either edit takes focus both selections go, leaving the carets where they were.
void THexLine::EditEnter()
{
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

// Does nothing without a selection in the text edit; otherwise the selected bytes, turned into
// text by bytesToText, replace the clipboard's text.
void THexLine::CopyToClipboard()
{
    if (selLength(FTextEdit) == 0)
        return;
    int32_t start = 0;
    int32_t count = 0;
    SelectedBytes(start, count);
    QGuiApplication::clipboard()->setText(bytesToText(copyBytes(FText, int64_t(start) + 1, count)));
}

// The range is read before copying and the selection emptied before UpdateEdits, so after the cut
// the current byte is the range's start.
void THexLine::CutToClipboard()
{
    if (selLength(FTextEdit) == 0)
        return;
    int32_t start = 0;
    int32_t count = 0;
    SelectedBytes(start, count);
    CopyToClipboard();
    deleteBytes(FText, int64_t(start) + 1, count);
    setSelLength(FTextEdit, 0);
    FByteIndex = start;
    UpdateEdits();
}

// Only text on the clipboard is taken, turned into bytes by textToBytes. Without a selection they
// go in at the current byte; with one they replace it. Either way the current byte moves past the
// count insertBytes reports, which is smaller when MaxLength is reached.
void THexLine::PasteFromClipboard()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *mime = clipboard->mimeData();
    if (mime == nullptr || !mime->hasText())
        return;
    const QByteArray bytes = textToBytes(clipboard->text());
    if (selLength(FTextEdit) == 0) {
        FByteIndex += int32_t(insertBytes(FText, int64_t(FByteIndex) + 1, bytes, MaxLength));
    } else {
        int32_t start = 0;
        int32_t count = 0;
        SelectedBytes(start, count);
        deleteBytes(FText, int64_t(start) + 1, count);
        setSelLength(FTextEdit, 0);
        FByteIndex = start + int32_t(insertBytes(FText, int64_t(start) + 1, bytes, MaxLength));
    }
    UpdateEdits();
}
