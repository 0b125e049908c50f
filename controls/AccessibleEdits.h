// What assistive tools learn of the hexadecimal editor, the hexadecimal line's edits and the labelled
// range inputs (internal).
#pragma once

#include <QAccessibleWidget>

#include <functional>

class THexEdit;
class HexLineView;

namespace ostrik {

// The text around an offset by a boundary, for a text read in pieces: length characters, piece(start,
// end) the characters start .. end - 1, lineLength the characters of a line (0: one line).
struct PiecewiseText
{
    int length;
    std::function<QString(int, int)> piece;
    int lineLength;

    // The range of the unit (character, word, line) that holds the offset.
    void unitAt(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const;
    QString at(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const;
    QString before(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const;
    QString after(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const;
};

// An edit as editable text to assistive tools, its text read in pieces (pieces()): the reading half of
// the text interface, which both edits below share.
class AccessiblePiecewiseText : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessiblePiecewiseText(QWidget *widget);

    void *interface_cast(QAccessible::InterfaceType type) override;
    using QAccessibleWidget::text;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

protected:
    virtual PiecewiseText pieces() const = 0;
};

// THexEdit as editable text: its data as hexadecimal pairs, each followed by a blank (byte p at
// characters 3(p - 1) .. 3(p - 1) + 2), the caret on the cursor's digit, the selection in bytes.
class AccessibleHexEdit : public AccessiblePiecewiseText
{
public:
    explicit AccessibleHexEdit(QWidget *widget);

    QString text(QAccessible::Text t) const override;
    using AccessiblePiecewiseText::text;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;

    // The greatest number of bytes the value text gives (a longer value ends with an ellipsis); the text
    // interface reaches every byte.
    static constexpr int ValueBytes = 4096;

private:
    PiecewiseText pieces() const override;
    THexEdit *editor() const;
};

// An edit of THexLine as editable text: the edit's text, caret and selection (the edit draws its text
// itself, so it is no line edit to the tools it would otherwise be).
class AccessibleHexLineView : public AccessiblePiecewiseText
{
public:
    explicit AccessibleHexLineView(QWidget *widget);

    QString text(QAccessible::Text t) const override;
    using AccessiblePiecewiseText::text;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;

private:
    PiecewiseText pieces() const override;
    HexLineView *view() const;
};

// Tells assistive tools, while one listens, that the editor's data changed from before to what it holds
// now, as Qt's text edits tell a change of their text: the characters from the first byte that differs
// to the last one, the removed ones as blanks of their count.
void hexEditDataChanged(THexEdit *edit, const QByteArray &before);

// The factory the controls library installs: the interfaces above for their classes, and spin boxes for
// the labelled range inputs (TRangeInput, TFloatRangeInput); none for others.
QAccessibleInterface *accessibleEditsFactory(const QString &className, QObject *object);

} // namespace ostrik
