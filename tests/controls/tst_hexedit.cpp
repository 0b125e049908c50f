// The hex editor's properties, geometry, scroll bars and painting.

#include "ControlTestSupport.h"
#include "HexEditProbe.h"
#include "ThreadCpu.h"

#include "controls/DesignMode.h"
#include "controls/LclColor.h"

#include <QMetaProperty>
#include <QtTest>

using namespace hexprobe;

namespace {

// Bytes cycle through 0x40..0x59, so the byte at 1-based position p is 0x40 + (p - 1) % 26; tests
// predict cells from this, e.g. position 10 holds 0x49.
QByteArray counting(int length)
{
    QByteArray data;
    for (int i = 0; i < length; ++i)
        data.append(char(0x40 + i % 26));
    return data;
}

// Clicks the key on the editor as many times as asked; zero times sends nothing.
void keys(THexEdit *edit, Qt::Key key, Qt::KeyboardModifiers modifiers = {}, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(edit, key, modifiers);
}

} // namespace

class TestHexEdit : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        // The fixture's editor is checked for its properties, and a fresh editor without a parent
        // only for its creation size. Positions count bytes from 1, so cursor and anchor start at
        // 1.
        THexEdit fresh;
        QCOMPARE(fresh.size(), QSize(300, 150));
        QCOMPARE(edit.Text(), QByteArray());
        QCOMPARE(edit.Columns(), 8);
        QCOMPARE(edit.InColumns(), 1);
        QCOMPARE(edit.OfsetColor(), lcl::toQColor(0xFF0000));
        QCOMPARE(edit.NumColor(), lcl::toQColor(0x000000));
        QCOMPARE(edit.TextColor(), lcl::toQColor(0x800080));
        QCOMPARE(edit.CursorIColor(), lcl::toQColor(0x0000FF));
        QCOMPARE(edit.CursorOColor(), lcl::toQColor(0x00FFFF));
        QCOMPARE(edit.SelectBkCol(), lcl::toQColor(0x800000));
        QCOMPARE(edit.SelectTextCol(), lcl::toQColor(0xFFFFFF));
        QCOMPARE(edit.Color(), lcl::toQColor(lcl::clWhite));
        QCOMPARE(edit.EditMode(), THexEdit::EdOverMode);
        QCOMPARE(edit.NullChar(), QChar('.'));
        QVERIFY(edit.AutoClear());
        QCOMPARE(edit.CursorPosition(), 1);
        QCOMPARE(edit.SelAnchor(), 1);
        QCOMPARE(edit.SelLength(), 0);
        QVERIFY(edit.HexActive());
        QVERIFY(edit.FullRepaint());
        QCOMPARE(edit.font().family(), QStringLiteral("Courier New"));
        QCOMPARE(edit.font().pointSize(), 12);
        QVERIFY(!edit.font().bold() && !edit.font().italic());
        QCOMPARE(edit.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(edit.cursor().shape(), Qt::IBeamCursor);

        // Both bars are children that take no focus, so keys stay with the editor; with no data
        // the vertical range is 0..0.
        QScrollBar *h = fixture.hBar();
        QScrollBar *v = fixture.vBar();
        QVERIFY(h && v);
        QCOMPARE(h->orientation(), Qt::Horizontal);
        QCOMPARE(v->orientation(), Qt::Vertical);
        QCOMPARE(h->singleStep(), 10);
        QCOMPARE(v->singleStep(), 1);
        QCOMPARE(h->focusPolicy(), Qt::NoFocus);
        QCOMPARE(v->focusPolicy(), Qt::NoFocus);
        QCOMPARE(h->minimum(), 0);
        QCOMPARE(v->maximum(), 0);
    }

    void propertiesInOrder()
    {
        // From propertyOffset on, only THexEdit's own properties are listed, in declaration order:
        // 15 of them, of which 13 can be reset.
        const QMetaObject *meta = &THexEdit::staticMetaObject;
        QStringList names;
        QStringList resettable;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            names << QString::fromLatin1(meta->property(i).name());
            if (meta->property(i).isResettable())
                resettable << names.last();
        }
        QCOMPARE(names, QStringList({"Color", "Text", "Columns", "InColumns", "OfsetColor", "NumColor", "TextColor",
                                     "CursorIColor", "CursorOColor", "SelectBkCol", "SelectTextCol", "EditMode",
                                     "NullChar", "AutoClear", "CursorPosition"}));
        // EditMode and CursorPosition have no default: a form always stores them.
        QVERIFY(!resettable.contains("EditMode"));
        QVERIFY(!resettable.contains("CursorPosition"));
        QCOMPARE(resettable.size(), names.size() - 2);
    }

    // Every property with a reset is first moved off its creation value. Each reset must then
    // return true and read back as the untouched reference editor reads it. EditMode and
    // CursorPosition fail isResettable and are skipped.
    void resetGivesTheCreationValue()
    {
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        THexEdit reference;
        const QMetaObject *meta = &THexEdit::staticMetaObject;
        edit.setText("abc");
        edit.setColumns(3);
        edit.setInColumns(4);
        edit.setOfsetColor(Qt::green);
        edit.setNumColor(Qt::green);
        edit.setTextColor(Qt::green);
        edit.setCursorIColor(Qt::green);
        edit.setCursorOColor(Qt::green);
        edit.setSelectBkCol(Qt::green);
        edit.setSelectTextCol(Qt::green);
        edit.setColor(Qt::green);
        edit.setNullChar('*');
        edit.setAutoClear(false);
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!property.isResettable())
                continue;
            QVERIFY(property.reset(&edit));
            QCOMPARE(property.read(&edit), property.read(&reference));
        }
    }

    // The setters raise zero and negative values to 1 and leave the other field as written, so 8
    // columns with -3 groups stores 8 and 1.
    void columnsAreAtLeastOne_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("inColumns");
        QTest::addColumn<int>("storedColumns");
        QTest::addColumn<int>("storedInColumns");
        QTest::newRow("zero columns") << 0 << 1 << 1 << 1;
        QTest::newRow("negative groups") << 8 << -3 << 8 << 1;
        QTest::newRow("both negative") << -1 << -1 << 1 << 1;
        QTest::newRow("allowed") << 4 << 2 << 4 << 2;
    }

    void columnsAreAtLeastOne()
    {
        QFETCH(int, columns);
        QFETCH(int, inColumns);
        EditorOnHost fixture;
        fixture.edit->setColumns(columns);
        fixture.edit->setInColumns(inColumns);
        QTEST(fixture.edit->Columns(), "storedColumns");
        QTEST(fixture.edit->InColumns(), "storedInColumns");
    }

    // Numbers written through the property system, as a form and Designer write them, are held within what
    // the editor can draw; enum and character values outside their range are ignored.
    void numbersWithinTheirBounds_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<int>("stored");
        QTest::newRow("Columns above") << QByteArray("Columns") << QVariant(1025) << 1024;
        QTest::newRow("Columns greatest") << QByteArray("Columns") << QVariant(INT_MAX) << 1024;
        QTest::newRow("Columns least") << QByteArray("Columns") << QVariant(INT_MIN) << 1;
        QTest::newRow("InColumns above") << QByteArray("InColumns") << QVariant(65536) << 1024;
        QTest::newRow("InColumns least") << QByteArray("InColumns") << QVariant(INT_MIN) << 1;
        QTest::newRow("EditMode beyond the enum") << QByteArray("EditMode") << QVariant(5) << 1;
        QTest::newRow("EditMode negative") << QByteArray("EditMode") << QVariant(-1) << 1;
        QTest::newRow("EditMode insert") << QByteArray("EditMode") << QVariant(0) << 0;
        QTest::newRow("NullChar beyond Latin-1") << QByteArray("NullChar") << QVariant(QChar(0x263A)) << int('.');
        QTest::newRow("NullChar Latin-1") << QByteArray("NullChar") << QVariant(QChar(0xB7)) << 0xB7;
    }

    // Columns and InColumns written through setProperty are held to 1..1024, so 65536 stores 1024.
    // EditMode keeps its default 1 for values outside the enum, and a NullChar above 0xFF is
    // dropped, keeping '.'. Each case then paints 100 bytes to show the stored value can be drawn.
    void numbersWithinTheirBounds()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, written);
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(100));
        edit.setProperty(property.constData(), written);
        const QVariant read = edit.property(property.constData());
        // NullChar is read as its code point so that every row compares as an int.
        QTEST(property == "NullChar" ? int(read.value<QChar>().unicode()) : read.toInt(), "stored");
        shot(edit);
        QVERIFY(edit.PaintedCells() > 0);
    }

    // The cursor stays on its byte (and digit) when the rows change width, also at the greatest widths.
    void cursorKeepsItsByteWhenTheRowsChange()
    {
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(100));
        edit.setCursorPosition(37);
        // Right moves to the second digit of byte 37 without changing CursorPosition, so the
        // column checks below end in + 1.
        keys(&edit, Qt::Key_Right);
        edit.setColumns(5);
        QCOMPARE(edit.CursorPosition(), 37);
        // CursorCol counts digits across the row. With 5 bytes a row byte 37 is second in its row
        // (36 % 5 = 1), so its second digit is column 2 * 1 + 1 = 3; with 15 bytes a row it is 2 *
        // 6 + 1 = 13.
        QCOMPARE(edit.CursorCol(), 2 * ((37 - 1) % 5) + 1);
        edit.setInColumns(3);
        QCOMPARE(edit.CursorPosition(), 37);
        QCOMPARE(edit.CursorCol(), 2 * ((37 - 1) % 15) + 1);
        // 65536 is held to 1024 for both, giving rows of over a million bytes, and byte 37 still
        // stays under the cursor.
        edit.setProperty("Columns", 65536);
        edit.setProperty("InColumns", 65536);
        QCOMPARE(edit.CursorPosition(), 37);
        // After the last byte, with the greatest rows and position, then narrow rows again.
        edit.setCursorPosition(INT_MAX);
        // INT_MAX clamps to 101, the place just after the 100th byte.
        QCOMPARE(edit.CursorPosition(), 101);
        edit.setColumns(1000);
        QCOMPARE(edit.CursorPosition(), 101);
        edit.setInColumns(1);
        edit.setColumns(1);
        QCOMPARE(edit.CursorPosition(), 101);
        // With one byte per row, position 101 lies on row 100, counted from 0.
        QCOMPARE(edit.CursorRow(), 100);
    }

    // Shorter data keeps the cursor and the selection within it (at most just after the last byte).
    void shorterTextKeepsCursorAndSelectionInside_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("storedAnchor");
        QTest::addColumn<int>("storedLength");
        QTest::addColumn<int>("storedCursor");
        // With 10 bytes left every position above 11 clamps to 11. Anchor 20 and cursor 35 both
        // become 11, 5..30 keeps anchor 5 with length 11 - 5 = 6, and 30 back to 5 becomes anchor
        // 11 with length 5 - 11 = -6.
        QTest::newRow("both beyond") << 20 << 35 << 11 << 0 << 11;
        QTest::newRow("selection reaching beyond") << 5 << 30 << 5 << 6 << 11;
        QTest::newRow("backward from beyond") << 30 << 5 << 11 << -6 << 5;
        QTest::newRow("inside") << 3 << 7 << 3 << 4 << 7;
    }

    void shorterTextKeepsCursorAndSelectionInside()
    {
        QFETCH(int, anchor);
        QFETCH(int, cursor);
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(40));
        edit.setCursorPosition(anchor);
        // Without a modifier the anchor moves to the cursor; with Shift the selection is extended
        // from it, so SelLength is cursor minus anchor.
        edit.UpdateSelection({});
        edit.setCursorPosition(cursor);
        edit.UpdateSelection(Qt::ShiftModifier);
        edit.setText(counting(10));
        QTEST(edit.SelAnchor(), "storedAnchor");
        QTEST(edit.SelLength(), "storedLength");
        QTEST(edit.CursorPosition(), "storedCursor");
        // Deleting the selection leaves the cursor on the data.
        keys(&edit, Qt::Key_Delete);
        // After Delete removes the selection, the cursor must lie within 1..size + 1.
        QVERIFY(edit.CursorPosition() >= 1 && edit.CursorPosition() <= edit.Text().size() + 1);
    }

    void metrics_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("inColumns");
        QTest::newRow("8 x 1") << 8 << 1;
        QTest::newRow("4 x 2") << 4 << 2;
        QTest::newRow("1 x 16") << 1 << 16;
    }

    void metrics()
    {
        QFETCH(int, columns);
        QFETCH(int, inColumns);
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setColumns(columns);
        edit.setInColumns(inColumns);
        const QFontMetrics metrics = metricsOf(edit);
        // CharWidth is the advance of 'm' and OffsetWidth that of an eight-character label sample.
        // TextLeft adds 2 * InColumns + 1 characters per group plus one: 8 x 1 gives 25 character
        // widths after the labels, 4 x 2 gives 21 and 1 x 16 gives 34.
        QCOMPARE(edit.CharWidth(), metrics.horizontalAdvance("m"));
        QCOMPARE(edit.OffsetWidth(), metrics.horizontalAdvance("00000:EE"));
        // Groups of 2 x InColumns digits and a blank, one more blank, then the text column.
        QCOMPARE(edit.TextLeft(), ((2 * inColumns + 1) * columns + 1) * edit.CharWidth() + edit.OffsetWidth());
        // Courier New 12 on a 96 dpi screen: 16 pixels, rows of 18.
        QCOMPARE(edit.FontHeight(), -qRound(12 * edit.logicalDpiY() / 72.0));
        // FontHeight is negative, so 2 - FontHeight is the font's pixel height plus 2: -16 gives
        // rows of 18.
        QCOMPARE(edit.RowHeight(), 2 - edit.FontHeight());
    }

    // col is the first digit's column, 2 * ((position - 1) % columns), and row is (position - 1) /
    // columns. Position 10 in rows of 8 is col 2, row 1; with 40 bytes position 41 opens row 5 at
    // col 0; INT_MIN and 0 clamp to 1.
    void cursorPosition_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("stored");
        QTest::newRow("first byte") << 8 << 1 << 0 << 0 << 1;
        QTest::newRow("second row") << 8 << 10 << 2 << 1 << 10;
        QTest::newRow("row end") << 8 << 8 << 14 << 0 << 8;
        QTest::newRow("narrow rows") << 3 << 7 << 0 << 2 << 7;
        QTest::newRow("after the last byte") << 8 << 41 << 0 << 5 << 41;
        // Outside 1 .. L + 1 the position is clamped.
        QTest::newRow("beyond the data") << 8 << 100 << 0 << 5 << 41;
        QTest::newRow("greatest") << 8 << INT_MAX << 0 << 5 << 41;
        QTest::newRow("zero") << 8 << 0 << 0 << 0 << 1;
        QTest::newRow("least") << 8 << INT_MIN << 0 << 0 << 1;
    }

    void cursorPosition()
    {
        QFETCH(int, columns);
        QFETCH(int, position);
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(40));
        edit.setColumns(columns);
        edit.setCursorPosition(position);
        QTEST(edit.CursorCol(), "col");
        QTEST(edit.CursorRow(), "row");
        QTEST(edit.CursorPosition(), "stored");
        // Neither the selection nor the view follows.
        QCOMPARE(edit.SelAnchor(), 1);
        QCOMPARE(edit.SelLength(), 0);
        QCOMPARE(fixture.vBar()->value(), 0);
    }

    // Labels are row-start offsets in five hex digits and a colon. A row is added for the place
    // after the last byte when it falls on a new row, so 16 bytes in rows of 8 show three labels,
    // 15 show two, and empty data still shows the first.
    void rowsAndLabels_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("inColumns");
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("empty text") << 8 << 1 << 0 << QStringList{"00000:"};
        QTest::newRow("16 bytes") << 8 << 1 << 16 << QStringList{"00000:", "00008:", "00010:"};
        QTest::newRow("15 bytes") << 8 << 1 << 15 << QStringList{"00000:", "00008:"};
        QTest::newRow("4 x 2 groups") << 4 << 2 << 10 << QStringList{"00000:", "00008:"};
        QTest::newRow("3 per row") << 3 << 1 << 7 << QStringList{"00000:", "00003:", "00006:"};
    }

    void rowsAndLabels()
    {
        QFETCH(int, columns);
        QFETCH(int, inColumns);
        QFETCH(int, length);
        QFETCH(QStringList, labels);
        EditorOnHost fixture(QSize(600, 150));
        THexEdit &edit = *fixture.edit;
        edit.setColumns(columns);
        edit.setInColumns(inColumns);
        edit.setText(counting(length));
        const QImage image = shot(edit);
        // Labels are drawn half the font size in from the left edge.
        const int labelX = edit.FontSize() / 2;
        for (int row = 0; row < labels.size(); ++row)
            QVERIFY2(
                showsText(image, edit, QPoint(labelX, rowTop(edit, row)), labels[row], edit.OfsetColor(), edit.Color()),
                qPrintable(labels[row]));
        // Nothing below the last row drawn.
        const int below = rowTop(edit, int(labels.size()));
        QVERIFY(allOf(image, insideFocusFrame(edit, QRect(0, below, edit.width(), edit.height() - below)),
                      rgb(lcl::clWhite)));
        // The last byte's cells are drawn, in both areas.
        if (length > 0) {
            QVERIFY(showsText(image, edit, hexCell(edit, length).topLeft(),
                              QString::asprintf("%02X", 0x40 + (length - 1) % 26), edit.NumColor(), edit.Color()));
            QVERIFY(showsText(image, edit, textCell(edit, length).topLeft(), QString(QChar(0x40 + (length - 1) % 26)),
                              edit.TextColor(), edit.Color()));
        }
    }

    // 0x100000 / 8 + 1 rows of 8 bytes put the last byte's row at offset 0x100000, where the label
    // needs six digits. The vertical maximum counts one more row for the place after the last
    // byte.
    void offsetsPastFiveDigits()
    {
        EditorOnHost fixture(QSize(600, 150));
        THexEdit &edit = *fixture.edit;
        const int rows = 0x100000 / 8 + 1;
        edit.setText(QByteArray(rows * 8, 'x'));
        QScrollBar *v = fixture.vBar();
        QCOMPARE(v->maximum(), rows - edit.VisibleRows() + 1);
        // At the end of the range, rows - 2 and rows - 1 start at 0xFFFF8 and 0x100000.
        v->setValue(v->maximum());
        const QImage image = shot(edit);
        const int labelX = edit.FontSize() / 2;
        QVERIFY(
            showsText(image, edit, QPoint(labelX, rowTop(edit, rows - 2)), "FFFF8:", edit.OfsetColor(), edit.Color()));
        QVERIFY(
            showsText(image, edit, QPoint(labelX, rowTop(edit, rows - 1)), "100000:", edit.OfsetColor(), edit.Color()));
        // The empty row after the last byte ends the view.
        QVERIFY(showsText(image, edit, QPoint(labelX, rowTop(edit, rows)), "100008:", edit.OfsetColor(), edit.Color()));
    }

    // Six bytes: a letter, a control byte, a Latin-1 byte, '~', and two more control bytes. Hex
    // cells show both digits high first, so 0x41 reads 41 and not 14.
    void cellsAndNullChar()
    {
        EditorOnHost fixture(QSize(600, 150));
        THexEdit &edit = *fixture.edit;
        edit.setText(QByteArray("A\x01\xE9\x7E\x7F\x9F", 6));
        // Moves the cursor's coloured cell off byte 1, whose hex cell is read against white below;
        // byte 4's hex cell is not read.
        edit.setCursorPosition(4);
        QImage image = shot(edit);
        const QColor white = edit.Color();
        QVERIFY(showsText(image, edit, hexCell(edit, 1).topLeft(), "41", edit.NumColor(), white));
        QVERIFY(!showsText(image, edit, hexCell(edit, 1).topLeft(), "14", edit.NumColor(), white));
        QVERIFY(showsText(image, edit, hexCell(edit, 2).topLeft(), "01", edit.NumColor(), white));
        QVERIFY(showsText(image, edit, hexCell(edit, 3).topLeft(), "E9", edit.NumColor(), white));
        QVERIFY(showsText(image, edit, textCell(edit, 2).topLeft(), ".", edit.TextColor(), white));
        // Bytes from 128 up are Latin-1 characters.
        QVERIFY(showsText(image, edit, textCell(edit, 3).topLeft(), QString(QChar(0xE9)), edit.TextColor(), white));
        QVERIFY(showsText(image, edit, textCell(edit, 4).topLeft(), "~", edit.TextColor(), white));
        // 7F and 80..9F are control characters, which the font has no glyph for.
        QVERIFY(showsText(image, edit, textCell(edit, 5).topLeft(), ".", edit.TextColor(), white));
        QVERIFY(showsText(image, edit, textCell(edit, 6).topLeft(), ".", edit.TextColor(), white));
        QVERIFY(showsText(image, edit, hexCell(edit, 5).topLeft(), "7F", edit.NumColor(), white));

        // Changing NullChar alters only the text column: the control bytes show '*' while their
        // hex cells stay the same.
        edit.setNullChar('*');
        QCOMPARE(edit.NullChar(), QChar('*'));
        image = shot(edit);
        QVERIFY(showsText(image, edit, textCell(edit, 2).topLeft(), "*", edit.TextColor(), white));
        QVERIFY(showsText(image, edit, textCell(edit, 5).topLeft(), "*", edit.TextColor(), white));
        QVERIFY(showsText(image, edit, hexCell(edit, 2).topLeft(), "01", edit.NumColor(), white));
    }

    // A paint draws only the cells in view: its work follows the client area, not the row width or the data
    // length, and so does the paint of a keystroke.
    void paintsOnlyTheCellsInView_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("inColumns");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("8 x 1") << 8 << 1 << 100 << false;
        QTest::newRow("1000 columns") << 1000 << 1 << 100000 << false;
        QTest::newRow("1000 columns, scrolled") << 1000 << 1 << 100000 << true;
        QTest::newRow("greatest rows, 1 MiB") << 1024 << 1024 << (1 << 20) << false;
        QTest::newRow("greatest rows, scrolled") << 1024 << 1024 << (3 << 20) << true;
    }

    // The budget bounds PaintedCells by two areas, times the visible rows, times the characters
    // across the width plus 8. Even a row of 1024 groups of 1024 bytes must draw no more than a
    // 300-pixel view shows.
    void paintsOnlyTheCellsInView()
    {
        QFETCH(int, columns);
        QFETCH(int, inColumns);
        QFETCH(int, length);
        QFETCH(bool, scrolled);
        EditorOnHost fixture(QSize(300, 150));
        THexEdit &edit = *fixture.edit;
        edit.setColumns(columns);
        edit.setInColumns(inColumns);
        edit.setText(counting(length));
        // Halfway along, the view lies inside long rows, where the cells in view are not the first
        // ones.
        if (scrolled)
            fixture.hBar()->setValue(fixture.hBar()->maximum() / 2);
        // Both areas, each as many cells as characters fit across, a few more for the edges.
        const int64_t budget = 2 * int64_t(edit.VisibleRows()) * (edit.width() / edit.CharWidth() + 8);
        const auto withinBudget = [&] { return edit.PaintedCells() > 0 && edit.PaintedCells() <= budget; };
        shot(edit);
        QVERIFY2(withinBudget(), qPrintable(QString::number(edit.PaintedCells())));
        // Each key triggers a repaint, and each of those paints must stay within the same budget.
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_End, Qt::Key_PageUp}) {
            keys(&edit, key);
            QVERIFY2(withinBudget(), qPrintable(QString::number(edit.PaintedCells())));
        }
    }

    // What a scrolled editor shows is what the same rows show in a wide editor at that offset: the cells
    // left out are only those out of view.
    void scrolledViewMatchesTheWholeRow_data()
    {
        QTest::addColumn<int>("inColumns");
        QTest::addColumn<bool>("autoClear");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<bool>("hexActive");
        QTest::addColumn<int>("cursor");
        QTest::newRow("groups of 1, a third in") << 1 << true << false << true << 9;
        QTest::newRow("groups of 3, in the middle") << 3 << true << false << true << 13;
        QTest::newRow("groups of 3, without AutoClear") << 3 << false << false << true << 13;
        QTest::newRow("selected, text column") << 2 << true << true << false << 20;
        QTest::newRow("text column, a row down") << 1 << true << false << false << 24 * 3 + 20;
        QTest::newRow("at the start") << 1 << true << false << true << 1;
    }

    void scrolledViewMatchesTheWholeRow()
    {
        QFETCH(int, inColumns);
        QFETCH(bool, autoClear);
        QFETCH(bool, selectAll);
        QFETCH(bool, hexActive);
        QFETCH(int, cursor);
        // Made off screen and shown at their places, so that their first paint is at the view they show:
        // without AutoClear a scrolled editor keeps stale pixels of what it showed before, as it should.
        auto *narrow = new THexEdit;
        auto *wide = new THexEdit;
        for (THexEdit *edit : {narrow, wide}) {
            edit->setFocusPolicy(Qt::NoFocus);
            edit->setAutoClear(autoClear);
            // Every case has 24 bytes a row: 24 x 1, 8 x 3 or 12 x 2.
            edit->setColumns(24 / inColumns);
            edit->setInColumns(inColumns);
            // Twenty full rows and 5 bytes more, so every row the views show is full.
            edit->setText(counting(24 * 20 + 5));
            if (selectAll)
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            if (!hexActive)
                QTest::keyClick(edit, Qt::Key_Tab);
        }
        narrow->setCursorPosition(cursor);
        wide->setCursorPosition(cursor);
        narrow->setGeometry(0, 0, 300, 150);
        wide->setGeometry(0, 200, wide->sizeHint().width(), 150);
        QWidget host;
        narrow->setParent(&host);
        wide->setParent(&host);
        host.resize(wide->width() + 20, 400);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QScrollBar *bar = narrow->findChild<QScrollBar *>(QStringLiteral("HScrollBar"));
        QVERIFY(!bar->isHidden());
        QVERIFY(wide->findChild<QScrollBar *>(QStringLiteral("HScrollBar"))->isHidden());
        const int hPos = bar->value();
        const int vPos = narrow->findChild<QScrollBar *>(QStringLiteral("VScrollBar"))->value();
        QCOMPARE(wide->findChild<QScrollBar *>(QStringLiteral("VScrollBar"))->value(), vPos);
        // Only the cursor at the start leaves the narrow editor unscrolled; every other cursor
        // must have scrolled it.
        QVERIFY(cursor == 1 ? hPos == 0 : hPos > 0);
        const QImage narrowShot = shot(*narrow);
        const QImage wideShot = shot(*wide);
        // The wide editor, all in view, drew every cell of its rows in both areas (all of them full).
        QCOMPARE(wide->PaintedCells(), 2 * 24 * int64_t(wide->VisibleRows()));
        const int viewWidth = narrow->width() - narrow->findChild<QScrollBar *>(QStringLiteral("VScrollBar"))->width();
        // The compared band ends at the last visible row and left of the vertical bar, and must
        // hold more than one row.
        const int viewHeight = rowTop(*narrow, vPos + narrow->VisibleRows());
        QVERIFY(viewHeight > narrow->RowHeight());
        // (A hidden bar may still stand a few pixels in: its greatest value is 5 beyond the row.)
        const int wideHPos = wide->findChild<QScrollBar *>(QStringLiteral("HScrollBar"))->value();
        // A narrow pixel at x is compared with the wide pixel at x + hPos - wideHPos, since the
        // wide editor's hidden bar may also stand a little in.
        QCOMPARE(narrowShot.copy(0, 0, viewWidth, viewHeight),
                 wideShot.copy(hPos - wideHPos, 0, viewWidth, viewHeight));
    }

    // clears says whether the write repaints the whole client area or only draws over what is
    // already there.
    void writesThatPaintWithoutClearing_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("clears");
        QTest::newRow("NullChar") << "NullChar" << false;
        QTest::newRow("EditMode") << "EditMode" << false;
        QTest::newRow("Columns") << "Columns" << true;
        QTest::newRow("Text") << "Text" << true;
        QTest::newRow("CursorPosition") << "CursorPosition" << true;
    }

    void writesThatPaintWithoutClearing()
    {
        QFETCH(QString, write);
        QFETCH(bool, clears);
        EditorOnHost fixture(QSize(300, 150));
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(16));
        const QImage before = shot(edit);
        // The view moves without a paint: what was drawn stays until a paint clears it.
        {
            // Blocking the bar's signals keeps the editor from learning of the move, so nothing is
            // repainted.
            const QSignalBlocker quiet(fixture.hBar());
            fixture.hBar()->setValue(33);
        }
        const auto writeIt = [&] {
            if (write == "NullChar")
                edit.setNullChar('*');
            else if (write == "EditMode")
                edit.setEditMode(THexEdit::EdInsertMode);
            else if (write == "Columns")
                edit.setColumns(8);
            else if (write == "Text")
                edit.setText(counting(16));
            else
                edit.setCursorPosition(1);
        };
        writeIt();
        const QImage after = shot(edit);
        QVERIFY(after != before);
        // The same write again paints over a picture of the same view: only then are the two the same
        // when the first one left stale pixels of the old view.
        edit.setColumns(8);
        writeIt();
        const QImage clean = shot(edit);
        // A write that clears gives the same picture both times. One that only draws over keeps,
        // in after, pixels from the view before the scroll, so the two differ.
        QCOMPARE(after == clean, clears);
    }

    void invalidatedWindowIsPaintedWhole()
    {
        EditorOnHost fixture(QSize(600, 150));
        THexEdit &edit = *fixture.edit;
        edit.setText("AB");
        // A new background is painted by the next paint event, whatever was drawn in between.
        edit.setColor(lcl::toQColor(0xC0FFC0));
        edit.setNullChar('*');
        QImage image = shot(edit);
        QCOMPARE(image.pixel(560, 100), rgb(0xC0FFC0));
        QCOMPARE(dominant(image, hexCell(edit, 2)), rgb(0xC0FFC0));
        // Only an invalidated window is painted again: a paint event otherwise shows what was drawn.
        edit.setAutoClear(false);
        edit.setColor(lcl::toQColor(lcl::clWhite));
        image = shot(edit);
        QCOMPARE(dominant(image, hexCell(edit, 2)), rgb(lcl::clWhite));
        QCOMPARE(image.pixel(560, 10), rgb(0xC0FFC0)); // never cleared without AutoClear
        // A further grab with no write in between gives the same picture.
        QCOMPARE(shot(edit), image);
    }

    void backwardSelectionInBothAreas()
    {
        EditorOnHost fixture(QSize(600, 150));
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(16));
        edit.setCursorPosition(10);
        keys(&edit, Qt::Key_Right); // second digit of position 10; the anchor follows the cursor
        keys(&edit, Qt::Key_Tab);
        // Four Shift+Left steps in the text column move the cursor from 10 to 6 with the anchor
        // left at 10. SelLength is 6 - 10 = -4, selecting bytes 6..9 in both areas but not 5 or
        // 10; byte 6 is 0x45.
        keys(&edit, Qt::Key_Left, Qt::ShiftModifier, 4);
        QCOMPARE(edit.SelAnchor(), 10);
        QCOMPARE(edit.SelLength(), -4);
        const QImage image = shot(edit);
        for (int p = 5; p <= 10; ++p) {
            const bool selected = p >= 6 && p <= 9;
            const QRgb hexBackground = dominant(image, hexCell(edit, p));
            const QRgb textBackground = dominant(image, textCell(edit, p));
            QCOMPARE(hexBackground == rgb(0x800000), selected);
            QCOMPARE(textBackground == rgb(0x800000), selected);
        }
        // Selected text in the selection text colour.
        QVERIFY(showsText(image, edit, hexCell(edit, 6).topLeft(), "45", edit.SelectTextCol(), edit.SelectBkCol()));
    }

    // In overwrite mode the cursor's byte gets CursorOColor behind it in the active area only, and
    // the other area stays white. In insert mode neither area colours it, and the next byte stays
    // white in every case.
    void overwriteCursorCell_data()
    {
        QTest::addColumn<bool>("hexActive");
        QTest::addColumn<int>("mode");
        QTest::addColumn<uint>("hexBackground");
        QTest::addColumn<uint>("textBackground");
        QTest::newRow("hexadecimal area, overwrite") << true << int(THexEdit::EdOverMode) << 0x00FFFFu << 0xFFFFFFu;
        QTest::newRow("text column, overwrite") << false << int(THexEdit::EdOverMode) << 0xFFFFFFu << 0x00FFFFu;
        QTest::newRow("hexadecimal area, insert") << true << int(THexEdit::EdInsertMode) << 0xFFFFFFu << 0xFFFFFFu;
        QTest::newRow("text column, insert") << false << int(THexEdit::EdInsertMode) << 0xFFFFFFu << 0xFFFFFFu;
    }

    void overwriteCursorCell()
    {
        QFETCH(bool, hexActive);
        QFETCH(int, mode);
        QFETCH(uint, hexBackground);
        QFETCH(uint, textBackground);
        EditorOnHost fixture(QSize(600, 150));
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(12));
        // The mode travels as an int in the data table and is cast back to the enum.
        edit.setEditMode(THexEdit::TEditMode(mode));
        edit.setCursorPosition(3);
        if (!hexActive)
            keys(&edit, Qt::Key_Tab);
        QCOMPARE(edit.HexActive(), hexActive);
        const QImage image = shot(edit);
        QCOMPARE(dominant(image, hexCell(edit, 3)), rgb(hexBackground));
        QCOMPARE(dominant(image, textCell(edit, 3)), rgb(textBackground));
        QCOMPARE(dominant(image, hexCell(edit, 4)), rgb(lcl::clWhite));
    }

    void underline_data()
    {
        QTest::addColumn<bool>("hexActive");
        QTest::addColumn<int>("rights");
        QTest::addColumn<bool>("secondDigit");
        QTest::newRow("first digit") << true << 0 << false;
        QTest::newRow("second digit") << true << 1 << true;
        QTest::newRow("text column") << false << 0 << false;
    }

    // Byte 10 is 0x49, so its digits are '4' and '9' and its character 'I'. The line starts at the
    // cell, shifted by the width of '4' for the second digit, lies the font's pixel height below
    // the cell top, and is as wide as the glyph it marks.
    void underline()
    {
        QFETCH(bool, hexActive);
        QFETCH(int, rights);
        QFETCH(bool, secondDigit);
        EditorOnHost fixture(QSize(600, 150));
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(24));
        edit.setCursorPosition(10);
        if (!hexActive)
            keys(&edit, Qt::Key_Tab);
        keys(&edit, Qt::Key_Right, {}, rights);
        const QFontMetrics metrics = metricsOf(edit);
        const QRect cell = hexActive ? hexCell(edit, 10) : textCell(edit, 10);
        const THexEdit::TCursorLine line = edit.CursorLine();
        QCOMPARE(line.X1, cell.left() + (secondDigit ? metrics.horizontalAdvance("4") : 0));
        QCOMPARE(line.Y, cell.top() - edit.FontHeight());
        QCOMPARE(line.X2 - line.X1, metrics.horizontalAdvance(hexActive ? (secondDigit ? "9" : "4") : "I"));
        QImage image = shot(edit);
        // The line is two pixels tall, rows Y - 1 and Y, in CursorIColor.
        QVERIFY(allOf(image, QRect(line.X1, line.Y - 1, line.X2 - line.X1, 2), rgb(0x0000FF)));

        // The next move erases it and draws it at the new place.
        keys(&edit, Qt::Key_Down);
        image = shot(edit);
        // Down moves one row, RowHeight lower at the same x, and the old line must be gone.
        QVERIFY(!allOf(image, QRect(line.X1, line.Y - 1, line.X2 - line.X1, 2), rgb(0x0000FF)));
        QCOMPARE(edit.CursorLine().Y, line.Y + edit.RowHeight());
        QCOMPARE(edit.CursorLine().X1, line.X1);
    }

    void shorterDataLeavesNoStaleCells_data()
    {
        QTest::addColumn<bool>("autoClear");
        QTest::newRow("AutoClear") << true;
        QTest::newRow("without AutoClear") << false;
    }

    // After 20 bytes are replaced by 2, the cells of bytes 3..8 and everything below row 0 must be
    // background, with or without AutoClear.
    void shorterDataLeavesNoStaleCells()
    {
        QFETCH(bool, autoClear);
        EditorOnHost fixture(QSize(600, 150));
        THexEdit &edit = *fixture.edit;
        edit.setAutoClear(autoClear);
        edit.setText(counting(20));
        edit.setText("AB");
        const QImage image = shot(edit);
        const QRgb white = rgb(lcl::clWhite);
        for (int p = 3; p <= 8; ++p) {
            QVERIFY(allOf(image, hexCell(edit, p), white));
            QVERIFY(allOf(image, textCell(edit, p), white));
        }
        // Row 0's cells are as tall as the font's line, which in some fonts reaches a pixel or two into
        // row 1's band: below them nothing may be left.
        const int below = std::max(rowTop(edit, 1), rowTop(edit, 0) + metricsOf(edit).height());
        QVERIFY(allOf(image, insideFocusFrame(edit, QRect(0, below, 600, 150 - below)), white));
        QVERIFY(showsText(image, edit, hexCell(edit, 2).topLeft(), "42", edit.NumColor(), edit.Color()));
    }

    void withoutAutoClearTheClientAreaIsNeverCleared_data()
    {
        QTest::addColumn<bool>("autoClear");
        QTest::newRow("AutoClear") << true;
        QTest::newRow("without AutoClear") << false;
    }

    // Writing Columns with its current value still repaints. The new Color reaches the area below
    // the data and the cell backgrounds either way, but the part right of the text column only
    // with AutoClear.
    void withoutAutoClearTheClientAreaIsNeverCleared()
    {
        QFETCH(bool, autoClear);
        EditorOnHost fixture(QSize(600, 150));
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(16));
        edit.setAutoClear(autoClear);
        edit.setColor(lcl::toQColor(0xC0FFC0));
        edit.setColumns(8);
        const QImage image = shot(edit);
        // Right of the text column: cleared only with AutoClear.
        QCOMPARE(image.pixel(560, 10), autoClear ? rgb(0xC0FFC0) : rgb(lcl::clWhite));
        // Below the data: cleared either way.
        QCOMPARE(image.pixel(560, 140), rgb(0xC0FFC0));
        // The offset labels and the gaps are written over with the new background.
        QCOMPARE(dominant(image, hexCell(edit, 2)), rgb(0xC0FFC0));
    }

    // Of two editors only the one with the focus shows its cursor, and a frame shows which one has it.
    void onlyTheFocusedEditorShowsItsCursor()
    {
        QWidget host;
        host.resize(700, 400);
        auto *first = new THexEdit(&host);
        auto *second = new THexEdit(&host);
        first->setGeometry(0, 0, 600, 150);
        second->setGeometry(0, 200, 600, 150);
        for (THexEdit *edit : {first, second}) {
            edit->setText(counting(12));
            edit->setCursorPosition(3);
        }
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        first->setFocus();
        const THexEdit::TCursorLine line = first->CursorLine();
        const QRect underline(line.X1, line.Y, line.X2 - line.X1, 1);
        QVERIFY(!underline.isEmpty());
        // The focus frame is drawn in the palette's Highlight colour.
        const QRgb highlight = first->palette().color(QPalette::Highlight).rgb();
        // The cursor's underline is all of its colour, or none of it is left (the row it lies on may cross
        // the lowest pixels of the digits, in some fonts).
        const auto looks = [&](THexEdit *edit, bool focused) {
            const QImage image = shot(*edit);
            // The focused editor shows the overwrite cell colour, the whole underline and
            // Highlight at the middle of its top and left edges. The pixel FocusFrameWidth below
            // the top is white either way, so the frame is no thicker than that.
            return (dominant(image, hexCell(*edit, 3)) == rgb(0x00FFFF)) == focused &&
                   allOf(image, underline, rgb(0x0000FF)) == focused &&
                   anyOf(image, underline, rgb(0x0000FF)) == focused &&
                   (image.pixel(edit->width() / 2, 0) == highlight) == focused &&
                   (image.pixel(0, edit->height() / 2) == highlight) == focused &&
                   image.pixel(edit->width() / 2, THexEdit::FocusFrameWidth) == rgb(lcl::clWhite);
        };
        QVERIFY(looks(first, true));
        QVERIFY(looks(second, false));
        second->setFocus();
        QVERIFY(looks(first, false));
        QVERIFY(looks(second, true));
        // A window that is not active has no focus to show.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(looks(second, false));
    }

    // At its size hint the whole row shows, the text column too, without a horizontal bar; at its minimum
    // size hint one whole row shows above the bar and the focus frame, and with no room for the frame a
    // pixel less shows none.
    void sizeHints_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("inColumns");
        QTest::newRow("8 x 1") << 8 << 1;
        QTest::newRow("4 x 4") << 4 << 4;
        QTest::newRow("16 x 2") << 16 << 2;
    }

    void sizeHints()
    {
        QFETCH(int, columns);
        QFETCH(int, inColumns);
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setColumns(columns);
        edit.setInColumns(inColumns);
        // Forty rows of data are more than 150 pixels hold, so the vertical bar shows at the size
        // hint.
        edit.setText(counting(40 * columns * inColumns));
        edit.resize(edit.sizeHint());
        QImage image = shot(edit);
        QCOMPARE(edit.sizeHint().height(), 150);
        QVERIFY(fixture.hBar()->isHidden());
        QVERIFY(!fixture.vBar()->isHidden());
        const int last = columns * inColumns;
        // The last byte of row 0 in the text column ends left of the vertical bar.
        QVERIFY(textCell(edit, last).right() < fixture.vBar()->x());
        QVERIFY(showsText(image, edit, textCell(edit, last).topLeft(), QString(QChar(0x40 + (last - 1) % 26)),
                          edit.TextColor(), edit.Color()));

        edit.resize(edit.minimumSizeHint());
        image = shot(edit);
        QVERIFY(!fixture.hBar()->isHidden());
        QCOMPARE(edit.VisibleRows(), 1);
        QVERIFY(showsText(image, edit, QPoint(edit.FontSize() / 2, rowTop(edit, 0)), "00000:", edit.OfsetColor(),
                          edit.Color()));
        // The first byte's hex cell carries the overwrite cursor colour, so the single row is
        // really drawn.
        QCOMPARE(dominant(image, hexCell(edit, 1)), rgb(0x00FFFF));
        edit.resize(edit.minimumSizeHint() - QSize(0, 1 + THexEdit::FocusFrameWidth));
        QCOMPARE(edit.VisibleRows(), 0);
    }

    // An editor as large as a widget can be keeps a canvas no larger than its window shows, and draws
    // the rows and cells of that part only.
    void largestEditor()
    {
        EditorOnHost fixture;
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(1000));
        edit.resize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // The host is grabbed, not the editor, since only the part of the editor inside the host
        // can show.
        const QImage image = fixture.host.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(showsText(image, edit, QPoint(edit.FontSize() / 2, rowTop(edit, 1)), "00008:", edit.OfsetColor(),
                          edit.Color()));
        // The rows the host's height holds plus two partial ones, each 8 bytes in both areas,
        // bound the cells painted.
        const int64_t rowsShown = fixture.host.height() / edit.RowHeight() + 2;
        QVERIFY(edit.PaintedCells() > 0);
        QVERIFY2(edit.PaintedCells() <= 2 * 8 * rowsShown, qPrintable(QString::number(edit.PaintedCells())));
    }

    // A disabled editor looks disabled in what it draws, not only in its scroll bars: most of the pixels
    // of its text differ from the enabled picture.
    void disabledLooksDisabled()
    {
        QWidget view;
        view.resize(400, 300);
        auto *edit = new THexEdit(&view);
        edit->resize(400, 300);
        edit->setText(QByteArray(200, 'W'));
        showActive(view);
        const auto picture = [&] {
            const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QScrollBar *bar = edit->findChild<QScrollBar *>(QStringLiteral("VScrollBar"));
            // The picture stops at the vertical bar when it shows, so only what the editor itself
            // draws is compared.
            return image.copy(0, 0, bar->isHidden() ? image.width() : bar->x(), image.height());
        };
        const QImage enabled = picture();
        edit->setEnabled(false);
        const QImage disabled = picture();
        const QRgb background = edit->Color().rgb();
        int textPixels = 0;
        int changed = 0;
        for (int y = 0; y < enabled.height(); ++y)
            for (int x = 0; x < enabled.width(); ++x) {
                // Background pixels are skipped; of the text pixels left, more than half must
                // change when disabled.
                if (enabled.pixel(x, y) == background)
                    continue;
                ++textPixels;
                changed += enabled.pixel(x, y) != disabled.pixel(x, y);
            }
        QVERIFY(textPixels > 100);
        QVERIFY2(changed > textPixels / 2, qPrintable(QStringLiteral("%1 of %2").arg(changed).arg(textPixels)));
    }

    // One resize to the largest sizes and the paint of the small view it lies in cost what the view shows,
    // whatever the size, the row width and the data (thread CPU time, printed).
    void resizeToTheLargestInASmallView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("inColumns");
        // A largest width, a largest height, or both, each with rows of 8 x 1 and with the widest
        // rows.
        const QSize sizes[] = {{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}, {15989613, 124}, {124, QWIDGETSIZE_MAX}};
        for (const QSize size : sizes) {
            const QByteArray name = QByteArray::number(size.width()) + " x " + QByteArray::number(size.height());
            QTest::newRow(name + ", 8 columns") << size << 8 << 1;
            QTest::newRow(name + ", widest rows") << size << int(THexEdit::MaxColumns) << int(THexEdit::MaxInColumns);
        }
    }

    void resizeToTheLargestInASmallView()
    {
        QFETCH(QSize, size);
        QFETCH(int, columns);
        QFETCH(int, inColumns);
        QWidget view;
        view.resize(400, 300);
        auto *edit = new THexEdit(&view);
        edit->setText(QByteArray(1 << 20, 'k'));
        edit->setColumns(columns);
        edit->setInColumns(inColumns);
        showActive(view);
        edit->setFocus();
        // One repaint before the timing, so only the resize and the paint after it are measured.
        view.repaint();
        const double cpu = cpuMillisecondsOf([&] {
            edit->resize(size);
            view.repaint();
        });
        qInfo("resize to %d x %d and paint: %.1f ms CPU", size.width(), size.height(), cpu);
        // The bound is in thread CPU milliseconds, printed above so each run shows the cost even
        // when it passes.
        QVERIFY2(cpu < 50, qPrintable(QStringLiteral("%1 ms").arg(cpu)));
        // What shows is drawn: the first row's offset label in the view.
        const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(showsText(image, *edit, QPoint(edit->FontSize() / 2, rowTop(*edit, 0)), "00000:", edit->OfsetColor(),
                          edit->Color()));
    }

    // The widest rows ask for no more than a widget can be.
    void sizeHintOfTheWidestRows()
    {
        // Rows of MaxColumns groups of MaxInColumns bytes would need more width than a widget can
        // have, so the hint is capped at QWIDGETSIZE_MAX.
        THexEdit edit;
        edit.setColumns(THexEdit::MaxColumns);
        edit.setInColumns(THexEdit::MaxInColumns);
        QCOMPARE(edit.sizeHint().width(), QWIDGETSIZE_MAX);
    }

    // -1 means the count is computed with the horizontal bar's height, known only after layout.
    // The fixed counts assume rows of 18: (150 - 4 - 1) / 18 = 8 and (30 - 4 - 1) / 18 = 1.
    void visibleRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("rows");
        QTest::newRow("no horizontal bar") << 600 << 150 << (150 - 4 - 1) / 18;
        QTest::newRow("horizontal bar") << 300 << 150 << -1;
        QTest::newRow("one row") << 600 << 30 << 1;
    }

    void visibleRows()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, rows);
        EditorOnHost fixture(QSize(width, height));
        THexEdit &edit = *fixture.edit;
        edit.setText("x");
        const int bar = fixture.hBar()->isHidden() ? 0 : fixture.hBar()->height();
        if (rows < 0)
            rows = (height - 4 - 1 - bar) / 18;
        // FontHeight / 4 is negative, so a quarter of the font's height comes off the client
        // height before dividing by RowHeight. The fixed counts are checked only when the font is
        // 16 pixels high.
        QCOMPARE(edit.VisibleRows(), (height + edit.FontHeight() / 4 - 1 - bar) / edit.RowHeight());
        if (edit.FontHeight() == -16)
            QCOMPARE(edit.VisibleRows(), rows);
    }

    void horizontalBar_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("content wider") << 300 << 8;
        QTest::newRow("content narrower") << 600 << 8;
        QTest::newRow("many columns") << 600 << 16;
    }

    // over is how much wider the content is than the client area, counting the vertical bar even
    // when hidden. The bar's range runs 5 beyond it and its page step is a tenth of it, so content
    // that fits gives 0..5, page 0 and a hidden bar.
    void horizontalBar()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        EditorOnHost fixture(QSize(width, 150));
        THexEdit &edit = *fixture.edit;
        edit.setColumns(columns);
        QScrollBar *h = fixture.hBar();
        QScrollBar *v = fixture.vBar();
        // The full width of the content against the client width, the vertical bar counted even when hidden.
        int over = edit.CharWidth() * columns + edit.TextLeft() - width + v->width();
        if (over < 0)
            over = 0;
        QCOMPARE(h->maximum(), over + 5);
        QCOMPARE(h->pageStep(), over / 10);
        QCOMPARE(!h->isHidden(), over > 0);
        if (over == 0) {
            QCOMPARE(h->maximum(), 5);
            QCOMPARE(h->pageStep(), 0);
        }
        // The horizontal bar always spans the full width at the bottom edge.
        QCOMPARE(h->geometry(), QRect(0, 150 - h->height(), width, h->height()));
    }

    void verticalBar_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << 150 << 0;
        QTest::newRow("16 bytes fit") << 150 << 16;
        QTest::newRow("16 bytes, one row shown") << 40 << 16;
        QTest::newRow("200 bytes") << 150 << 200;
    }

    // The maximum is length / 8 rows of data plus one row after the last byte, less the visible
    // rows. For example, 200 bytes give 25 - visible + 1, and 16 bytes in 150 pixels give 0 with a
    // hidden bar.
    void verticalBar()
    {
        QFETCH(int, height);
        QFETCH(int, length);
        EditorOnHost fixture(QSize(600, height));
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(length));
        QScrollBar *v = fixture.vBar();
        const int max = std::max(0, length / 8 - edit.VisibleRows() + 1);
        QCOMPARE(v->maximum(), max);
        QCOMPARE(!v->isHidden(), max > 0);
        // The page step subtracts the horizontal bar's height even when that bar is hidden.
        QCOMPARE(v->pageStep(), (height + edit.FontHeight() / 4 - 1 - fixture.hBar()->height()) / edit.RowHeight());
        if (length == 0)
            QCOMPARE(edit.CursorPosition(), 1);
    }

    // Position 150 is on row 149 / 8 = 18, so with 7 visible rows the view starts at 18 - 7 + 1 =
    // 12. Position 9 above a view at row 10 makes row 1 first, and position 20, already in view,
    // leaves 0.
    void scrollToCursor_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("row");
        QTest::newRow("below the view") << 150 << 0 << 18 - 7 + 1;
        QTest::newRow("above the view") << 9 << 10 << 1;
        QTest::newRow("in view") << 20 << 0 << 0;
    }

    void scrollToCursor()
    {
        QFETCH(int, position);
        QFETCH(int, startRow);
        EditorOnHost fixture(QSize(300, 150));
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(200));
        fixture.vBar()->setValue(startRow);
        edit.setCursorPosition(position);
        edit.ScrollToCursor();
        const int cursorRow = (position - 1) / 8;
        const int visRows = edit.VisibleRows();
        QCOMPARE(visRows, (150 + edit.FontHeight() / 4 - 1 - fixture.hBar()->height()) / edit.RowHeight());
        int expected = startRow;
        // The view moves the least it must: up to the cursor's row, or down until that row is the
        // last visible one.
        if (startRow > cursorRow)
            expected = cursorRow;
        else if (cursorRow - startRow > visRows - 1)
            expected = cursorRow - visRows + 1;
        QCOMPARE(fixture.vBar()->value(), expected);
        if (edit.FontHeight() == -16)
            QTEST(fixture.vBar()->value(), "row");
        QCOMPARE(edit.FullRepaint(), true);
    }

    void scrollToCursorHorizontally()
    {
        EditorOnHost fixture(QSize(300, 150));
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(16));
        QScrollBar *h = fixture.hBar();
        const int cw = edit.CharWidth();
        // The client width excludes the vertical bar only when it is shown.
        const int clientWidth = 300 - fixture.vBar()->width() * !fixture.vBar()->isHidden();

        // The last group's second digit: the group's end 5 pixels from the right edge.
        edit.setCursorPosition(8);
        keys(&edit, Qt::Key_Right);
        // Seven earlier groups of three characters, plus this group's two digits, after the offset
        // labels.
        const int groupEnd = (7 * 3 + 2) * cw + edit.OffsetWidth();
        QCOMPARE(h->value(), groupEnd - clientWidth + 5);
        QVERIFY(groupEnd <= h->value() + clientWidth);

        // Back to the first byte, still in view: the view stays.
        keys(&edit, Qt::Key_Home);
        QCOMPARE(h->value(), groupEnd - clientWidth + 5);
        // Scrolled to the far right, the first byte comes back with its group 5 pixels from the left edge.
        keys(&edit, Qt::Key_T, Qt::ControlModifier);
        // Ctrl+T puts the view at its horizontal maximum.
        QCOMPARE(h->value(), h->maximum());
        keys(&edit, Qt::Key_Right);
        keys(&edit, Qt::Key_Left);
        // The first group starts at OffsetWidth, so a value of OffsetWidth - 5 puts it 5 pixels
        // from the left edge.
        QCOMPARE(h->value(), edit.OffsetWidth() - 5);

        // The text column's last character comes into view.
        keys(&edit, Qt::Key_Tab);
        keys(&edit, Qt::Key_End);
        QVERIFY(textCell(edit, 16).right() < clientWidth);
        QVERIFY(textCell(edit, 16).left() >= 0);
    }

    // Scrolled down 5 rows, the top row is row 5, labelled 5 * 8 = 0x28. rowTop counts from the
    // scroll position, so row 5 is drawn at y 4.
    void scrollBarsPaint()
    {
        EditorOnHost fixture(QSize(300, 150));
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(200));
        fixture.vBar()->setValue(5);
        const QImage image = shot(edit);
        QVERIFY(showsText(image, edit, QPoint(edit.FontSize() / 2, rowTop(edit, 5)), "00028:", edit.OfsetColor(),
                          edit.Color()));
        QCOMPARE(rowTop(edit, 5), 4);
    }

    void paintNeedsAParent()
    {
        THexEdit orphan;
        orphan.setEditMode(THexEdit::EdInsertMode); // clears FFullRepaint, and no paint sets it again
        QVERIFY(!orphan.FullRepaint());
        // Without a parent CharWidth stays 0 and the flag stays cleared; on the host both are set.
        QCOMPARE(orphan.CharWidth(), 0);

        EditorOnHost fixture;
        fixture.edit->setEditMode(THexEdit::EdInsertMode);
        QVERIFY(fixture.edit->FullRepaint());
        QVERIFY(fixture.edit->CharWidth() > 0);
    }

    // Widening to 600 hides the horizontal bar once posted events are delivered, and keeps the
    // vertical bar full height at the right edge.
    void resize()
    {
        EditorOnHost fixture(QSize(300, 150));
        THexEdit &edit = *fixture.edit;
        edit.setText(counting(16));
        QVERIFY(!fixture.hBar()->isHidden());
        fixture.host.show();
        edit.resize(600, 150);
        QCoreApplication::sendPostedEvents();
        QVERIFY(fixture.hBar()->isHidden());
        QCOMPARE(fixture.vBar()->geometry(), QRect(600 - fixture.vBar()->width(), 0, fixture.vBar()->width(), 150));

        // In the form designer a resize only moves the bars along.
        ostrik::setInFormDesigner(&edit);
        edit.resize(300, 150);
        // Narrowing to 300 would otherwise bring the bar back; here it only takes the new width
        // and stays hidden.
        QVERIFY(fixture.hBar()->isHidden());
        QCOMPARE(fixture.hBar()->width(), 300);
        // Its first paint brings them up to date.
        shot(edit);
        QVERIFY(!fixture.hBar()->isHidden());
    }
};

QTEST_MAIN(TestHexEdit)
#include "tst_hexedit.moc"
