// The hex line: two views of one byte string kept in step.

#include "controls/HexLine.h"
#include "controls/LclColor.h"

#include "ThreadCpu.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The bytes 0 to 255 in order, so that a round trip can check each value at its own index. char(i)
// turns values above 127 into negative chars, but each stored byte is still i.
QByteArray allByteValues()
{
    QByteArray data;
    for (int i = 0; i < 256; ++i)
        data.append(char(i));
    return data;
}

// A hex line on a shown, active window.
struct LineOnHost
{
    // The host is shown and activated because focus moves, key routing and mouse selection only
    // behave as in use on an active window. `active` records whether activation came in time
    // instead of failing here, so tests that depend on focus can check it themselves.
    LineOnHost()
    {
        host.resize(400, 300);
        line = new THexLine(&host);
        line->move(20, 20);
        host.show();
        host.activateWindow();
        active = QTest::qWaitForWindowActive(&host);
    }

    // The two edits are children of the line, reached through its accessors. The fixture owns only
    // the host, and the host deletes the line as its child.
    QLineEdit *hex() const { return line->HexEdit(); }
    QLineEdit *text() const { return line->TextEdit(); }

    QWidget host;
    THexLine *line = nullptr;
    bool active = false;
};

// A key pressed on a widget and released on whichever widget has the focus then, as a keyboard does.
void press(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // The release goes to the focus widget as it is after the press, because Up or Down can move
    // the focus from one edit to the other during the press. Sending the key up to the old edit
    // would leave the new one without it. If nothing has the focus, the widget pressed on gets the
    // release.
    QTest::keyPress(widget, key, modifiers);
    QWidget *focus = QApplication::focusWidget();
    QTest::keyRelease(focus ? focus : widget, key, modifiers);
}

// keyClick sends the press and the release to the same widget, so this suits only keys that do not
// move the focus.
void typeCharacter(QWidget *widget, char character)
{
    QTest::keyClick(widget, character);
}

// The x at which a click puts the caret of the edit at `position`.
int xOfCaret(QLineEdit *edit, int position)
{
    // Scans pixel columns left to right along the middle row and returns the first x whose hit
    // test gives the position. It returns -1 when no column does, for example for a position
    // scrolled out of view. The cast relies on the edits being HexLineView instances to reach
    // PositionAt.
    for (int x = 0; x < edit->width(); ++x)
        if (static_cast<HexLineView *>(edit)->PositionAt(QPoint(x, edit->height() / 2)) == position)
            return x;
    return -1;
}

// Selects characters from..to of the edit with the mouse.
void drag(QLineEdit *edit, int from, int to)
{
    // A press at the first caret, a move with the left button held, and a release at the second
    // caret. The move is built by hand so that its buttons carry the held left button, as a real
    // drag does.
    const int y = edit->height() / 2;
    const QPoint start(xOfCaret(edit, from), y);
    const QPoint end(xOfCaret(edit, to), y);
    QTest::mousePress(edit, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, end, edit->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &move);
    QTest::mouseRelease(edit, Qt::LeftButton, {}, end);
}

// The text pixels of an edit's picture (those that differ from its base colour) and their mean
// difference of luminance to the base, 0..255.
struct TextPixels
{
    // Pixels that are not exactly the base colour, anti-aliased edge pixels included.
    int count = 0;
    // Mean absolute luminance difference from the base over the counted pixels; it stays 0 when
    // none are counted.
    double contrast = 0;
};

double luminance(QRgb pixel)
{
    // Weights the channels by their share of perceived brightness, so 8-bit channels give 0..255.
    // For example, pure white gives 255 and pure green about 182.
    return 0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel);
}

QImage textArea(QLineEdit *edit)
{
    // Inside the frame, where the text is.
    const QImage image = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Cuts 4 pixels from every side to leave out the frame; a 180-pixel-wide grab becomes 172
    // wide.
    return image.copy(image.rect().adjusted(4, 4, -4, -4));
}

TextPixels textPixels(const QImage &image, QRgb base)
{
    // The division only happens when at least one pixel counted, so an image of pure base colour
    // yields count 0 and contrast 0, with no division by zero.
    TextPixels result;
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != base) {
                ++result.count;
                sum += std::abs(luminance(image.pixel(x, y)) - luminance(base));
            }
    if (result.count > 0)
        result.contrast = sum / result.count;
    return result;
}

// Records the key of each key press delivered to the object it filters. Returning false lets every
// event go on unchanged. Installed on the line, it sees only the key presses that an edit left
// unhandled and that passed up to its parent.
class KeyRecorder : public QObject
{
public:
    QList<int> keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent *>(event)->key();
        return false;
    }
};

} // namespace

