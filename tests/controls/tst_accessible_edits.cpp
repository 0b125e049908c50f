// What assistive tools learn of the hexadecimal editor, the hexadecimal line and the labelled inputs:
// roles, names, values and the caret, and the notifications of a change.

#include "AccessibleEvents.h"
#include "ControlTestSupport.h"

#include "controls/Edits.h"
#include "controls/HexEdit.h"
#include "controls/HexLine.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace accessibleevents;

namespace {

// A labelled input of either class, its range and decimals set through the meta-object system.
LabelledRangeInput *makeInput(bool floating, QWidget *parent)
{
    // The bool chooses the class; both are returned through their common base LabelledRangeInput,
    // so one data column selects which class a test drives.
    if (floating)
        return new TFloatRangeInput(parent);
    return new TRangeInput(parent);
}

} // namespace

class TestAccessibleEdits : public QObject
{
    Q_OBJECT

private slots:
    // The event recorder is started once for the whole test case and stopped in cleanupTestCase.
    void initTestCase() { listen(); }
    void cleanupTestCase() { stopListening(); }
    // Clearing before each test keeps the counts and last values of one test from leaking into the
    // next.
    void init() { recorded().clear(); }

    // The editor is editable text: its data as hexadecimal pairs, the caret on the cursor's digit.
    void hexEditor()
    {
        QWidget window;
        auto *edit = new THexEdit(&window);
        edit->setAccessibleName(QStringLiteral("Card data"));
        edit->setText("ABC");
        // The window is shown and activated before the edit takes focus, so the focused state read
        // below is real.
        showActive(window);
        edit->setFocus();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(edit);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Card data"));
        // Each byte is shown as two upper-case hexadecimal digits, separated by blanks; unlike the
        // hex line below, the value has no trailing blank.
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("41 42 43"));
        QVERIFY(accessible->state().editable);
        QVERIFY(accessible->state().focused);
        QAccessibleTextInterface *text = accessible->textInterface();
        QVERIFY(text);
        // Each byte takes three offsets, two digits and a blank, so byte k starts at offset 3k and
        // three bytes count 9.
        QCOMPARE(text->characterCount(), 9);
        QCOMPARE(text->text(3, 5), QStringLiteral("42"));
        int start = 0;
        int end = 0;
        // Offset 4 is the second digit of the second byte, whose word "42 " starts at 3 and
        // includes its blank; offset 7 is the second digit of "43".
        QCOMPARE(text->textAtOffset(4, QAccessible::WordBoundary, &start, &end), QStringLiteral("42 "));
        QCOMPARE(start, 3);
        QCOMPARE(text->textAtOffset(7, QAccessible::CharBoundary, &start, &end), QStringLiteral("3"));

        // The editor counts bytes from 1, so position 2 puts the caret on the first digit of the
        // second byte, offset 3; Right then moves it by one digit, to 4.
        edit->setCursorPosition(2);
        QCOMPARE(text->cursorPosition(), 3);
        QTest::keyClick(edit, Qt::Key_Right);
        QCOMPARE(text->cursorPosition(), 4);
        QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(text->selectionCount(), 1);

