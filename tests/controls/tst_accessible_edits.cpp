// What assistive tools learn of the hexadecimal editor, the hexadecimal line and the labelled inputs:
// roles, names, values and the caret. (The notifications of a change reach a tool only through the
// platform's accessibility, which the offscreen platform of the tests does not have.)

#include "ControlTestSupport.h"

#include "controls/Edits.h"
#include "controls/HexEdit.h"
#include "controls/HexLine.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>


class TestAccessibleEdits : public QObject
{
    Q_OBJECT

private slots:
    // The editor is editable text: its data as hexadecimal pairs, the caret on the cursor's digit.
    void hexEditor()
    {
        QWidget window;
        auto *edit = new THexEdit(&window);
        edit->setAccessibleName(QStringLiteral("Card data"));
        edit->setText("ABC");
        showActive(window);
        edit->setFocus();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(edit);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Card data"));
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("41 42 43"));
        QVERIFY(accessible->state().editable);
        QVERIFY(accessible->state().focused);
        QAccessibleTextInterface *text = accessible->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 9);
        QCOMPARE(text->text(3, 5), QStringLiteral("42"));
        int start = 0;
        int end = 0;
        QCOMPARE(text->textAtOffset(4, QAccessible::WordBoundary, &start, &end), QStringLiteral("42 "));
        QCOMPARE(start, 3);
        QCOMPARE(text->textAtOffset(7, QAccessible::CharBoundary, &start, &end), QStringLiteral("3"));

        edit->setCursorPosition(2);
        QCOMPARE(text->cursorPosition(), 3);
        QTest::keyClick(edit, Qt::Key_Right);
        QCOMPARE(text->cursorPosition(), 4);
        QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(text->selectionCount(), 1);

        QTest::keyClicks(edit, QStringLiteral("7"));
        QCOMPARE(accessible->text(QAccessible::Value).left(4), QStringLiteral("41 7"));
        QTest::keyClick(edit, Qt::Key_Delete);
        edit->setText("Z");
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("5A"));
    }

    // The line is a group of two editable texts named by their labels, whose values are their texts.
    void hexLine()
    {
        QWidget window;
        auto *line = new THexLine(&window);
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
        LabelledRangeInput *input = floating ? static_cast<LabelledRangeInput *>(new TFloatRangeInput(&window))
                                             : static_cast<LabelledRangeInput *>(new TRangeInput(&window));
        input->SetCaption(QStringLiteral("&Port number"));
        showActive(window);
        QLineEdit *edit = input->findChild<QLineEdit *>();
        QVERIFY(edit);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(edit);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Port number"));
        input->SetCaption(QStringLiteral("Speed"));
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Speed"));
        input->SetText(QStringLiteral("12"));
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("12"));
        edit->setAccessibleName(QStringLiteral("Own"));
        input->SetCaption(QStringLiteral("Other"));
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Own"));
    }
};

QTEST_MAIN(TestAccessibleEdits)
#include "tst_accessible_edits.moc"
