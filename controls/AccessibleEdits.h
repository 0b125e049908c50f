// What assistive tools learn of the hexadecimal editor and the hexadecimal line's edits (internal).
#pragma once

#include <QAccessibleWidget>

class THexEdit;
class HexLineView;

namespace ostrik {

// THexEdit as editable text: its data as hexadecimal pairs, each followed by a blank (byte p at
// characters 3(p - 1) .. 3(p - 1) + 2), the caret on the cursor's digit, the selection in bytes.
class AccessibleHexEdit : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessibleHexEdit(QWidget *widget);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // The greatest number of bytes the value text gives (a longer value ends with an ellipsis); the text
    // interface reaches every byte.
    static constexpr int ValueBytes = 4096;

private:
    THexEdit *editor() const;
};

// An edit of THexLine as editable text: the edit's text, caret and selection (the edit draws its text
// itself, so it is no line edit to the tools it would otherwise be).
class AccessibleHexLineView : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessibleHexLineView(QWidget *widget);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    HexLineView *view() const;
};

// The factory the controls library installs: the interfaces above for their classes, none for others.
QAccessibleInterface *accessibleEditsFactory(const QString &className, QObject *object);

} // namespace ostrik