class TestHexLine : public QObject
{
    Q_OBJECT

private slots:
    // Each test slot builds its own fixture, so no focus, clipboard selection or data carries over
    // between slots except the system clipboard itself.
    void layout()
    {
        LineOnHost fixture;
        THexLine &line = *fixture.line;
        // The line's default width. Both edits are 20 pixels narrower (180), the same amount the
        // width tests subtract.
        QCOMPARE(line.width(), 200);
        // Not a tab stop of its own; focus given to it goes to the hexadecimal edit.
        QCOMPARE(line.focusPolicy(), Qt::ClickFocus);
        QCOMPARE(line.focusProxy(), fixture.hex());
        QCOMPARE(line.HexLabel()->text(), QStringLiteral("Hex"));
        QCOMPARE(line.TextLabel()->text(), QStringLiteral("Text"));
        for (QLineEdit *edit : {fixture.hex(), fixture.text()}) {
            QVERIFY(edit->isReadOnly());
            QCOMPARE(edit->width(), 180);
            QCOMPARE(edit->x(), line.HexLabel()->x());
            QCOMPARE(edit->font().family(), QStringLiteral("Courier New"));
            QCOMPARE(edit->font().pointSize(), 12);
        }
        // The text in the palette's colours (no fixed colour of their own).
        QCOMPARE(fixture.hex()->palette().color(QPalette::Text), line.palette().color(QPalette::Text));
        QCOMPARE(fixture.text()->palette().color(QPalette::Text), line.palette().color(QPalette::Text));
        // Label, edit, label, edit from the top, 10, 10 and 5 pixels apart, 30 pixels left below.
        const int origin = line.HexLabel()->y() - 5;
        QCOMPARE(fixture.hex()->y(), origin + line.HexLabel()->height() + 10);
        // geometry().bottom() is the last row inside the widget, so + 1 is the first row below it
        // before the gap is added.
        QCOMPARE(line.TextLabel()->y(), fixture.hex()->geometry().bottom() + 1 + 10);
        QCOMPARE(fixture.text()->y(), line.TextLabel()->geometry().bottom() + 1 + 5);
        QVERIFY(line.height() > fixture.text()->geometry().bottom() + 30);
        // The labels and edits keep their own fonts when the line's font changes.
        const QFont editFont = fixture.hex()->font();
        const QFont labelFont = line.HexLabel()->font();
        // Changes both family and size of the line's font. Children whose fonts were set
        // explicitly do not take the parent's font, so both comparisons must still hold.
        line.setFont(QFont(QStringLiteral("DejaVu Serif"), 20));
        QCOMPARE(fixture.hex()->font(), editFont);
        QCOMPARE(line.HexLabel()->font(), labelFont);

        // propertyOffset skips the properties inherited from QWidget and its bases, so the list
        // holds only those THexLine declares, in declaration order. Comparing it exactly catches
        // an added, removed or renamed property.
        const QMetaObject *meta = &THexLine::staticMetaObject;
        QStringList names;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        QCOMPARE(names, QStringList({"Text", "Width"}));
    }

