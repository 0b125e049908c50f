// The accessible interfaces of the hexadecimal editor, of the hexadecimal line's edits and of the labelled
// range inputs, and the factory that gives them to assistive tools.
#include "controls/AccessibleEdits.h"

#include "controls/Edits.h"
#include "controls/HexEdit.h"
#include "controls/HexLine.h"
#include "controls/HexShared.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ostrik {

namespace {

// Characters of the editor's text: byte p as its two digits and a blank at 3(p - 1).
QString hexPairs(const QByteArray &data, qsizetype firstByte, qsizetype count)
{
    // Builds the editor's text for bytes firstByte .. firstByte + count - 1 (counted from 0),
    // three characters a byte; a range past the end of data stops at its last byte, so the text
    // may be shorter than 3 * count.
    QString text;
    text.reserve(3 * count);
    for (qsizetype i = firstByte; i < firstByte + count && i < data.size(); ++i) {
        text += hexshared::hexPair(uint8_t(data.at(i)));
        text += QLatin1Char(' ');
    }
    return text;
}

// The smallest change of a value that its edit writes: a unit of the last decimal, or, for an integer,
// one. A negative count of decimals writes an exponent form, which has no such step.
QVariant valueStep(const TRangeInput *)
{
    return 1;
}
// Two decimals give 10^-2 = 0.01; zero decimals give 1.0, the same step as an integer input.
QVariant valueStep(const TFloatRangeInput *input)
{
    return input->Decimals() >= 0 ? std::pow(10.0, -double(input->Decimals())) : 0.0;
}

// A labelled range input as Qt's spin boxes are to assistive tools: a spin box named by its caption,
// whose value is its edit's text and, through the value interface, its edit's Value within MinRange ..
// MaxRange. The caption and the edit stay its children (a label and editable text).
template <typename Input> class AccessibleRangeInput : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    // The SpinBox role makes tools announce the input as a spin box; the name, value and range
    // below fill it in.
    explicit AccessibleRangeInput(Input *input)
        : QAccessibleWidget(input, QAccessible::SpinBox)
    {}

    Input *input() const { return static_cast<Input *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the value interface is added here; every other interface comes from the plain
        // widget's.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        switch (type) {
        case QAccessible::Name:
            // The accessible name, else the caption, else what names any widget (a buddy label).
            if (widget()->accessibleName().isEmpty() && !input()->CaptionName().isEmpty())
                return input()->CaptionName();
            break;
        case QAccessible::Value:
            // The text as typed, even when it does not parse or lies outside the range (the number
            // itself is read through currentValue).
            return input()->Text();
        default:
            break;
        }
        return QAccessibleWidget::text(type);
    }

    QVariant currentValue() const override { return input()->Value(); }
    // As typing a value would: nothing while the edit takes no input.
    void setCurrentValue(const QVariant &value) override
    {
        using Value = decltype(input()->Value());
        // A value that cannot become the edit's own type (int32_t for TRangeInput, double for
        // TFloatRangeInput) is dropped rather than written as 0.
        if (!input()->isEnabled() || input()->EmbeddedEdit()->isReadOnly() || !value.canConvert<Value>())
            return;
        input()->SetValue(value.value<Value>());
    }
    QVariant maximumValue() const override { return input()->MaxRange(); }
    QVariant minimumValue() const override { return input()->MinRange(); }
    QVariant minimumStepSize() const override { return valueStep(input()); }
};

} // namespace

// ---- Text read in pieces ----------------------------------------------------------------------------------