        // Typing over the selection: only the first four characters are compared, so the test
        // holds whatever the typed digit did with the rest of the selection.
        QTest::keyClicks(edit, QStringLiteral("7"));
        QCOMPARE(accessible->text(QAccessible::Value).left(4), QStringLiteral("41 7"));
        QTest::keyClick(edit, Qt::Key_Delete);
        // setText replaces all the data; the single byte Z is shown as 5A.
        edit->setText("Z");
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("5A"));
    }

    // A change of the data is told as Qt's text edits tell a change of their text, by the event of its
    // kind: where the bytes that differ start, the removed characters as blanks, the inserted ones.
    void hexEditorTellsTheChange_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("inserted");
        // A null array marks a row with nothing written; the test calls setText only when written
        // is not null, so "written the same" still writes.
        const QByteArray none;
        // The event for a change made in place, where the text keeps its length.
        const int replaced = QAccessible::TextUpdated;
        // With the cursor on byte 2 of ABC, the typed 7 replaces the first digit: 0x42 becomes
        // 0x72, the byte r, at offset 3; one byte's three characters are removed as blanks and "72
        // " inserted.
        QTest::newRow("digit typed over")
            << QByteArray("ABC") << 2 << 0 << "7" << none << QByteArray("ArC") << replaced << 3 << "   "
            << "72 ";
        // With Insert pressed first, typing 5 at byte 1 adds a new byte 0x50 (P) before A,
        // reported at offset 0 with nothing removed.
        QTest::newRow("digit inserted") << QByteArray("ABC") << 1 << int(Qt::Key_Insert) << "5" << none
                                        << QByteArray("PABC") << int(QAccessible::TextInserted) << 0 << ""
                                        << "50 ";
        // Delete at byte 2 removes B, whose three characters started at offset 3.
        QTest::newRow("Delete") << QByteArray("ABC") << 2 << int(Qt::Key_Delete) << "" << none << QByteArray("AC")
                                << int(QAccessible::TextRemoved) << 3 << "   "
                                << "";
        // Backspace with the cursor on byte 4 removes the byte before it, C at byte 3, offset 6.
        QTest::newRow("Backspace") << QByteArray("ABCD") << 4 << int(Qt::Key_Backspace) << "" << none
                                   << QByteArray("ABD") << int(QAccessible::TextRemoved) << 6 << "   "
                                   << "";
        // Deleting from a run of equal bytes is reported where old and new data first differ: AA
        // matches the start of AAA, so the change is at the third byte, offset 6, not at the
        // cursor's offset 3.
        QTest::newRow("a byte of a run deleted") << QByteArray("AAA") << 2 << int(Qt::Key_Delete) << "" << none
                                                 << QByteArray("AA") << int(QAccessible::TextRemoved) << 6 << "   "
                                                 << "";
        // Writing AxyD over ABCD changes bytes 2 and 3 in place: offset 3, six blanks removed, "78
        // 79 " inserted.
        QTest::newRow("written") << QByteArray("ABCD") << 1 << 0 << "" << QByteArray("AxyD") << QByteArray("AxyD")
                                 << replaced << 3 << "      "
                                 << "78 79 ";
        // Writing a longer array whose start is unchanged is an insertion at the end: offset 6,
        // the two new bytes.
        QTest::newRow("written longer") << QByteArray("AB") << 1 << 0 << "" << QByteArray("ABCD") << QByteArray("ABCD")
                                        << int(QAccessible::TextInserted) << 6 << ""
                                        << "43 44 ";
        // Writing the same data, or only moving the cursor, changes nothing, so no event may be
        // told.
        QTest::newRow("written the same")
            << QByteArray("AB") << 1 << 0 << "" << QByteArray("AB") << QByteArray("AB") << -1 << -1 << ""
            << "";
        QTest::newRow("moved only") << QByteArray("AB") << 1 << int(Qt::Key_Right) << "" << none << QByteArray("AB")
                                    << -1 << -1 << ""
                                    << "";
    }

    void hexEditorTellsTheChange()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, cursor);
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, after);
        QFETCH(int, event);
        QFETCH(int, position);
        QFETCH(QString, removed);
        QFETCH(QString, inserted);
        QWidget window;
        auto *edit = new THexEdit(&window);
        edit->setText(data);
        showActive(window);
        edit->setFocus();
        edit->setCursorPosition(cursor);
        // The setup's own setText and cursor moves are cleared here, so only the events of the
        // step below are compared.
        recorded().clear();
        // A key of 0, an empty typed text and a null written array each mean that the row skips
        // that part of the step.
        if (key != 0)
            QTest::keyClick(edit, Qt::Key(key));
        if (!typed.isEmpty())
            QTest::keyClicks(edit, typed);
        if (!written.isNull())
            edit->setText(written);
        // The data is checked first, so a wrong edit fails before its event is compared.
        QCOMPARE(edit->Text(), after);
        const std::vector<Recorded> changes = textChanges(edit);
        // A negative event means the row expects no text change at all.
        if (event < 0) {
            QCOMPARE(changes.size(), size_t(0));
            return;
        }
        // Exactly one event per step: a change told twice, or split in two, fails here.
        QCOMPARE(changes.size(), size_t(1));
        QCOMPARE(int(changes.front().type), event);
        QCOMPARE(changes.front().position, position);
        QCOMPARE(changes.front().removed, removed);
        QCOMPARE(changes.front().inserted, inserted);
    }

    // The line is a group of two editable texts named by their labels, whose values are their texts.
    void hexLine()
    {
        QWidget window;
        auto *line = new THexLine(&window);
        // The hex edit shows every byte as two digits and a blank, trailing blank included: "Hi"
        // reads "48 69 ".
        line->SetText("Hi");
        showActive(window);
        QAccessibleInterface *group = QAccessible::queryAccessibleInterface(line);
        QVERIFY(group);
        QCOMPARE(group->role(), QAccessible::Grouping);
        const QList<QPair<QLineEdit *, QString>> edits{{line->HexEdit(), QStringLiteral("Hex")},
                                                       {line->TextEdit(), QStringLiteral("Text")}};
        for (const auto &[edit, name] : edits) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(edit);
            QVERIFY(accessible);
            QCOMPARE(accessible->role(), QAccessible::EditableText);
            QCOMPARE(accessible->text(QAccessible::Name), name);
            QCOMPARE(accessible->text(QAccessible::Value), edit->text());
            QAccessibleTextInterface *text = accessible->textInterface();
            QVERIFY(text);
            QCOMPARE(text->characterCount(), int(edit->text().size()));
            edit->setCursorPosition(1);
            QCOMPARE(text->cursorPosition(), 1);
            // The character under a point is the one a click there reaches.
            const QRect second = text->characterRect(1);
            QVERIFY(!second.isEmpty());
            QCOMPARE(text->offsetAtPoint(second.topLeft() + QPoint(1, second.height() / 2)), 1);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(line->HexEdit())->text(QAccessible::Value),
                 QStringLiteral("48 69 "));
        line->TextEdit()->setFocus();
        // With the caret after "Hi", the typed character is appended as a new byte, and the hex
        // view follows it with "21 ".
        line->TextEdit()->setCursorPosition(2);
        QTest::keyClicks(line->TextEdit(), QStringLiteral("!"));
        QCOMPARE(line->Text(), QByteArray("Hi!"));
        QCOMPARE(QAccessible::queryAccessibleInterface(line->HexEdit())->text(QAccessible::Value),
                 QStringLiteral("48 69 21 "));
    }

    // The labelled inputs name their edits by their caption, and follow it; a name of the edit's own stays.
    void labelledInputs_data()
    {
        QTest::addColumn<bool>("floating");
        QTest::newRow("TRangeInput") << false;
        QTest::newRow("TFloatRangeInput") << true;
    }

    void labelledInputs()
    {
        QFETCH(bool, floating);
        QWidget window;
        LabelledRangeInput *input = makeInput(floating, &window);
        // The ampersand marks a mnemonic and is dropped from the accessible name.
        input->SetCaption(QStringLiteral("&Port number"));
        showActive(window);
        // The edit is reached as the first QLineEdit child of the input; its own interface is
        // queried, not the input's.
        QLineEdit *edit = input->findChild<QLineEdit *>();
        QVERIFY(edit);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(edit);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Port number"));
        input->SetCaption(QStringLiteral("Speed"));
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Speed"));
        input->SetText(QStringLiteral("12"));
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("12"));
        // Once the edit has a name of its own, later captions no longer replace it.
        edit->setAccessibleName(QStringLiteral("Own"));
        input->SetCaption(QStringLiteral("Other"));
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Own"));
    }

    // The labelled inputs are spin boxes to assistive tools, as Qt's are: named by their caption (or a name
    // of their own), their value the edit's text, and the edit's value, range and step through the value
    // interface; focused while their edit is.
    void labelledInputsAsSpinBoxes_data()
    {
        QTest::addColumn<bool>("floating");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::newRow("TRangeInput") << false << 0 << 1.0 << 65535.0 << "8080" << 8080.0 << 1.0;
        // A text starting with $ is read as hexadecimal: $1F gives 31.
        QTest::newRow("TRangeInput, hexadecimal") << false << 0 << 0.0 << 255.0 << "$1F" << 31.0 << 1.0;
        // Two decimals give a step of 0.01.
        QTest::newRow("TFloatRangeInput") << true << 2 << -5.5 << 12.25 << "3.75" << 3.75 << 0.01;
        // A negative count of decimals writes an exponent form: no step.
        QTest::newRow("TFloatRangeInput, exponent form") << true << -1 << 0.0 << 1000.0 << "7E2" << 700.0 << 0.0;
    }

    void labelledInputsAsSpinBoxes()
    {
        QFETCH(bool, floating);
        QFETCH(int, decimals);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(double, step);
        QWidget window;
        LabelledRangeInput *input = makeInput(floating, &window);
        // Only the float input is given Decimals.
        if (floating)
            input->setProperty("Decimals", decimals);
        input->setProperty("MinRange", minimum);
        input->setProperty("MaxRange", maximum);
        // A single ampersand is dropped as a mnemonic while a doubled one stands for one
        // ampersand: the name reads "Port & speed".
        input->SetCaption(QStringLiteral("&Port && speed"));
        input->SetText(text);
        showActive(window);

        // Unlike labelledInputs, this queries the input itself, which is seen as a spin box.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(input);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::SpinBox);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Port & speed"));
        QCOMPARE(accessible->text(QAccessible::Value), text);
        QAccessibleValueInterface *values = accessible->valueInterface();
        QVERIFY(values);
        QCOMPARE(values->currentValue().toDouble(), value);
        QCOMPARE(values->minimumValue().toDouble(), minimum);
        QCOMPARE(values->maximumValue().toDouble(), maximum);
        QCOMPARE(values->minimumStepSize().toDouble(), step);

        // Focus given to the input passes to its edit, and the input then reports itself focused.
        QVERIFY(!accessible->state().focused);
        input->setFocus();
        QVERIFY(accessible->state().focused);
        input->SetCaption(QStringLiteral("Speed"));
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Speed"));
        // A name set on the input outranks its caption.
        input->setAccessibleName(QStringLiteral("Own"));
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Own"));
    }

    // What the user types is told as the new value; a tool sets the value as typing would, not while the
    // input is disabled or its edit read-only.
    void labelledInputsTellAndTakeTheirValue_data()
    {
        QTest::addColumn<bool>("floating");
        QTest::newRow("TRangeInput") << false;
        QTest::newRow("TFloatRangeInput") << true;
    }

    void labelledInputsTellAndTakeTheirValue()
    {
        QFETCH(bool, floating);
        QWidget window;
        LabelledRangeInput *input = makeInput(floating, &window);
        input->SetCaption(QStringLiteral("Count"));
        showActive(window);
        auto *edit = input->findChild<QLineEdit *>();
        QVERIFY(edit);
        // The edit is emptied, then the record cleared, so the events the clearing raised are not
        // counted.
        edit->clear();
        recorded().clear();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("42"));
        // Each key tells the value it leaves: "4" then "42", two ValueChanged events.
        QCOMPARE(count(input, QAccessible::ValueChanged), 2);
        QCOMPARE(lastValue(input).toDouble(), 42.0);

        QAccessibleValueInterface *values = QAccessible::queryAccessibleInterface(input)->valueInterface();
        QVERIFY(values);
        // Setting the value through the interface goes through the control, so its Value property
        // and the last told value follow.
        values->setCurrentValue(7);
        QCOMPARE(input->property("Value").toDouble(), 7.0);
        QCOMPARE(lastValue(input).toDouble(), 7.0);
        edit->setReadOnly(true);
        values->setCurrentValue(8);
        QCOMPARE(input->property("Value").toDouble(), 7.0);
        // Read-only is undone before disabling, so the last write is refused only because the
        // input is disabled.
        edit->setReadOnly(false);
        input->setEnabled(false);
        values->setCurrentValue(9);
        QCOMPARE(input->property("Value").toDouble(), 7.0);
    }
};

// The class is declared in this file, so its moc output is included here.
QTEST_MAIN(TestAccessibleEdits)
#include "tst_accessible_edits.moc"