    void views_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("hexView");
        QTest::addColumn<QString>("textView");
        // 7F and 80..9F are control characters, which no font shows.
        QTest::newRow("$41 $00 $7F") << QByteArray("\x41\x00\x7F", 3) << "41 00 7F " << QString("A..");
        QTest::newRow("empty") << QByteArray() << ""
                               << "";
        QTest::newRow("control characters") << QByteArray("\x01\x1F\x20", 3) << "01 1F 20 "
                                            << ".. ";
        // E9 and FF appear in the text view as the characters with those same code points
        // (Latin-1), while 80 and 9F become dots.
        QTest::newRow("bytes from 128 up")
            << QByteArray("\x80\x9F\xE9\xFF", 4) << "80 9F E9 FF " << QString::fromLatin1("..\xE9\xFF");
    }

    void views()
    {
        QFETCH(QByteArray, data);
        LineOnHost fixture;
        fixture.line->SetText(data);
        // QTEST compares against the named column of the current data row. The last check shows
        // that Text() gives back exactly the bytes that were set.
        QTEST(fixture.hex()->text(), "hexView");
        QTEST(fixture.text()->text(), "textView");
        QCOMPARE(fixture.line->Text(), data);
    }

    void width()
    {
        LineOnHost fixture;
        fixture.line->SetWidth(300);
        QCOMPARE(fixture.line->width(), 300);
        QCOMPARE(fixture.hex()->width(), 280);
        QCOMPARE(fixture.text()->width(), 280);
        // setProperty returns true only when the property exists and the write succeeded, so this
        // also covers the Width property as seen by the meta-object system.
        QVERIFY(fixture.line->setProperty("Width", 250));
        QCOMPARE(fixture.hex()->width(), 230);
        // A resize by the parent's layout or the form does the same.
        fixture.line->resize(320, fixture.line->height());
        // Delivers any events still posted, so a relayout that the resize deferred has run before
        // the edits are measured.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(fixture.text()->width(), 300);
    }

    // Width is clamped to what a widget can be; the edits follow, never below 0.
    void widthBounds_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("stored");
        // A width of 12 is kept, but 12 - 20 = -8 is clamped so the edits become 0 wide, as the
        // computation in the test expects.
        QTest::newRow("narrower than the margins") << 12 << 12;
        QTest::newRow("negative") << -40 << 0;
        QTest::newRow("least") << INT_MIN << 0;
        // QWIDGETSIZE_MAX is 16777215, so the edits are expected at 16777195.
        QTest::newRow("greatest") << INT_MAX << QWIDGETSIZE_MAX;
    }

    void widthBounds()
    {
        QFETCH(int, written);
        QFETCH(int, stored);
        LineOnHost fixture;
        QVERIFY(fixture.line->setProperty("Width", written));
        QCOMPARE(fixture.line->width(), stored);
        // The expected edit width is the line's width less 20, never below 0; for example 12 gives
        // 0 and 250 gives 230.
        QCOMPARE(fixture.hex()->width(), std::max(stored - 20, 0));
        QCOMPARE(fixture.text()->width(), std::max(stored - 20, 0));
    }

    // More bytes than an edit holds by default (32767 characters, 10922 bytes in the hexadecimal view):
    // both views show them all, the last bytes are reached and edited.
    void longDataIsShownAndReachedWhole()
    {
        LineOnHost fixture;
        THexLine &line = *fixture.line;
        // 20000 bytes give 60000 hex characters, well past the 10922 bytes an edit's default limit
        // could hold. Only the last byte differs, so the end of each view can be checked.
        QByteArray data(20000, 'a');
        data[19999] = 'z';
        line.SetText(data);
        QCOMPARE(fixture.hex()->text().size(), 60000);
        // 'z' is 0x7A, so the hex view ends in its two digits and the blank.
        QCOMPARE(fixture.hex()->text().right(3), QStringLiteral("7A "));
        QCOMPARE(fixture.text()->text().size(), 20000);
        fixture.text()->setFocus();
        press(fixture.text(), Qt::Key_End);
        // End puts the current byte one past the last (index 20000) and the hex caret at 3 ×
        // 20000.
        QCOMPARE(line.ByteIndex(), 20000);
        QCOMPARE(fixture.hex()->cursorPosition(), 60000);
        // Typing at the end appends the byte: '!' is 0x21, which adds "21 " to the hex view.
        typeCharacter(fixture.text(), '!');
        QCOMPARE(line.Text().size(), 20001);
        QCOMPARE(line.Text().right(2), QByteArray("z!"));
        QCOMPARE(fixture.hex()->text().right(6), QStringLiteral("7A 21 "));
        // Shorter data again: the edits hold it as they did.
        line.SetText("AB");
        QCOMPARE(fixture.hex()->text(), QStringLiteral("41 42 "));
    }

    // At its size hint the hexadecimal edit shows eight whole bytes without scrolling, and not a ninth; at
    // its minimum size hint one.
    void sizeHintsShowWholeBytes_data()
    {
        QTest::addColumn<bool>("minimum");
        QTest::addColumn<int>("bytes");
        QTest::newRow("size hint") << false << 8;
        QTest::newRow("minimum size hint") << true << 1;
    }

    void sizeHintsShowWholeBytes()
    {
        QFETCH(bool, minimum);
        QFETCH(int, bytes);
        LineOnHost fixture;
        THexLine &line = *fixture.line;
        // Both hints keep the line's present height, so only their widths matter below.
        QCOMPARE(line.sizeHint().height(), line.height());
        QCOMPARE(line.minimumSizeHint().height(), line.height());
        line.SetWidth(minimum ? line.minimumSizeHint().width() : line.sizeHint().width());
        // With the focus on the host, the hex edit draws no caret, so two grabs can only differ
        // when the text has scrolled.
        fixture.host.setFocus();
        QLineEdit *hex = fixture.hex();
        // An edit whose text does not fit scrolls it to show the caret at its end.
        const auto scrollsToTheEnd = [&](int count) {
            // count bytes of 0x0A give 3 × count characters. The grabs compare the caret at 0 with
            // the caret at the very end; at the size hint, 24 characters must fit and 27 must not.
            line.SetText(QByteArray(count, '\x0A'));
            hex->setCursorPosition(0);
            const QImage atStart = hex->grab().toImage();
            hex->setCursorPosition(3 * count);
            return hex->grab().toImage() != atStart;
        };
        QVERIFY(!scrollsToTheEnd(bytes));
        QVERIFY(scrollsToTheEnd(bytes + 1));
    }

    // A buddy label's mnemonic gives the focus to the hexadecimal edit; the line is no tab stop of its own.
    void focusThroughABuddyAndTab()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *before = new QLineEdit;
        auto *buddyLabel = new QLabel(QStringLiteral("&Data"));
        auto *line = new THexLine;
        auto *after = new QLineEdit;
        column->addWidget(before);
        column->addWidget(buddyLabel);
        column->addWidget(line);
        column->addWidget(after);
        // The buddy is the line itself, not an edit; the mnemonic reaches the hex edit only
        // through the line's focus proxy.
        buddyLabel->setBuddy(line);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        // Alt plus the letter after '&' in the label triggers its mnemonic.
        QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), line->HexEdit());
        // The two digits '4' and '1' make the byte 0x41, that is "A".
        typeCharacter(line->HexEdit(), '4');
        typeCharacter(line->HexEdit(), '1');
        QCOMPARE(line->Text(), QByteArray("A"));

        before->setFocus();
        // The tab chain expected is: before, hex edit, text edit, after, and Backtab walks it back
        // in reverse, with the line itself never taking the focus.
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), line->HexEdit());
        QTest::keyClick(line->HexEdit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), line->TextEdit());
        QTest::keyClick(line->TextEdit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(line->TextEdit(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(line->HexEdit(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), before);
    }

    void typingOneThenTwo()
    {
        LineOnHost fixture;
        fixture.hex()->setFocus();
        // A first digit starts a new byte with the digit as its high half and 0 as its low half,
        // so '1' gives 0x10, with the caret between the two digits.
        typeCharacter(fixture.hex(), '1');
        QCOMPARE(fixture.line->Text(), QByteArray("\x10"));
        QCOMPARE(fixture.hex()->text(), QStringLiteral("10 "));
        QCOMPARE(fixture.hex()->cursorPosition(), 1);
        // The second digit sets the low half, 0x10 becomes 0x12, and the caret skips the blank to
        // 3, the start of the next pair; the text caret follows to byte 1.
        typeCharacter(fixture.hex(), '2');
        QCOMPARE(fixture.line->Text(), QByteArray("\x12"));
        QCOMPARE(fixture.hex()->text(), QStringLiteral("12 "));
        QCOMPARE(fixture.hex()->cursorPosition(), 3);
        QCOMPARE(fixture.text()->cursorPosition(), 1);
        // Lower-case digits and the next pair.
        typeCharacter(fixture.hex(), 'a');
        typeCharacter(fixture.hex(), 'b');
        QCOMPARE(fixture.line->Text(), QByteArray("\x12\xAB"));
        QCOMPARE(fixture.hex()->text(), QStringLiteral("12 AB "));
        // A character that is not a hex digit changes nothing.
        typeCharacter(fixture.hex(), 'g');
        QCOMPARE(fixture.line->Text(), QByteArray("\x12\xAB"));
    }

    void hexDigitsAtAPairAndABlank_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("caretAfter");
        // The data $AB $CD, "AB CD ".
        QTest::newRow("start of a pair inserts before it") << 3 << QByteArray("\xAB\x50\xCD") << 4;
        // Caret 4 lies between 'C' and 'D', so '5' replaces the low digit: $CD becomes $C5, and
        // the caret moves past the blank to 6.
        QTest::newRow("between the digits sets the low digit") << 4 << QByteArray("\xAB\xC5") << 6;
        // Caret 2 is on the blank after "AB", so the new byte goes after $AB, the same result as
        // at caret 3.
        QTest::newRow("on the blank inserts after the pair") << 2 << QByteArray("\xAB\x50\xCD") << 4;
        // Caret 6 is the end of "AB CD ": 0x50 is appended and the caret stops at 7, between its
        // digits.
        QTest::newRow("at the end appends") << 6 << QByteArray("\xAB\xCD\x50") << 7;
    }

    void hexDigitsAtAPairAndABlank()
    {
        QFETCH(int, caret);
        LineOnHost fixture;
        fixture.line->SetText("\xAB\xCD");
        fixture.hex()->setCursorPosition(caret);
        typeCharacter(fixture.hex(), '5');
        QTEST(fixture.line->Text(), "data");
        QTEST(fixture.hex()->cursorPosition(), "caretAfter");
    }

    void lowDigitWithNoByteLeftStartsANewByte()
    {
        LineOnHost fixture;
        fixture.line->SetText("\xAB\xCD");
        // Selecting byte 1 in the text edit mirrors a selection of "CD" into the hex edit.
        fixture.text()->setSelection(1, 1);  // $CD, as the hex edit's selection mirrors it
        fixture.hex()->setCursorPosition(4); // between the digits of $CD
        // The selected $CD is removed first, so no byte is left to take a low digit. '5' then
        // starts a new byte 0x50 at index 1, with the caret between its digits at 4.
        typeCharacter(fixture.hex(), '5');
        QCOMPARE(fixture.line->Text(), QByteArray("\xAB\x50"));
        QCOMPARE(fixture.hex()->cursorPosition(), 4);
    }

    void insertingInTheTextEdit()
    {
        LineOnHost fixture;
        fixture.line->SetText("AC");
        fixture.text()->setFocus();
        fixture.text()->setCursorPosition(1);
        // 'B' goes in at caret 1. The current byte and the text caret move to 2, and the hex caret
        // to 3 × 2 = 6.
        typeCharacter(fixture.text(), 'B');
        QCOMPARE(fixture.line->Text(), QByteArray("ABC"));
        QCOMPARE(fixture.line->ByteIndex(), 2);
        QCOMPARE(fixture.text()->cursorPosition(), 2);
        QCOMPARE(fixture.hex()->cursorPosition(), 6);
        // Typing over a selection replaces it; characters above 127 are one byte.
        fixture.text()->setSelection(0, 2);
        typeCharacter(fixture.text(), 'z');
        QCOMPARE(fixture.line->Text(), QByteArray("zC"));
        // A key event that carries only text, with no key code, holding U+00E9. It must be stored
        // as the single byte 0xE9, not as a multi-byte encoding.
        QKeyEvent e(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0xE9)));
        QApplication::sendEvent(fixture.text(), &e);
        QCOMPARE(fixture.line->Text(), QByteArray("z\xE9"
                                                  "C"));
    }

    void upAndDown()
    {
        LineOnHost fixture;
        // Up and Down move the focus between the edits, which needs an active window.
        QVERIFY(fixture.active);
        THexLine &line = *fixture.line;
        line.SetText("ABCD");
        // If an edit leaves Up or Down unhandled, the key passes up to the line and is recorded
        // here; the empty list at the end proves the edits consumed every one.
        KeyRecorder recorder;
        line.installEventFilter(&recorder);
        fixture.text()->setFocus();
        press(fixture.text(), Qt::Key_Right);
        press(fixture.text(), Qt::Key_Right);
        QCOMPARE(line.ByteIndex(), 2);
        QCOMPARE(fixture.hex()->cursorPosition(), 6);

        // From byte 2 in the text edit, Up goes to hex position 3 × 2 - 1 = 5, the blank after the
        // previous byte "42", with no selection.
        press(fixture.text(), Qt::Key_Up);
        QVERIFY(fixture.hex()->hasFocus());
        QCOMPARE(fixture.hex()->cursorPosition(), 5); // just after the previous byte's digits
        QVERIFY(!fixture.hex()->hasSelectedText());

        // Up in the hex edit and Down in the text edit have no edit above or below, yet they are
        // still consumed rather than handed on.
        press(fixture.hex(), Qt::Key_Up); // consumed, nothing else
        QVERIFY(fixture.hex()->hasFocus());
        QCOMPARE(fixture.hex()->cursorPosition(), 5);

        // Down from hex position 5 lands the text caret on byte 2.
        press(fixture.hex(), Qt::Key_Down);
        QVERIFY(fixture.text()->hasFocus());
        QCOMPARE(fixture.text()->cursorPosition(), 2);

        press(fixture.text(), Qt::Key_Down); // consumed, nothing else
        QVERIFY(fixture.text()->hasFocus());
        QCOMPARE(fixture.text()->cursorPosition(), 2);
        QVERIFY(recorder.keys.isEmpty());

        // Up from the first byte puts the hex caret at 0.
        press(fixture.text(), Qt::Key_Home);
        press(fixture.text(), Qt::Key_Up);
        QCOMPARE(fixture.hex()->cursorPosition(), 0);
    }

    void caretsFollowEachOther()
    {
        LineOnHost fixture;
        THexLine &line = *fixture.line;
        line.SetText("ABCDEF");
        fixture.hex()->setFocus();
        // End in the hex edit puts the current byte at 6, one past the last, and the text caret
        // follows.
        press(fixture.hex(), Qt::Key_End);
        QCOMPARE(line.ByteIndex(), 6);
        QCOMPARE(fixture.text()->cursorPosition(), 6);
        press(fixture.hex(), Qt::Key_Home);
        // Four Shift+Right presses select "AB C". A pair that is only partly selected counts as
        // its whole byte, so the text edit shows two bytes selected.
        press(fixture.hex(), Qt::Key_Right, Qt::ShiftModifier);
        press(fixture.hex(), Qt::Key_Right, Qt::ShiftModifier);
        press(fixture.hex(), Qt::Key_Right, Qt::ShiftModifier);
        press(fixture.hex(), Qt::Key_Right, Qt::ShiftModifier); // "AB C"
        QCOMPARE(fixture.text()->selectionStart(), 0);
        QCOMPARE(fixture.text()->selectedText().size(), 2); // (4 + 2) / 3 bytes

        // A drag in the text edit over bytes 1..3 selects "BC". The current byte becomes the start
        // of the selection, and the hex edit mirrors it as "42 43 " starting at 3 × 1.
        drag(fixture.text(), 1, 3);
        QCOMPARE(line.ByteIndex(), 1);
        QCOMPARE(fixture.hex()->selectionStart(), 3);
        QCOMPARE(fixture.hex()->selectedText(), QStringLiteral("42 43 "));

        // Entering an edit clears both selections.
        fixture.hex()->setFocus();
        QVERIFY(!fixture.hex()->hasSelectedText());
        QVERIFY(!fixture.text()->hasSelectedText());
    }

    void deletingAMouseSelection_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Backspace") << int(Qt::Key_Backspace);
        QTest::newRow("Delete") << int(Qt::Key_Delete);
    }

    void deletingAMouseSelection()
    {
        QFETCH(int, key);
        LineOnHost fixture;
        fixture.line->SetText("\xAB\xCD\xEF");
        fixture.hex()->setFocus();
        // Only the two digits of $CD are selected, not its blank; the text edit still mirrors the
        // whole byte.
        drag(fixture.hex(), 3, 5); // the two digits of $CD
        QCOMPARE(fixture.hex()->selectedText(), QStringLiteral("CD"));
        QCOMPARE(fixture.text()->selectedText().size(), 1);
        // Either key deletes the selected byte, and the current byte stays at its index 1.
        press(fixture.hex(), Qt::Key(key));
        QCOMPARE(fixture.line->Text(), QByteArray("\xAB\xEF"));
        QCOMPARE(fixture.hex()->text(), QStringLiteral("AB EF "));
        QCOMPARE(fixture.line->ByteIndex(), 1);
    }

    void deletingAtTheCaret_data()
    {
        QTest::addColumn<bool>("inHex");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("byteIndex");
        // Hex "41 42 43 44 ": positions 3, 6 and 9 start the pairs of bytes 1, 2 and 3. In the
        // text edit, Backspace at 2 removes byte 1 and Delete at 2 removes byte 2.
        QTest::newRow("text, Backspace") << false << 2 << int(Qt::Key_Backspace) << QByteArray("ACD") << 1;
        QTest::newRow("text, Delete") << false << 2 << int(Qt::Key_Delete) << QByteArray("ABD") << 2;
        // Backspace before the first byte and Delete after the last change nothing, and the
        // current byte stays where the caret is.
        QTest::newRow("text, Backspace at the start")
            << false << 0 << int(Qt::Key_Backspace) << QByteArray("ABCD") << 0;
        QTest::newRow("text, Delete at the end") << false << 4 << int(Qt::Key_Delete) << QByteArray("ABCD") << 4;
        // Caret 6 is before "43", so Backspace removes the byte before it, "B".
        QTest::newRow("hex, Backspace before a pair") << true << 6 << int(Qt::Key_Backspace) << QByteArray("ACD") << 1;
        // Caret 7 is inside "43", so Backspace removes that byte, "C", and the current byte stays
        // at 2.
        QTest::newRow("hex, Backspace between digits") << true << 7 << int(Qt::Key_Backspace) << QByteArray("ABD") << 2;
        QTest::newRow("hex, Delete before a pair") << true << 6 << int(Qt::Key_Delete) << QByteArray("ABD") << 2;
        // Caret 5 is the blank after "42"; Delete removes the byte that follows, "C".
        QTest::newRow("hex, Delete on a blank") << true << 5 << int(Qt::Key_Delete) << QByteArray("ABD") << 2;
    }

    void deletingAtTheCaret()
    {
        QFETCH(bool, inHex);
        QFETCH(int, caret);
        QFETCH(int, key);
        LineOnHost fixture;
        fixture.line->SetText("ABCD");
        QLineEdit *edit = inHex ? fixture.hex() : fixture.text();
        edit->setFocus();
        edit->setCursorPosition(caret);
        // setCursorPosition alone does not move the line's current byte, so without this key up
        // the delete would act on byte 0, where SetText left it.
        QTest::keyRelease(edit, Qt::Key_Right); // a key up that brings the current byte to the caret
        press(edit, Qt::Key(key));
        QTEST(fixture.line->Text(), "data");
        QTEST(fixture.line->ByteIndex(), "byteIndex");
    }

    void backspaceAtTheStartWithAByteStillCurrent()
    {
        LineOnHost fixture;
        THexLine &line = *fixture.line;
        line.SetText("ABC");
        fixture.text()->setFocus();
        press(fixture.text(), Qt::Key_End);
        QCOMPARE(line.ByteIndex(), 3);
        // The current byte stays at 3 while the caret goes to 0. Backspace must go by the caret:
        // nothing is before it, so nothing is deleted and the current byte becomes 0.
        fixture.text()->setCursorPosition(0); // moved without a key that brings the byte along
        press(fixture.text(), Qt::Key_Backspace);
        QCOMPARE(line.Text(), QByteArray("ABC"));
        // The caret before the first byte is the first byte.
        QCOMPARE(line.ByteIndex(), 0);
        QCOMPARE(fixture.text()->cursorPosition(), 0);
        QCOMPARE(fixture.hex()->cursorPosition(), 0);
        QGuiApplication::clipboard()->setText(QStringLiteral("yz"));
        // The paste goes in at byte 0, and the caret ends after the two pasted bytes.
        press(fixture.text(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(line.Text(), QByteArray("yzABC"));
        QCOMPARE(fixture.text()->cursorPosition(), 2);
    }

    void modifiersLeaveTheKeysToTheEdit_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Backspace") << int(Qt::Key_Backspace);
        QTest::newRow("Delete") << int(Qt::Key_Delete);
        QTest::newRow("Up") << int(Qt::Key_Up);
        QTest::newRow("Down") << int(Qt::Key_Down);
    }

    void modifiersLeaveTheKeysToTheEdit()
    {
        QFETCH(int, key);
        LineOnHost fixture;
        fixture.line->SetText("ABCD");
        for (QLineEdit *edit : {fixture.text(), fixture.hex()}) {
            edit->setFocus();
            edit->setCursorPosition(3);
            // Keys with Shift are left to the line edit's own handling. The edits are read-only,
            // so the data stays the same, and Up or Down with Shift does not move the focus to the
            // other edit.
            press(edit, Qt::Key(key), Qt::ShiftModifier);
            QCOMPARE(fixture.line->Text(), QByteArray("ABCD"));
            QVERIFY(edit->hasFocus());
        }
    }

    void settingTextResetsTheCarets()
    {
        LineOnHost fixture;
        THexLine &line = *fixture.line;
        line.SetText("ABCDEF");
        fixture.text()->setFocus();
        // The drag gives a selection in both edits; SetText must clear both, along with the carets
        // and the current byte.
        drag(fixture.text(), 2, 4);
        QVERIFY(fixture.hex()->hasSelectedText());
        line.SetText("QWERTY");
        QCOMPARE(line.ByteIndex(), 0);
        QCOMPARE(fixture.text()->cursorPosition(), 0);
        QCOMPARE(fixture.hex()->cursorPosition(), 0);
        QVERIFY(!fixture.text()->hasSelectedText());
        QVERIFY(!fixture.hex()->hasSelectedText());
    }

    void clipboardRoundTripOfEveryByte()
    {
        LineOnHost fixture;
        THexLine &line = *fixture.line;
        const QByteArray data = allByteValues();
        line.SetText(data);
        fixture.text()->setFocus();
        // Ctrl+A is handled by the edit, not the line, and selects all 256 bytes.
        press(fixture.text(), Qt::Key_A, Qt::ControlModifier); // the edit selects everything
        QCOMPARE(fixture.text()->selectedText().size(), 256);
        press(fixture.text(), Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied.size(), 256);
        // Each copied character has the code of its byte, control bytes and 0 included, even
        // though the text view shows those as dots.
        for (int i = 0; i < 256; ++i)
            QCOMPARE(int(copied.at(i).unicode()), i);

        // Cut of everything empties both the data and the text view.
        press(fixture.text(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(line.Text(), QByteArray());
        QCOMPARE(fixture.text()->text(), QString());
        // The paste restores all 256 bytes. The current byte ends at 256, past the paste, and the
        // hex caret at 3 × 256 = 768.
        press(fixture.text(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(line.Text(), data);
        QCOMPARE(line.ByteIndex(), 256);
        QCOMPARE(fixture.text()->cursorPosition(), 256);
        QCOMPARE(fixture.hex()->cursorPosition(), 768);

        // From the hex edit: its selection mirrored in bytes.
        fixture.hex()->setFocus();
        fixture.hex()->setCursorPosition(0);
        // Positions 3..8 cover "01 02", the pairs of bytes 1 and 2; the copy carries those two
        // bytes, not the hex digits.
        drag(fixture.hex(), 3, 8); // "01 02"
        press(fixture.hex(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1("\x01\x02", 2));
    }

    void cutAfterSelectAllTakesTheSelectedBytes()
    {
        LineOnHost fixture;
        THexLine &line = *fixture.line;
        line.SetText("ABCDEF");
        fixture.text()->setFocus();
        // With the current byte at the end, the cut must take the selected bytes, not whatever
        // lies from the current byte on.
        press(fixture.text(), Qt::Key_End); // the current byte is the end
        press(fixture.text(), Qt::Key_A, Qt::ControlModifier);
        press(fixture.text(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ABCDEF"));
        QCOMPARE(line.Text(), QByteArray());

        line.SetText("ABCDEF");
        QGuiApplication::clipboard()->setText(QStringLiteral("xy"));
        press(fixture.text(), Qt::Key_End);
        // The selection "BC" is replaced by "xy", and the current byte ends right after the paste
        // at 3.
        fixture.text()->setSelection(1, 2); // "BC", with the current byte still at the end
        press(fixture.text(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(line.Text(), QByteArray("AxyDEF"));
        QCOMPARE(line.ByteIndex(), 3);
    }

    void clipboardWithoutSelectionOrText()
    {
        LineOnHost fixture;
        THexLine &line = *fixture.line;
        line.SetText("ABC");
        QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
        fixture.text()->setFocus();
        // With no selection, copy and cut leave both the clipboard and the data unchanged.
        press(fixture.text(), Qt::Key_C, Qt::ControlModifier);
        press(fixture.text(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
        QCOMPARE(line.Text(), QByteArray("ABC"));
        QGuiApplication::clipboard()->clear();
        // Pasting from an empty clipboard inserts nothing.
        press(fixture.text(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(line.Text(), QByteArray("ABC"));
    }

    void enterAndExitOfTheWholeLine()
    {
        LineOnHost fixture;
        QVERIFY(fixture.active);
        // A second widget on the host, so that the focus has somewhere outside the line to go.
        auto *outside = new QLineEdit(&fixture.host);
        outside->move(250, 250);
        outside->show();
        outside->setFocus();
        int entered = 0;
        int exited = 0;
        connect(fixture.line, &THexLine::OnEnter, this, [&entered] { ++entered; });
        connect(fixture.line, &THexLine::OnExit, this, [&exited] { ++exited; });
        fixture.text()->setFocus();
        // Moving from the text edit to the hex edit stays inside the line: one enter in all, no
        // exit.
        fixture.hex()->setFocus();
        QCOMPARE(entered, 1);
        QCOMPARE(exited, 0);
        // Leaving both edits for the outside widget counts exactly one exit.
        outside->setFocus();
        QCOMPARE(exited, 1);
    }

    // The edits' context menu copies the selected bytes, as their Ctrl+C does.
    void contextMenuCopies()
    {
        LineOnHost fixture;
        THexLine &line = *fixture.line;
        line.SetText("ABCD");
        QGuiApplication::clipboard()->clear();
        fixture.text()->setFocus();
        fixture.text()->setCursorPosition(1);
        press(fixture.text(), Qt::Key_Right, Qt::ShiftModifier);
        press(fixture.text(), Qt::Key_Right, Qt::ShiftModifier);
        // A context menu asked for from the keyboard, at a point inside the text edit, after "BC"
        // was selected with Shift+Right.
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                    fixture.text()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(fixture.text(), &menuEvent);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction *copy = nullptr;
        // The copy action is found by its object name or by the native copy shortcut at the end of
        // its label. The last match wins, and it must be enabled even though the edit is
        // read-only.
        for (QAction *action : menu->actions())
            if (action->objectName() == QLatin1String("edit-copy") ||
                action->text().endsWith(QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText)))
                copy = action;
        QVERIFY(copy && copy->isEnabled());
        copy->trigger();
        // The menu is closed before checking so that it does not stay open as a popup for the next
        // test.
        menu->close();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("BC"));
    }

    // At 1 MiB a keystroke, End and an arrow in either edit cost what is visible (thread CPU time,
    // printed), and a paste what is pasted.
    void keysAtOneMebibyte_data()
    {
        QTest::addColumn<bool>("inHex");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        // A key of 0 means the row types the first character of `typed` instead of pressing a key.
        QTest::newRow("hexadecimal digit") << true << 0 << "7";
        QTest::newRow("character") << false << 0 << "q";
        QTest::newRow("End, hexadecimal edit") << true << int(Qt::Key_End) << "";
        QTest::newRow("End, text edit") << false << int(Qt::Key_End) << "";
        QTest::newRow("Right, hexadecimal edit") << true << int(Qt::Key_Right) << "";
        QTest::newRow("Left, text edit") << false << int(Qt::Key_Left) << "";
        // Shift+Right is packed into one int as key code plus modifier bits; the test splits it
        // again with the modifier mask.
        QTest::newRow("Shift+Right, text edit") << false << (Qt::Key_Right | Qt::SHIFT).toCombined() << "";
        QTest::newRow("Delete, text edit") << false << int(Qt::Key_Delete) << "";
        QTest::newRow("Backspace, hexadecimal edit") << true << int(Qt::Key_Backspace) << "";
    }

    void keysAtOneMebibyte()
    {
        QFETCH(bool, inHex);
        QFETCH(int, key);
        QFETCH(QString, typed);
        LineOnHost fixture;
        THexLine &line = *fixture.line;
        // 1 << 20 = 1048576 bytes, so the hex view holds 3145728 characters.
        const int length = 1 << 20;
        line.SetText(QByteArray(length, 'k'));
        QLineEdit *edit = inHex ? fixture.hex() : fixture.text();
        edit->setFocus();
        // The caret starts at the middle byte, 524288; in the hex edit that is position 3 ×
        // 524288, the start of its pair.
        edit->setCursorPosition(inHex ? 3 * (length / 2) : length / 2);
        // Painting once before timing keeps the cost of the first full paint out of the measured
        // keystrokes.
        fixture.host.repaint();
        // The least of three keystrokes, so that a page fault of the machine does not count.
        double cpu = 1e9;
        QStringList each;
        for (int i = 0; i < 3; ++i) {
            // Each run's time comes from cpuMillisecondsOf around the key and the repaint, so the
            // cost of painting counts too.
            const double one = cpuMillisecondsOf([&] {
                if (key != 0)
                    press(edit, Qt::Key(key & ~Qt::KeyboardModifierMask),
                          Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
                else
                    typeCharacter(edit, typed.at(0).toLatin1());
                fixture.host.repaint();
            });
            cpu = std::min(cpu, one);
            each << QString::number(one, 'f', 1);
        }
        // All three times are printed, so a slow run shows up even when the minimum passes.
        qInfo("%s at 1 MiB: %s ms CPU", QTest::currentDataTag(), qPrintable(each.join(QStringLiteral(", "))));
        // The limit of 20 ms applies to the least of the three runs.
        QVERIFY2(cpu < 20, qPrintable(QStringLiteral("%1 ms").arg(cpu)));
        // Whatever the key did, the hex view must still hold three characters per byte.
        QCOMPARE(fixture.hex()->text().size(), 3 * line.Text().size());
    }

    void pasteIntoOneMebibyte()
    {
        LineOnHost fixture;
        THexLine &line = *fixture.line;
        line.SetText(QByteArray(1 << 20, 'k'));
        fixture.text()->setFocus();
        fixture.text()->setCursorPosition(1000);
        // 100 × 1024 = 102400 characters, pasted at caret 1000 as set directly, so the data must
        // grow to 1048576 + 102400 = 1150976 bytes.
        QGuiApplication::clipboard()->setText(QString(100 * 1024, QLatin1Char('p')));
        const double cpu = cpuMillisecondsOf([&] {
            press(fixture.text(), Qt::Key_V, Qt::ControlModifier);
            fixture.host.repaint();
        });
        qInfo("100 KiB pasted into 1 MiB: %.1f ms CPU", cpu);
        QCOMPARE(line.Text().size(), (1 << 20) + 100 * 1024);
        QCOMPARE(line.Text().mid(1000, 3), QByteArray("ppp"));
        // The limit of 250 ms is for one paste of 100 KiB, including the repaint after it.
        QVERIFY2(cpu < 250, qPrintable(QStringLiteral("%1 ms").arg(cpu)));
    }

    // On a dark palette the text stands out from the edits' base as much as on a light one: the edits
    // draw the palette's text colour.
    void darkPaletteStaysReadable()
    {
        LineOnHost fixture;
        THexLine &line = *fixture.line;
        // A default palette with four roles replaced; the host passes it on to the line and the
        // edits.
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
        dark.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
        dark.setColor(QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
        fixture.host.setPalette(dark);
        line.SetText("Kardimo 0123");
        for (QLineEdit *edit : {fixture.hex(), fixture.text()}) {
            // The base colour is read from each edit's own palette, the colour it fills its
            // background with. For example, text F0 on base 10 gives a luminance difference of
            // 224.
            const TextPixels text = textPixels(textArea(edit), edit->palette().color(QPalette::Base).rgb());
            // More than 20 pixels prove that text was drawn at all; a contrast above 60 luminance
            // units proves it is readable.
            QVERIFY(text.count > 20);
            QVERIFY2(text.contrast > 60,
                     qPrintable(QStringLiteral("%1: contrast %2").arg(edit->objectName()).arg(text.contrast)));
        }
    }

    // Disabled, the edits' text looks disabled: most of the pixels that carry it (those well apart from the
    // base) change their brightness clearly, not only by the edge blending of a new background.
    void disabledLooksDisabled()
    {
        LineOnHost fixture;
        THexLine &line = *fixture.line;
        line.SetText("Kardimo 0123");
        // The enabled pictures are grabbed first, pixel for pixel, to compare with the disabled
        // ones.
        const QImage hexEnabled = textArea(fixture.hex());
        const QImage textEnabled = textArea(fixture.text());
        line.setEnabled(false);
        for (const auto &[edit, enabled] :
             {std::pair(fixture.hex(), hexEnabled), std::pair(fixture.text(), textEnabled)}) {
            const QImage disabled = textArea(edit);
            // The top-left pixel of the trimmed area is taken as the background.
            const double base = luminance(enabled.pixel(0, 0));
            int text = 0;
            int changed = 0;
            for (int y = 0; y < enabled.height(); ++y)
                for (int x = 0; x < enabled.width(); ++x)
                    if (std::abs(luminance(enabled.pixel(x, y)) - base) > 100) {
                        ++text;
                        changed += std::abs(luminance(enabled.pixel(x, y)) - luminance(disabled.pixel(x, y))) > 30;
                    }
            QVERIFY(text > 20);
            // More than half of the text pixels must have changed.
            QVERIFY2(changed > text / 2,
                     qPrintable(QStringLiteral("%1: %2 of %3").arg(edit->objectName()).arg(changed).arg(text)));
        }
    }

    void userHandlersComeFirst()
    {
        LineOnHost fixture;
        THexLine &line = *fixture.line;
        QList<QObject *> senders;
        // The handler gets the sending edit and the character by reference; setting it to 0 drops
        // the character before the line handles it.
        connect(&line, &THexLine::OnKeyPress, this, [&senders](QObject *sender, char &key) {
            senders << sender;
            if (key == 'q')
                key = 0;
        });
        // The key code is also passed by reference, and a key zeroed here does nothing further in
        // the edit.
        connect(&line, &THexLine::OnKeyDown, this, [](QObject *, int &key, Qt::KeyboardModifiers) {
            if (key == 46)
                key = 0;
        });
        line.SetText("AB");
        // 'q' goes to the text edit without its having the focus and is dropped by the handler, so
        // the data stays "AB".
        typeCharacter(fixture.text(), 'q');
        QCOMPARE(line.Text(), QByteArray("AB"));
        // SetText left the hex caret at 0, so '1' inserts 0x10 before "AB". The senders list shows
        // the handler ran for both edits, each time with the edit as sender.
        typeCharacter(fixture.hex(), '1');
        QCOMPARE(senders, QList<QObject *>({fixture.text(), fixture.hex()}));
        QCOMPARE(line.Text(), QByteArray("\x10"
                                         "AB"));
        fixture.text()->setCursorPosition(0);
        // Delete before byte 0 would remove it if it reached the edit; the data stays the same.
        press(fixture.text(), Qt::Key_Delete);
        QCOMPARE(line.Text(), QByteArray("\x10"
                                         "AB"));
    }
};

QTEST_MAIN(TestHexLine)
#include "tst_hexline.moc"