void PiecewiseText::unitAt(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const
{
    // An offset past the end counts as the end, so a character asked for there comes back empty
    // (start = end = length).
    offset = std::clamp(offset, 0, length);
    switch (boundary) {
    case QAccessible::CharBoundary:
        *start = offset;
        *end = std::min(offset + 1, length);
        return;
    // Example on "0A 1B 2C " at offset 4 (the B): s steps back to 3 where the blank stops it, e
    // runs to 5 and then over the blank to 6, giving 3 .. 6, "1B ".
    case QAccessible::WordBoundary: {
        // A word and the blanks after it; words are short here (two digits, or a run of characters
        // read at most 256 at a time each way).
        const int from = std::max(offset - 256, 0);
        const int to = std::min(offset + 256, length);
        const QString around = piece(from, to);
        int s = offset - from;
        int e = offset - from;
        while (s > 0 && !around.at(s - 1).isSpace())
            --s;
        while (e < around.size() && !around.at(e).isSpace())
            ++e;
        while (e < around.size() && around.at(e).isSpace())
            ++e;
        *start = from + s;
        *end = from + e;
        return;
    }
    case QAccessible::LineBoundary:
        if (lineLength > 0) {
            *start = offset / lineLength * lineLength;
            *end = std::min(*start + lineLength, length);
            return;
        }
        [[fallthrough]];
    // With no line length, and for any other boundary (sentence, paragraph, whole text), the whole
    // text is one unit.
    default:
        *start = 0;
        *end = length;
        return;
    }
}

QString PiecewiseText::at(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const
{
    // The unit's bounds are written first, and the characters between them are then read in one
    // piece.
    unitAt(offset, boundary, start, end);
    return piece(*start, *end);
}

QString PiecewiseText::before(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const
{
    int s = 0;
    int e = 0;
    unitAt(offset, boundary, &s, &e);
    // A unit that starts at 0 has nothing before it: the answer is empty with both bounds at 0.
    // Otherwise the unit holding the character just before it is returned (on the example above,
    // offset 4 gives 0 .. 3, "0A ").
    if (s <= 0) {
        *start = *end = 0;
        return QString();
    }
    return at(s - 1, boundary, start, end);
}

QString PiecewiseText::after(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const
{
    int s = 0;
    int e = 0;
    unitAt(offset, boundary, &s, &e);
    // A unit that reaches the end has nothing after it: empty, both bounds at length. Otherwise
    // the unit starting at its end is returned.
    if (e >= length) {
        *start = *end = length;
        return QString();
    }
    return at(e, boundary, start, end);
}

AccessiblePiecewiseText::AccessiblePiecewiseText(QWidget *widget)
    : QAccessibleWidget(widget, QAccessible::EditableText)
{}

void *AccessiblePiecewiseText::interface_cast(QAccessible::InterfaceType type)
{
    // Both the widget and its text interface are this one object, so the text interface is this
    // object seen through that base.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessiblePiecewiseText::text(int startOffset, int endOffset) const
{
    // Every call builds a new PiecewiseText from the widget's current contents, so no text is kept
    // between calls.
    return pieces().piece(startOffset, endOffset);
}

QString AccessiblePiecewiseText::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                  int *startOffset, int *endOffset) const
{
    return pieces().before(offset, boundaryType, startOffset, endOffset);
}

QString AccessiblePiecewiseText::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                 int *startOffset, int *endOffset) const
{
    return pieces().after(offset, boundaryType, startOffset, endOffset);
}

QString AccessiblePiecewiseText::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                              int *endOffset) const
{
    return pieces().at(offset, boundaryType, startOffset, endOffset);
}

int AccessiblePiecewiseText::characterCount() const
{
    return pieces().length;
}

// No text attributes are given: an empty string over an empty range at the offset.
QString AccessiblePiecewiseText::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return QString();
}

// ---- THexEdit ----------------------------------------------------------------------------------------------

AccessibleHexEdit::AccessibleHexEdit(QWidget *widget)
    : AccessiblePiecewiseText(widget)
{}

PiecewiseText AccessibleHexEdit::pieces() const
{
    const THexEdit *edit = editor();
    const QByteArray data = edit->Text();
    // Ten bytes give 30 characters; the count is capped at INT32_MAX because the text interface
    // counts in int.
    const int64_t length = std::min<int64_t>(3 * int64_t(data.size()), INT32_MAX);
    return {int(length),
            [data](int start, int end) {
                start = std::max(start, 0);
                if (end <= start)
                    return QString();
                // Only the bytes that the range touches are turned into text. Example: start 4,
                // end 8 gives bytes 1 .. 2 as "1B 2C ", and mid(1, 4) of it is "B 2C", characters
                // 4 .. 7 of "0A 1B 2C ".
                const qsizetype first = start / 3;
                const qsizetype last = (end - 1) / 3;
                return hexPairs(data, first, last - first + 1).mid(start - 3 * first, end - start);
            },
            int(std::min<int64_t>(3 * int64_t(edit->Columns()) * edit->InColumns(), INT32_MAX))};
}

THexEdit *AccessibleHexEdit::editor() const
{
    return static_cast<THexEdit *>(widget());
}

QString AccessibleHexEdit::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Value: {
        const QByteArray data = editor()->Text();
        // At most ValueBytes pairs, with the last blank trimmed off; 5000 bytes give 4096 pairs
        // followed by an ellipsis (U+2026).
        QString value = hexPairs(data, 0, std::min<qsizetype>(data.size(), ValueBytes)).trimmed();
        if (data.size() > ValueBytes)
            value += QChar(0x2026);
        return value;
    }
    case QAccessible::Description:
        // A description set on the widget wins; otherwise the size and cursor, for example "10
        // bytes, byte 3".
        if (widget()->accessibleDescription().isEmpty())
            return QStringLiteral("%1 bytes, byte %2").arg(editor()->Text().size()).arg(editor()->CursorPosition());
        break;
    default:
        break;
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleHexEdit::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // The editor is reported as editable, multi-line text whose text can be selected, whatever
    // QAccessibleWidget reports.
    s.editable = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

void AccessibleHexEdit::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    const THexEdit *edit = editor();
    if (selectionIndex != 0 || edit->SelLength() == 0)
        return;
    // Byte positions start at 1 and the length may run either way from the anchor, so the ends are
    // ordered. Anchor 3 with length 2 gives characters 3 * 2 = 6 .. 3 * 4 = 12, bytes 3 and 4 with
    // their blanks.
    const int64_t a = edit->SelAnchor();
    const int64_t b = a + edit->SelLength();
    *startOffset = int(std::min<int64_t>(3 * (std::min(a, b) - 1), INT32_MAX));
    *endOffset = int(std::min<int64_t>(3 * (std::max(a, b) - 1), INT32_MAX));
}

