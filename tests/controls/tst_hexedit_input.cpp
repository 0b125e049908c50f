// The hex editor's keyboard, typing, mouse, selection and clipboard.

#include "HexEditProbe.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QtTest>

using namespace hexprobe;

namespace {

// Builds `length` bytes that cycle through the 26 values 0x40 to 0x59. For example, counting(3) is
// "@AB". No value repeats within 26 bytes, so a byte that lands in the wrong place shows in a
// comparison.
QByteArray counting(int length)
{
    QByteArray data;
    for (int i = 0; i < length; ++i)
        data.append(char(0x40 + i % 26));
    return data;
}

// Byte i holds the value i, for i from 0 to 255. This lets a round trip check that every possible
// byte survives, including 0 and those above 127.
QByteArray allByteValues()
{
    QByteArray data;
    for (int i = 0; i < 256; ++i)
        data.append(char(i));
    return data;
}

// Clicks `key` `times` times with the same modifiers, where each click is a press and a release. A
// count of 0 or less sends nothing.
void keys(THexEdit *edit, Qt::Key key, Qt::KeyboardModifiers modifiers = {}, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(edit, key, modifiers);
}

// Types text, each character as one key event (characters above 127 as Latin-1 text of an unknown key).
void type(THexEdit *edit, const QByteArray &characters)
{
    // Sends a key press only, with no release, and with Qt::Key_unknown as its key. The editor
    // therefore has to act on the event's text, not on its key code.
    for (const char c : characters) {
        // fromLatin1 maps each byte to the code point of the same value, so byte 0xE9 arrives as
        // the character U+00E9.
        const QString text(QChar::fromLatin1(c));
        // sendEvent delivers the event before it returns, so an event on the stack lives long
        // enough.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
    }
}

// Events that reached the host because the editor did not take them.
class KeyRecorder : public QObject
{
public:
    // Key codes in the order they reached the host, one for each press that the editor let
    // through.
    QList<int> keys;

protected:
    // Records key presses only and returns false, so each event goes on to the host as if no
    // filter were installed.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent *>(event)->key();
        return false;
    }
};

// Gives the horizontal centre of the first digit of byte p, or of its second digit one character
// width to the right, at the cell's vertical centre. For example, with a cell left edge of 100 and
// CharWidth 8, this is x = 104, or x = 112 for the second digit.
QPoint hexPoint(THexEdit &edit, int p, bool secondDigit = false)
{
    const QRect cell = hexCell(edit, p);
    return QPoint(cell.left() + (secondDigit ? edit.CharWidth() : 0) + edit.CharWidth() / 2, cell.center().y());
}

// Builds the move event by hand so that it can carry the buttons held during the move. Its own
// button is NoButton, because a move changes no button.
void mouseMove(THexEdit &edit, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, pos, edit.mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&edit, &move);
}

} // namespace