int AccessibleHexEdit::selectionCount() const
{
    return editor()->SelLength() != 0 ? 1 : 0;
}

// Assistive tools can read the selection but not change it: these three do nothing.
void AccessibleHexEdit::addSelection(int, int)
{}
void AccessibleHexEdit::removeSelection(int)
{}
void AccessibleHexEdit::setSelection(int, int, int)
{}

int AccessibleHexEdit::cursorPosition() const
{
    const THexEdit *edit = editor();
    // While the hexadecimal side is active, the low bit of CursorCol puts the caret on the pair's
    // second digit. Byte 4 with an odd column gives 3 * 3 + 1 = 10.
    const int64_t digit = edit->HexActive() ? (edit->CursorCol() & 1) : 0;
    return int(std::min<int64_t>(3 * (int64_t(edit->CursorPosition()) - 1) + digit, INT32_MAX));
}

void AccessibleHexEdit::setCursorPosition(int position)
{
    // The inverse of cursorPosition, to whole bytes: character 10 gives byte 10 / 3 + 1 = 4, and a
    // negative position gives byte 1. The digit within the pair is not kept.
    editor()->setCursorPosition(std::max(position, 0) / 3 + 1);
}

QRect AccessibleHexEdit::characterRect(int) const
{
    // No screen geometry is given for characters, and no character is found at any point (-1).
    return QRect();
}

int AccessibleHexEdit::offsetAtPoint(const QPoint &) const
{
    return -1;
}

void AccessibleHexEdit::scrollToSubstring(int startIndex, int)
{
    // The cursor is moved to the byte that holds startIndex.
    setCursorPosition(startIndex);
}

void hexEditDataChanged(THexEdit *edit, const QByteArray &before)
{
    // Without a listening tool nothing is compared or sent.
    if (!QAccessible::isActive())
        return;
    const QByteArray after = edit->Text();
    // The bytes both have in common at the start, then at the end.
    const qsizetype shorter = std::min(before.size(), after.size());
    // The common tail is sought only in the bytes after the common head, so the two never overlap.
    // Before 01 02 03 and after 01 09 09 03 give head 1 and tail 1, so 1 byte is removed and 2 are
    // inserted.
    const qsizetype head =
        std::mismatch(before.cbegin(), before.cbegin() + shorter, after.cbegin()).first - before.cbegin();
    const qsizetype tail =
        std::mismatch(before.crbegin(), before.crbegin() + (shorter - head), after.crbegin()).first - before.crbegin();
    const qsizetype removed = before.size() - head - tail;
    const qsizetype inserted = after.size() - head - tail;
    // Identical data sends no event.
    if (removed == 0 && inserted == 0)
        return;
    // In characters of the text (three a byte), as far as the text interface counts.
    const auto offset = [](int64_t bytes) { return int(std::min<int64_t>(3 * bytes, INT32_MAX)); };
    const int position = offset(head);
    // The removed characters are sent as blanks, three for each byte (the example gives three at
    // position 3).
    const QString removedText(offset(head + removed) - position, QLatin1Char(' '));
    // The inserted characters are cut at the same INT32_MAX cap as the offsets; in the example
    // they are "09 09 ".
    const QString insertedText = hexPairs(after, head, inserted).left(offset(head + inserted) - position);
    // Only an insert, only a removal, or both at the same position, each sent as the matching Qt
    // text event.
    if (removed == 0) {
        QAccessibleTextInsertEvent event(edit, position, insertedText);
        QAccessible::updateAccessibility(&event);
    } else if (inserted == 0) {
        QAccessibleTextRemoveEvent event(edit, position, removedText);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(edit, position, removedText, insertedText);
        QAccessible::updateAccessibility(&event);
    }
}

// ---- THexLine's edits --------------------------------------------------------------------------------------

AccessibleHexLineView::AccessibleHexLineView(QWidget *widget)
    : AccessiblePiecewiseText(widget)
{}

PiecewiseText AccessibleHexLineView::pieces() const
{
    const HexLineView *edit = view();
    const QString text = edit->text();
    return {int(text.size()), [text](int start, int end) { return text.mid(start, std::max(end - start, 0)); }, 0};
}

HexLineView *AccessibleHexLineView::view() const
{
    return static_cast<HexLineView *>(widget());
}

QString AccessibleHexLineView::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return view()->text();
    // The name: the edit's own, else its label's ("Hex", "Text").
    return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleHexLineView::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.selectableText = true;
    return s;
}

void AccessibleHexLineView::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !view()->hasSelectedText())
        return;
    *startOffset = view()->selectionStart();
    *endOffset = view()->selectionEnd();
}

int AccessibleHexLineView::selectionCount() const
{
    return view()->hasSelectedText() ? 1 : 0;
}

void AccessibleHexLineView::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void AccessibleHexLineView::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        view()->deselect();
}

void AccessibleHexLineView::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const int length = int(view()->text().size());
    startOffset = std::clamp(startOffset, 0, length);
    endOffset = std::clamp(endOffset, 0, length);
    view()->setSelection(startOffset, endOffset - startOffset);
}

int AccessibleHexLineView::cursorPosition() const
{
    return view()->cursorPosition();
}

void AccessibleHexLineView::setCursorPosition(int position)
{
    view()->setCursorPosition(position);
}

QRect AccessibleHexLineView::characterRect(int offset) const
{
    const QRect local = view()->CharacterRect(offset);
    if (local.isEmpty())
        return QRect();
    return QRect(view()->mapToGlobal(local.topLeft()), local.size());
}

int AccessibleHexLineView::offsetAtPoint(const QPoint &point) const
{
    return view()->PositionAt(view()->mapFromGlobal(point));
}

void AccessibleHexLineView::scrollToSubstring(int startIndex, int)
{
    view()->setCursorPosition(startIndex);
}

// ---- The factory -------------------------------------------------------------------------------------------

QAccessibleInterface *accessibleEditsFactory(const QString &className, QObject *object)
{
    // Interfaces are made only for widgets; anything else, or a null object, gets none from this
    // factory.
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // The class name is compared exactly, and the static_cast relies on a matching name meaning an
    // object of that class.
    if (className == QLatin1String("THexEdit"))
        return new AccessibleHexEdit(widget);
    if (className == QLatin1String("HexLineView"))
        return new AccessibleHexLineView(widget);
    if (className == QLatin1String("TRangeInput"))
        return new AccessibleRangeInput<TRangeInput>(static_cast<TRangeInput *>(widget));
    if (className == QLatin1String("TFloatRangeInput"))
        return new AccessibleRangeInput<TFloatRangeInput>(static_cast<TFloatRangeInput *>(widget));
    // Other classes get nullptr, so that Qt goes on to its other factories and its own interfaces.
    return nullptr;
}

namespace {

void installAccessibleEdits()
{
    // QAccessible keeps the installed factories in a list and asks each one in turn.
    QAccessible::installFactory(accessibleEditsFactory);
}

// Installed as the library loads, before any widget asks.
Q_CONSTRUCTOR_FUNCTION(installAccessibleEdits)

} // namespace

} // namespace ostrik