// Each slot builds its own EditorOnHost fixture, so no editor state carries from one test to the
// next. Byte positions are counted from 1, and CursorCol counts digit columns within a row, two
// for each byte.
class TestHexEditInput : public QObject
{
    Q_OBJECT

private slots:
    // Typing starts on an empty editor. One digit sets the high half of the byte ("1" gives 0x10),
    // and lower-case hex digits count as digits. In overwrite mode, "1234" leaves a zero byte
    // after the two full bytes, with the cursor at column 4. In insert mode the second pair lands
    // before the first, which gives 0x34 0x12 at column 2.
    void typingHexDigits_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("col");
        QTest::newRow("overwrite 1 2 3 4")
            << int(THexEdit::EdOverMode) << QByteArray("1234") << QByteArray("\x12\x34\x00", 3) << 4;
        QTest::newRow("insert 1 2 3 4") << int(THexEdit::EdInsertMode) << QByteArray("1234") << QByteArray("\x34\x12")
                                        << 2;
        QTest::newRow("overwrite one digit") << int(THexEdit::EdOverMode) << QByteArray("1") << QByteArray("\x10") << 1;
        QTest::newRow("insert one digit") << int(THexEdit::EdInsertMode) << QByteArray("1") << QByteArray("\x10") << 1;
        QTest::newRow("lower case") << int(THexEdit::EdOverMode) << QByteArray("ab") << QByteArray("\xAB\x00", 2) << 2;
        // "g", "!" and space are not hex digits, so nothing is written and the cursor stays at
        // column 0.
        QTest::newRow("not digits") << int(THexEdit::EdOverMode) << QByteArray("g! ") << QByteArray() << 0;
    }

    // Besides the data and the column, the test expects the cursor to stay in row 0 and no
    // selection to form.
    void typingHexDigits()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, typed);
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setEditMode(THexEdit::TEditMode(mode));
        type(&edit, typed);
        QTEST(edit.Text(), "data");
        QTEST(edit.CursorCol(), "col");
        QCOMPARE(edit.CursorRow(), 0);
        QCOMPARE(edit.SelLength(), 0);
    }

    // Works on "ABCD", where position 2 is 'B' (0x42). Typing "5" over it replaces only the high
    // digit, giving 0x52, and the cursor stays on byte 2 for the second digit. "5F" completes the
    // byte and moves on to 3.
    void typingIntoData_data()
    {
        QTest::addColumn<bool>("hexArea");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("position");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("cursor");
        const int over = THexEdit::EdOverMode;
        const int insert = THexEdit::EdInsertMode;
        QTest::newRow("hex, overwrite a byte") << true << over << 2 << QByteArray("5")
                                               << QByteArray("A\x52"
                                                             "CD")
                                               << 2;
        QTest::newRow("hex, overwrite both digits") << true << over << 2 << QByteArray("5F")
                                                    << QByteArray("A\x5F"
                                                                  "CD")
                                                    << 3;
        QTest::newRow("hex, insert before a byte") << true << insert << 2 << QByteArray("5F")
                                                   << QByteArray("A\x5F"
                                                                 "BCD")
                                                   << 3;
        QTest::newRow("text, overwrite") << false << over << 2 << QByteArray("xy") << QByteArray("AxyD") << 4;
        QTest::newRow("text, insert") << false << insert << 2 << QByteArray("x") << QByteArray("AxBCD") << 3;
        // Overwriting the last byte in the text area appends a zero byte, and the cursor moves to
        // it at position 5.
        QTest::newRow("text, overwrite the last byte")
            << false << over << 4 << QByteArray("x") << QByteArray("ABCx\0", 5) << 5;
        QTest::newRow("text, a byte above 127") << false << over << 1 << QByteArray("\xE9")
                                                << QByteArray("\xE9"
                                                              "BCD")
                                                << 2;
        // In the text area a digit is an ordinary character, so "1" inserts the byte '1' rather
        // than setting a nibble.
        QTest::newRow("text, hexadecimal digits are characters")
            << false << insert << 1 << QByteArray("1") << QByteArray("1ABCD") << 2;
        // Bytes 0x01 and 0x1F are control characters: both are dropped, and the cursor does not
        // move.
        QTest::newRow("text, control characters ignored")
            << false << over << 1 << QByteArray("\x01\x1F") << QByteArray("ABCD") << 1;
        // With the cursor after the data nothing is written outside it: overwriting appends.
        QTest::newRow("hex, overwrite after the data")
            << true << over << 5 << QByteArray("5") << QByteArray("ABCD\x50") << 5;
        // Position 40 lies far past the four bytes, and the typing lands as it would at position
        // 5. Completing the byte then appends a zero byte, and the cursor moves to 6.
        QTest::newRow("hex, overwrite far after the data")
            << true << over << 40 << QByteArray("56") << QByteArray("ABCD\x56\0", 6) << 6;
        QTest::newRow("hex, insert after the data")
            << true << insert << 5 << QByteArray("56") << QByteArray("ABCD\x56") << 5;
        QTest::newRow("text, overwrite after the data")
            << false << over << 9 << QByteArray("x") << QByteArray("ABCDx\0", 6) << 6;
        QTest::newRow("text, insert after the data")
            << false << insert << 9 << QByteArray("x") << QByteArray("ABCDx") << 5;
        // A negative position acts as position 1: 'A' (0x41) gets the high digit 5, which gives
        // 0x51.
        QTest::newRow("hex, overwrite before the data") << true << over << -3 << QByteArray("5")
                                                        << QByteArray("\x51"
                                                                      "BCD")
                                                        << 1;
    }

    // Text is set before the mode, and the Tab that switches to the text area comes before
    // setCursorPosition. As tabSwitchesTheArea shows, Tab keeps the byte position, so the position
    // set last is where the typing starts.
    void typingIntoData()
    {
        QFETCH(bool, hexArea);
        QFETCH(int, mode);
        QFETCH(int, position);
        QFETCH(QByteArray, typed);
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText("ABCD");
        edit.setEditMode(THexEdit::TEditMode(mode));
        if (!hexArea)
            keys(&edit, Qt::Key_Tab);
        edit.setCursorPosition(position);
        type(&edit, typed);
        QTEST(edit.Text(), "data");
        QTEST(edit.CursorPosition(), "cursor");
    }

    // Positions 3 to 5 ("CDE") of "ABCDEFGH" are selected, and typing replaces them. One hex digit
    // leaves 0x70 at position 3 with the cursor on its second digit (column 5). "7E" completes the
    // byte and moves to byte 4, column 6. In the text area "z" leaves the cursor on byte 4, at
    // column 7.
    void typingOverASelection_data()
    {
        QTest::addColumn<bool>("hexArea");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("col");
        QTest::newRow("hexadecimal digit") << true << QByteArray("7")
                                           << QByteArray("AB\x70"
                                                         "FGH")
                                           << 3 << 5;
        QTest::newRow("both digits") << true << QByteArray("7E")
                                     << QByteArray("AB\x7E"
                                                   "FGH")
                                     << 4 << 6;
        QTest::newRow("character") << false << QByteArray("z") << QByteArray("ABzFGH") << 4 << 7;
    }

    void typingOverASelection()
    {
        QFETCH(bool, hexArea);
        QFETCH(QByteArray, typed);
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText("ABCDEFGH");
        if (!hexArea)
            keys(&edit, Qt::Key_Tab);
        // Left and then Right is a plain move back to position 3, so it sets the anchor there
        // before the Shift steps begin.
        edit.setCursorPosition(3);
        keys(&edit, Qt::Key_Left);
        keys(&edit, Qt::Key_Right);                                     // the anchor to position 3
        // In the hex area each Shift+Right step is one digit, so 6 steps cover 3 bytes; in the
        // text area 3 steps do.
        keys(&edit, Qt::Key_Right, Qt::ShiftModifier, hexArea ? 6 : 3); // one digit or one byte a step
        QCOMPARE(edit.SelAnchor(), 3);
        QCOMPARE(edit.SelLength(), 3);
        type(&edit, typed);
        QTEST(edit.Text(), "data");
        QTEST(edit.CursorPosition(), "cursor");
        QTEST(edit.CursorCol(), "col");
        QCOMPARE(edit.SelLength(), 0);
    }

    // With counting(20) and 8 bytes a row, row 0 holds positions 1 to 8, row 1 holds 9 to 16 and
    // row 2 holds 17 to 20. Position n starts at digit column 2*((n-1)%8); for example, position 5
    // is column 8, and Right moves one digit to column 9.
    void movement_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        // 20 bytes, 8 a row: the last byte is position 20, row 2, second digit column 7.
        QTest::newRow("Right") << 5 << int(Qt::Key_Right) << 9 << 0;
        // Position 8 starts at column 14 of row 0, and one Right lands on its second digit, column
        // 15, still in row 0.
        QTest::newRow("Right wraps to the next row") << 8 << int(Qt::Key_Right) << 15 << 0;
        QTest::newRow("Right on the last byte's second digit stays") << 20 << int(Qt::Key_End) << 7 << 2;
        QTest::newRow("End") << 3 << int(Qt::Key_End) << 7 << 2;
        // Home from position 19 in row 2 goes to row 0, column 0, which is the first byte of the
        // data, not the start of the row.
        QTest::newRow("Home goes to the first byte") << 19 << int(Qt::Key_Home) << 0 << 0;
        QTest::newRow("Left at the start stays") << 1 << int(Qt::Key_Left) << 0 << 0;
        QTest::newRow("Left wraps to the row above") << 9 << int(Qt::Key_Left) << 15 << 0;
        QTest::newRow("Up in row 0 goes to the first byte") << 5 << int(Qt::Key_Up) << 0 << 0;
        // From position 13 (row 1, column 8), Up keeps the column and lands on position 5.
        QTest::newRow("Up") << 13 << int(Qt::Key_Up) << 8 << 0;
        // From position 15, the row below would be position 23, which is past the data. The cursor
        // stops on the second digit of the last byte instead.
        QTest::newRow("Down to the last byte") << 15 << int(Qt::Key_Down) << 7 << 2;
        QTest::newRow("Down") << 2 << int(Qt::Key_Down) << 2 << 1;
        QTest::newRow("Page Down") << 1 << int(Qt::Key_PageDown) << 7 << 2;
        QTest::newRow("Page Up") << 20 << int(Qt::Key_PageUp) << 0 << 0;
    }

    // The data row for "Right on the last…" lists End, but the test replaces it: it presses End to
    // reach the last byte's second digit, then tests Right from there.
    void movement()
    {
        QFETCH(int, position);
        QFETCH(int, key);
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(20));
        edit.setCursorPosition(position);
        if (QByteArray(QTest::currentDataTag()).startsWith("Right on the last")) {
            keys(&edit, Qt::Key_End);
            key = Qt::Key_Right;
        }
        keys(&edit, Qt::Key(key));
        QTEST(edit.CursorCol(), "col");
        QTEST(edit.CursorRow(), "row");
        // A plain move leaves the anchor on the cursor with length 0, so no selection forms.
        QCOMPARE(edit.SelAnchor(), edit.CursorPosition());
        QCOMPARE(edit.SelLength(), 0);
    }

    // With no data the cursor stands at position 1 whatever moves it, in rows of one byte as in wider ones.
    void cursorWithoutData_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("key");
        for (const int columns : {1, 8}) {
            const QByteArray rows = columns == 1 ? "1 column, " : "8 columns, ";
            QTest::newRow(rows + "End") << columns << int(Qt::Key_End);
            QTest::newRow(rows + "Shift+End") << columns << (Qt::Key_End | Qt::SHIFT).toCombined();
            QTest::newRow(rows + "Down") << columns << int(Qt::Key_Down);
            QTest::newRow(rows + "Page Down") << columns << int(Qt::Key_PageDown);
            QTest::newRow(rows + "Right") << columns << int(Qt::Key_Right);
            QTest::newRow(rows + "Left") << columns << int(Qt::Key_Left);
            QTest::newRow(rows + "click") << columns << 0;
        }
    }

    // Position 1 on empty data is the only place the cursor can stand. The test checks that the
    // selection's end, anchor plus length, is there too, whether or not a selection formed.
    void cursorWithoutData()
    {
        QFETCH(int, columns);
        QFETCH(int, key);
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setColumns(columns);
        // Clicks three rows below the first cell, where on empty data there is no byte at all.
        if (key == 0)
            QTest::mouseClick(&edit, Qt::LeftButton, {}, hexCell(edit, 1).center() + QPoint(0, 3 * edit.RowHeight()));
        else
            keys(&edit, Qt::Key(key & ~Qt::KeyboardModifierMask),
                 Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
        QCOMPARE(edit.CursorPosition(), 1);
        QCOMPARE(edit.SelAnchor() + edit.SelLength(), 1);
    }

    // In the text area one Right from position 8 moves one whole byte, to position 9 at column 0
    // of row 1. Left returns to position 8, at column 15, its second digit column.
    void textColumnSteps()
    {
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(20));
        keys(&edit, Qt::Key_Tab);
        edit.setCursorPosition(8);
        keys(&edit, Qt::Key_Right);
        QCOMPARE(edit.CursorPosition(), 9);
        QCOMPARE(edit.CursorCol(), 0);
        keys(&edit, Qt::Key_Left);
        QCOMPARE(edit.CursorPosition(), 8);
        QCOMPARE(edit.CursorCol(), 15);
    }

    // In the text area each Shift+Right step is one byte: from anchor 5, three steps reach the
    // cursor at 8 with length 3.
    void shiftSelection()
    {
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(20));
        keys(&edit, Qt::Key_Tab);
        edit.setCursorPosition(4);
        keys(&edit, Qt::Key_Right); // position 5, the anchor with it
        keys(&edit, Qt::Key_Right, Qt::ShiftModifier, 3);
        QCOMPARE(edit.SelAnchor(), 5);
        QCOMPARE(edit.SelLength(), 3);
        QCOMPARE(edit.CursorPosition(), 8);
        // Ctrl with Shift is not Shift alone: the cursor moves and the selection collapses there.
        keys(&edit, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(edit.CursorPosition(), 9);
        QCOMPARE(edit.SelAnchor(), 9);
        QCOMPARE(edit.SelLength(), 0);
    }

    // Ctrl+A selects positions 1 to 20 but leaves the cursor at 7. Delete then removes the whole
    // selection, which leaves no data and the cursor at column 1 of row 0.
    void ctrlAThenDelete()
    {
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(20));
        edit.setCursorPosition(7);
        keys(&edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(edit.SelAnchor(), 1);
        QCOMPARE(edit.SelLength(), 20);
        QCOMPARE(edit.CursorPosition(), 7);
        keys(&edit, Qt::Key_Delete);
        QCOMPARE(edit.Text(), QByteArray());
        QCOMPARE(edit.CursorCol(), 1);
        QCOMPARE(edit.CursorRow(), 0);
        QCOMPARE(edit.SelLength(), 0);
    }

    // Works on "ABCDEF". Backspace at position 4 removes the byte before it ('C'), and the cursor
    // ends at column 4 in both areas. From the second digit of position 4, the cursor keeps the
    // second-digit half and ends at column 5. At position 1 nothing is removed. At position 7,
    // after the data, Backspace removes 'F' and leaves column 10.
    void backspace_data()
    {
        QTest::addColumn<bool>("hexArea");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("secondDigit");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("col");
        QTest::newRow("text column, position 4") << false << 4 << false << QByteArray("ABDEF") << 4;
        QTest::newRow("hex, first digit") << true << 4 << false << QByteArray("ABDEF") << 4;
        QTest::newRow("hex, second digit") << true << 4 << true << QByteArray("ABDEF") << 5;
        QTest::newRow("first position") << true << 1 << false << QByteArray("ABCDEF") << 0;
        QTest::newRow("after the data") << true << 7 << false << QByteArray("ABCDE") << 10;
    }

    void backspace()
    {
        QFETCH(bool, hexArea);
        QFETCH(int, position);
        QFETCH(bool, secondDigit);
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText("ABCDEF");
        if (!hexArea)
            keys(&edit, Qt::Key_Tab);
        edit.setCursorPosition(position);
        if (secondDigit)
            keys(&edit, Qt::Key_Right);
        keys(&edit, Qt::Key_Backspace);
        QTEST(edit.Text(), "data");
        QTEST(edit.CursorCol(), "col");
        QCOMPARE(edit.CursorRow(), 0);
    }

    // In the text area, Up in row 0 moves to position 1, and two Shift+Right steps select "AB".
    // Backspace removes only the selection, not also the byte before it, and leaves the cursor at
    // 1.
    void backspaceWithASelectionDeletesIt()
    {
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText("ABCDEF");
        keys(&edit, Qt::Key_Tab);
        edit.setCursorPosition(2);
        keys(&edit, Qt::Key_Up); // anchor at position 1
        keys(&edit, Qt::Key_Right, Qt::ShiftModifier, 2);
        keys(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.Text(), QByteArray("CDEF"));
        QCOMPARE(edit.CursorPosition(), 1);
        QCOMPARE(edit.SelLength(), 0);
    }

    // Delete removes the byte at the cursor. At position 7, after the data, it removes nothing.
    void deleteKey_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("last byte") << 6 << QByteArray("ABCDE");
        QTest::newRow("middle") << 3 << QByteArray("ABDEF");
        QTest::newRow("after the data") << 7 << QByteArray("ABCDEF");
    }

    void deleteKey()
    {
        QFETCH(int, position);
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText("ABCDEF");
        edit.setCursorPosition(position);
        keys(&edit, Qt::Key_Delete);
        QTEST(edit.Text(), "data");
        // The cursor stays, after the data when the last byte went.
        QCOMPARE(edit.CursorPosition(), position);
    }

    // With 8 bytes a row, each group of two bytes takes five cells. A click on the blank after a
    // group lands on the next group's first digit: x 4 gives column 4. The blank after the last
    // group gives column 16. In the text area, the left or right half of cell k picks digit column
    // 2k or 2k+1. Clicks below the data or past row 2's four bytes stop on its last byte, at
    // column 7.
    void clicks_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("hexActive");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("cursorRow");
        // Columns 4, InColumns 2: each group is 4 digits and a blank; x counts character cells (-1: offset
        // column, 100 + k: k-th cell of the text column, 200 + k: its right half).
        QTest::newRow("first digit") << 0 << 0 << true << 0 << 0;
        QTest::newRow("second digit of the second byte") << 3 << 1 << true << 3 << 1;
        QTest::newRow("blank after a group") << 4 << 0 << true << 4 << 0;
        QTest::newRow("blank after the last group") << 19 << 0 << true << 16 << 0;
        QTest::newRow("text, left half") << 102 << 0 << false << 4 << 0;
        QTest::newRow("text, right half") << 202 << 0 << false << 5 << 0;
        QTest::newRow("beyond the data") << 3 << 3 << true << 3 << 2;
        QTest::newRow("beyond the last byte of the last row") << 17 << 2 << true << 7 << 2;
        QTest::newRow("text beyond the last byte") << 107 << 2 << false << 7 << 2;
    }

    void clicks()
    {
        QFETCH(int, x);
        QFETCH(int, row);
        EditorOnHost fixture(QSize(600, 150));
        THexEdit &edit = *fixture.edit;
        edit.setColumns(4);
        edit.setInColumns(2);
        edit.setText(counting(20)); // rows 0 and 1 full, 4 bytes in row 2
        const int cw = edit.CharWidth();
        int px = 0;
        // Puts the click 2 pixels inside the left or right edge of the text cell, to select that
        // half. For example, with CharWidth 8 and TextLeft 300, x 202 clicks at 300 + 16 + 6 =
        // 322.
        if (x >= 200)
            px = edit.TextLeft() + (x - 200) * cw + cw - 2;
        else if (x >= 100)
            px = edit.TextLeft() + (x - 100) * cw + 2;
        else
            px = edit.OffsetWidth() + x * cw + cw / 2;
        const int py = rowTop(edit, row) + edit.RowHeight() / 2;
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(px, py));
        QTEST(edit.HexActive(), "hexActive");
        QTEST(edit.CursorCol(), "col");
        QTEST(edit.CursorRow(), "cursorRow");
        QCOMPARE(edit.SelAnchor(), edit.CursorPosition());
        QCOMPARE(edit.SelLength(), 0);
    }

    // A click in the offset column, or in the gap just left of the text area, moves neither the
    // cursor nor the area.
    void clickOutsideBothAreasPlacesNothing()
    {
        EditorOnHost fixture(QSize(600, 150));
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(20));
        edit.setCursorPosition(3);
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(10, 30)); // the offset column
        QCOMPARE(edit.CursorPosition(), 3);
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.TextLeft() - 3, 30)); // the gap
        QCOMPARE(edit.CursorPosition(), 3);
        QVERIFY(edit.HexActive());
    }

    // Dragging from byte 2 to byte 11 gives anchor 2 and length 9, so the length is the cursor
    // minus the anchor.
    void dragSelects()
    {
        EditorOnHost fixture(QSize(600, 150));
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(20));
        QTest::mousePress(&edit, Qt::LeftButton, {}, hexPoint(edit, 2));
        // Focus only moves to the editor in an active window, so the check also passes when the
        // host window is not active.
        QVERIFY(edit.hasFocus() || !fixture.host.isActiveWindow());
        mouseMove(edit, hexPoint(edit, 11), Qt::LeftButton);
        QCOMPARE(edit.SelAnchor(), 2);
        QCOMPARE(edit.SelLength(), 9);
        // Moving without the left button alone leaves the selection.
        mouseMove(edit, hexPoint(edit, 14), Qt::RightButton);
        QCOMPARE(edit.SelLength(), 9);
        // The release at byte 12 moves the cursor there, but the selection keeps the length it had
        // during the drag.
        QTest::mouseRelease(&edit, Qt::LeftButton, {}, hexPoint(edit, 12));
        QCOMPARE(edit.CursorPosition(), 12);
        QCOMPARE(edit.SelAnchor(), 2);
        QCOMPARE(edit.SelLength(), 9);
        // Dragging above the top edge goes a row up.
        QTest::mousePress(&edit, Qt::LeftButton, {}, hexPoint(edit, 12));
        mouseMove(edit, QPoint(hexPoint(edit, 4).x(), 2), Qt::LeftButton);
        QCOMPARE(edit.CursorRow(), 0);
        QCOMPARE(edit.SelLength(), 4 - 12);
    }

    // A second focusable widget gives Tab somewhere to send the focus. The test expects the editor
    // to keep the focus and switch areas instead, keeping position 3 and moving the cursor line to
    // that byte's cell in the other area.
    void tabSwitchesTheArea()
    {
        EditorOnHost fixture(QSize(600, 150));
        THexEdit &edit = *fixture.edit;
        auto *other = new QLineEdit(&fixture.host);
        other->move(0, 300);
        other->show();
        fixture.host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.host));
        edit.setFocus();
        edit.setText(counting(12));
        edit.setCursorPosition(3);
        QCOMPARE(edit.CursorLine().X1, hexCell(edit, 3).left());
        QTest::keyClick(&edit, Qt::Key_Tab);
        QVERIFY(!edit.HexActive());
        QCOMPARE(edit.CursorLine().X1, textCell(edit, 3).left());
        QCOMPARE(edit.CursorPosition(), 3);
        QVERIFY(edit.hasFocus());
        QTest::keyClick(&edit, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(edit.HexActive());
        QCOMPARE(edit.CursorLine().X1, hexCell(edit, 3).left());
        QVERIFY(edit.hasFocus());
    }

    // Ctrl+Tab and Shift+Ctrl+Tab take the focus out of the editor, forward and back, as out of Qt's
    // own text editors; the area stays as it was.
    void ctrlTabLeavesTheEditor()
    {
        // setTabOrder puts the editor between the two line edits, so the focus has a known place
        // to go forward and back.
        EditorOnHost fixture(QSize(300, 150));
        THexEdit &edit = *fixture.edit;
        auto *before = new QLineEdit(&fixture.host);
        auto *after = new QLineEdit(&fixture.host);
        QWidget::setTabOrder(before, &edit);
        QWidget::setTabOrder(&edit, after);
        before->move(0, 300);
        after->move(200, 300);
        before->show();
        after->show();
        fixture.host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.host));
        edit.setFocus();
        QVERIFY(edit.hasFocus());
        QTest::keyClick(&edit, Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(after->hasFocus());
        QVERIFY(edit.HexActive());
        edit.setFocus();
        QTest::keyClick(&edit, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(before->hasFocus());
        QVERIFY(edit.HexActive());
    }

    // With less than two whole rows in view a page is no row: the cursor stays on its byte instead of
    // running the other way (or past the data).
    void pagingWithoutAWholePage_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("no row visible") << 0;
        QTest::newRow("one row visible") << 1;
    }

    // Shrinks the editor one pixel at a time until it shows no more than `rows` whole rows.
    // VisibleRows may go below 0, hence the max.
    void pagingWithoutAWholePage()
    {
        QFETCH(int, rows);
        EditorOnHost fixture(QSize(300, 150));
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(64));
        for (int height = 150; height > 0 && edit.VisibleRows() > rows; --height)
            edit.resize(300, height);
        QCOMPARE(std::max(edit.VisibleRows(), 0), rows);
        // Starts at the first, a middle and the last of the 64 bytes, so any movement up or down
        // would show.
        for (const int start : {1, 20, 64}) {
            for (const Qt::Key key : {Qt::Key_PageUp, Qt::Key_PageDown}) {
                edit.setCursorPosition(start);
                keys(&edit, key);
                QVERIFY2(edit.CursorPosition() == start,
                         qPrintable(QStringLiteral("%1 from %2: %3").arg(key).arg(start).arg(edit.CursorPosition())));
            }
        }
    }

    // The editor starts in overwrite mode, and each Insert key switches between the two modes.
    void insertTogglesTheMode()
    {
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        keys(&edit, Qt::Key_Insert);
        QCOMPARE(edit.EditMode(), THexEdit::EdInsertMode);
        keys(&edit, Qt::Key_Insert);
        QCOMPARE(edit.EditMode(), THexEdit::EdOverMode);
    }

    // The codes follow Windows virtual-key numbering: 8 Backspace, 9 Tab, 33 to 40 Page Up, Page
    // Down, End, Home and the four arrows, 45 Insert, 46 Delete, 65 'A' and 112 F1.
    void consumedKeyCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("consumed");
        QTest::newRow("Backspace") << 8 << true;
        QTest::newRow("Tab") << 9 << false;
        for (int code = 33; code <= 40; ++code)
            QTest::addRow("%d", code) << code << true;
        QTest::newRow("Insert") << 45 << false;
        QTest::newRow("Delete") << 46 << true;
        QTest::newRow("A") << 65 << false;
        QTest::newRow("F1") << 112 << false;
    }

    // KeyDown takes the key by reference. A key it handles comes back as 0, and any other key
    // comes back unchanged.
    void consumedKeyCodes()
    {
        QFETCH(int, code);
        QFETCH(bool, consumed);
        EditorOnHost fixture;
        fixture.edit->setText(counting(20));
        int key = code;
        fixture.edit->KeyDown(key, Qt::NoModifier);
        QCOMPARE(key, consumed ? 0 : code);
    }

    // Left, Delete and '1' stay in the editor, while Insert and F5 reach the host. This is because
    // the recorder on the host sees only presses the editor left unhandled; Insert reaches it even
    // though it also switches the mode.
    void keysTheEditorLeavesReachTheParent()
    {
        EditorOnHost fixture;
        KeyRecorder recorder;
        fixture.host.installEventFilter(&recorder);
        QTest::keyClick(fixture.edit, Qt::Key_Left);
        QTest::keyClick(fixture.edit, Qt::Key_Delete);
        QTest::keyClick(fixture.edit, Qt::Key_1);
        QVERIFY(recorder.keys.isEmpty());
        QTest::keyClick(fixture.edit, Qt::Key_Insert);
        QTest::keyClick(fixture.edit, Qt::Key_F5);
        QCOMPARE(recorder.keys, QList<int>({Qt::Key_Insert, Qt::Key_F5}));
    }

    void ctrlScrollsHorizontally_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("toEnd");
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << true;
        QTest::newRow("Ctrl+T") << int(Qt::Key_T) << true;
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << false;
        QTest::newRow("Ctrl+O") << int(Qt::Key_O) << false;
    }

    // The scroll bar starts at the opposite end, so the key must move it. The check that maximum
    // is above 5 keeps both comparisons from passing on a range of zero.
    void ctrlScrollsHorizontally()
    {
        QFETCH(int, key);
        QFETCH(bool, toEnd);
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(20));
        edit.setCursorPosition(5);
        QScrollBar *h = fixture.hBar();
        h->setValue(toEnd ? 0 : h->maximum());
        keys(&edit, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(h->value(), toEnd ? h->maximum() : 0);
        QCOMPARE(edit.CursorPosition(), 5);
        QVERIFY(h->maximum() > 5);
    }

    // Copying maps each byte to the character with the same code, so 256 bytes make 256
    // characters, and copying leaves the data as it was.
    void clipboardRoundTripOfEveryByte()
    {
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        const QByteArray data = allByteValues();
        edit.setText(data);
        keys(&edit, Qt::Key_A, Qt::ControlModifier);
        keys(&edit, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied.size(), 256);
        for (int i = 0; i < 256; ++i)
            QCOMPARE(int(copied.at(i).unicode()), i);
        QCOMPARE(edit.Text(), data);

        keys(&edit, Qt::Key_A, Qt::ControlModifier);
        // Cut empties the data and clears the selection. Paste then brings back all 256 bytes
        // unchanged.
        keys(&edit, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(edit.Text(), QByteArray());
        QCOMPARE(edit.SelLength(), 0);
        keys(&edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.Text(), data);
        // Without a selection the cursor stays on the first pasted byte.
        QCOMPARE(edit.CursorPosition(), 1);
    }

    // With no selection, paste inserts before the cursor and leaves it on the first pasted byte
    // ('x' at 3).
    void pasteAtTheCursorAndOverASelection()
    {
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText("ABCDEF");
        QGuiApplication::clipboard()->setText(QStringLiteral("xy"));
        edit.setCursorPosition(3);
        keys(&edit, Qt::Key_Right);
        keys(&edit, Qt::Key_Left); // anchor and cursor on position 3
        keys(&edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.Text(), QByteArray("ABxyCDEF"));
        QCOMPARE(edit.CursorPosition(), 3);

        // In the hex area four Shift+Right digit steps select the two bytes "xy". Pasting "xy"
        // over them leaves the data the same, with the cursor at 3 and no selection.
        keys(&edit, Qt::Key_Right, Qt::ShiftModifier, 4); // positions 3 and 4
        keys(&edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.Text(), QByteArray("ABxyCDEF"));
        QCOMPARE(edit.CursorPosition(), 3);
        QCOMPARE(edit.SelLength(), 0);

        // Characters outside Latin-1 cannot be one byte: they arrive as question marks.
        QGuiApplication::clipboard()->setText(QString::fromUtf8("\xC5\x99"));
        keys(&edit, Qt::Key_Home);
        keys(&edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.Text(), QByteArray("?ABxyCDEF"));
    }

    // Copy and cut with no selection change neither the clipboard nor the data. Pasting an image,
    // which has no text, inserts nothing.
    void clipboardWithoutSelectionOrText()
    {
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText("ABCDEF");
        QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
        keys(&edit, Qt::Key_C, Qt::ControlModifier);
        keys(&edit, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
        QCOMPARE(edit.Text(), QByteArray("ABCDEF"));
        auto *image = new QMimeData;
        image->setImageData(QImage(2, 2, QImage::Format_RGB32));
        QGuiApplication::clipboard()->setMimeData(image);
        keys(&edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.Text(), QByteArray("ABCDEF"));
        // Letters with Ctrl other than the listed ones, and the listed ones with more modifiers, do nothing.
        keys(&edit, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(edit.SelLength(), 0);
    }

    // Qt offers a key to the focus widget as a ShortcutOverride before it matches shortcuts. With
    // `triggered` at 0 and all of "ABC" selected, the editor took Ctrl+A before the host's action
    // could.
    void editorKeysWinOverShortcuts()
    {
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        fixture.host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.host));
        edit.setFocus();
        int triggered = 0;
        auto *action = new QAction(&fixture.host);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
        fixture.host.addAction(action);
        connect(action, &QAction::triggered, this, [&triggered] { ++triggered; });
        edit.setText("ABC");
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(triggered, 0);
        QCOMPARE(edit.SelLength(), 3);
    }

    // OnKeyDown gets key codes in the same numbering as KeyDown: 39 is Right and 49 is the '1'
    // key. Setting a code to 0 in a handler stops the editor from acting on that key.
    void handlersSeeTheKeysFirst()
    {
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText("ABCDEF");
        QList<int> seen;
        connect(&edit, &THexEdit::OnKeyDown, this, [&seen](QObject *, int &key, Qt::KeyboardModifiers) {
            seen << key;
            if (key == 39)
                key = 0; // Right is swallowed
        });
        // OnKeyPress gets the typed character by reference, so rewriting '1' as '2' makes the
        // editor write 2 into the high digit of 'A' (0x41), which gives 0x21.
        connect(&edit, &THexEdit::OnKeyPress, this, [](QObject *, char &key) {
            if (key == '1')
                key = '2';
        });
        keys(&edit, Qt::Key_Right);
        QCOMPARE(edit.CursorCol(), 0);
        keys(&edit, Qt::Key_1);
        QCOMPARE(edit.Text(), QByteArray("\x21"
                                         "BCDEF")); // 2 as the high digit of $41
        QCOMPARE(seen, QList<int>({39, 49}));
        int released = 0;
        // keyClick also sends a release, so Left raises OnKeyUp with code 37, and the sender is
        // the editor.
        connect(&edit, &THexEdit::OnKeyUp, this, [&released](QObject *sender, int &key, Qt::KeyboardModifiers) {
            QVERIFY(qobject_cast<THexEdit *>(sender));
            released = key;
        });
        keys(&edit, Qt::Key_Left);
        QCOMPARE(released, 37);
    }
};

// The moc include is needed because the class with Q_OBJECT is declared in this source file.
// QTEST_MAIN builds the application and runs each private slot, with its data rows.
QTEST_MAIN(TestHexEditInput)
#include "tst_hexedit_input.moc"
