/*
 * Tests the labelled range inputs, TRangeInput and TFloatRangeInput, which pair an embedded QLabel
 * caption with an embedded range edit. The tests cover their defaults, the order of their own
 * properties, the layout for each of the four label positions, and how the layout follows later
 * changes to size, caption, text, font and spacing. They also cover clamping of written values,
 * renaming and height rules on a form being designed, properties forwarded to the edit, and the
 * label's hint. Most tests create the control on a local parent widget, which deletes it, because
 * the layout is applied only once the control has a parent. Expected geometries are built from
 * Metrics, taken after the caption is set.
 */
#include "controls/DesignMode.h"
#include "controls/Edits.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QtTest>
#include <limits>

namespace {

using LP = LabelledRangeInput::TLabelPosition;

// Sizes the pair's parts take by themselves.
struct Metrics
{
    // Line height of the label's font; tw is the caption's advance in that font and eh is the
    // edit's size-hint height.
    int th;
    int tw;
    int eh;
    // The values are read once, here, so a Metrics must be built after the caption or font it
    // depends on is set. A later change to either is not reflected.
    Metrics(const LabelledRangeInput &input, const QLineEdit &edit)
        : th(input.EmbeddedLabel()->fontMetrics().height())
        , tw(input.EmbeddedLabel()->fontMetrics().horizontalAdvance(input.Caption()))
        , eh(edit.sizeHint().height())
    {}
};

// Starts at propertyOffset, so inherited QWidget properties are left out and only the class's own
// properties appear, in declaration order.
QStringList ownProperties(const QMetaObject *meta)
{
    QStringList names;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    return names;
}

} // namespace

class TestRangeInputs : public QObject
{
    Q_OBJECT

private slots:
    // The default size is 75x50, while EditWidth is 100; the layouts test shows the edit takes the
    // control's width in the stacked positions.
    void defaultsWithoutParent()
    {
        TRangeInput input;
        QCOMPARE(input.size(), QSize(75, 50));
        QVERIFY(input.Caption().isEmpty());
        QCOMPARE(input.LabelPosition(), LabelledRangeInput::lpAbove);
        QCOMPARE(input.LabelSpacing(), 2);
        QCOMPARE(input.EditWidth(), 100);
        QCOMPARE(input.EmbeddedEdit()->parentWidget(), &input);
        QCOMPARE(input.EmbeddedLabel()->parentWidget(), &input);
        // No layout before a parent: both parts at the origin.
        QCOMPARE(input.EmbeddedEdit()->pos(), QPoint(0, 0));
        QCOMPARE(input.EmbeddedLabel()->pos(), QPoint(0, 0));
        // The edit pointer survives a round trip through QVariant, so the property hands out the
        // same child the accessor returns.
        QCOMPARE(input.property("EmbeddedEdit").value<TRangeEdit *>(), input.EmbeddedEdit());
        QCOMPARE(input.property("LabelPosition").toInt(), int(LabelledRangeInput::lpAbove));
    }

    void propertyOrder()
    {
        // The lists are compared as wholes, so any reordering or new property fails. The float
        // variant adds Decimals and IntValue and has no IsHex or HexDigits.
        QCOMPARE(ownProperties(&TRangeInput::staticMetaObject),
                 QStringList({"Caption", "EmbeddedLabel", "EmbeddedEdit", "LabelPosition", "LabelSpacing", "EditWidth",
                              "MinRange", "MaxRange", "RangeColor", "NormalColor", "ErrColor", "Value", "IsHex",
                              "HexDigits", "IsOK", "Text", "ShowHint", "Hint"}));
        QCOMPARE(ownProperties(&TFloatRangeInput::staticMetaObject),
                 QStringList({"Caption", "EmbeddedLabel", "EmbeddedEdit", "LabelPosition", "LabelSpacing", "EditWidth",
                              "Decimals", "MinRange", "MaxRange", "RangeColor", "NormalColor", "ErrColor", "Value",
                              "IntValue", "IsOK", "Text", "ShowHint", "Hint"}));
        // The position is an enumeration a property editor can offer by name.
        const QMetaObject *meta = &TRangeInput::staticMetaObject;
        const QMetaProperty position = meta->property(meta->indexOfProperty("LabelPosition"));
        QVERIFY(position.isEnumType());
        QCOMPARE(QString::fromLatin1(position.enumerator().valueToKey(LabelledRangeInput::lpLeft)),
                 QStringLiteral("lpLeft"));
        TFloatRangeInput input;
        // The enum property converts the key string "lpRight" to its value, as a property editor
        // offering names would.
        QVERIFY(input.setProperty("LabelPosition", QStringLiteral("lpRight")));
        QCOMPARE(input.LabelPosition(), LabelledRangeInput::lpRight);
    }

    void layouts_data()
    {
        // Positions are stored as ints and cast back to LP when fetched.
        QTest::addColumn<int>("position");
        QTest::newRow("above") << int(LabelledRangeInput::lpAbove);
        QTest::newRow("below") << int(LabelledRangeInput::lpBelow);
        QTest::newRow("left") << int(LabelledRangeInput::lpLeft);
        QTest::newRow("right") << int(LabelledRangeInput::lpRight);
    }

    // From the layout a new parent gives (label above), to each position.
    void layouts()
    {
        QFETCH(int, position);
        QWidget parent;
        auto *input = new TRangeInput(&parent);
        input->SetCaption(QStringLiteral("Speed"));
        const Metrics m(*input, *input->EmbeddedEdit());
        const QLabel *label = input->EmbeddedLabel();
        const QLineEdit *edit = input->EmbeddedEdit();
        // With a new parent the label is at the origin and the edit sits below it after the
        // default spacing of 2, spanning the control's width of 75. For example, th 16 and eh 22
        // give a height of 16 + 2 + 22 = 40.
        QCOMPARE(label->geometry(), QRect(0, 0, m.tw, m.th));
        QCOMPARE(edit->geometry(), QRect(0, m.th + 2, 75, m.eh));
        QCOMPARE(input->size(), QSize(75, m.th + 2 + m.eh));

        input->SetLabelPosition(LP(position));
        switch (LP(position)) {
        case LabelledRangeInput::lpAbove:
            break;
        case LabelledRangeInput::lpBelow:
            QCOMPARE(edit->geometry(), QRect(0, 0, 75, m.eh));
            QCOMPARE(label->geometry(), QRect(0, m.eh + 2, 75, m.th));
            QCOMPARE(input->size(), QSize(75, m.eh + 2 + m.th));
            break;
        case LabelledRangeInput::lpLeft: {
            // The edit's right side is bound to the control's right; it leaves the top it had under the
            // caption for the top of the control, where the pair is whole.
            const int top = std::max(0, (m.th - m.eh) / 2);
            QCOMPARE(edit->geometry(), QRect(75 - 100, top, 100, m.eh));
            QCOMPARE(label->geometry(), QRect(0, top + (m.eh - m.th) / 2, m.tw, m.th));
            // Changing the position does not resize the control; it keeps the size of the stacked
            // layout.
            QCOMPARE(input->size(), QSize(75, m.th + 2 + m.eh));
            break;
        }
        case LabelledRangeInput::lpRight:
            QCOMPARE(edit->geometry(), QRect(0, std::max(0, (m.th - m.eh) / 2), 100, m.eh));
            // The label starts after the edit's width plus the spacing: 100 + 2 = 102.
            QCOMPARE(label->geometry(), QRect(102, edit->y() + (m.eh - m.th) / 2, m.tw, m.th));
            QCOMPARE(input->size(), QSize(75, m.th + 2 + m.eh));
            break;
        }
    }

    void bindingsFollowSizeAndCaption()
    {
        QWidget parent;
        auto *input = new TFloatRangeInput(&parent);
        input->SetCaption(QStringLiteral("Temperature"));
        parent.show(); // a hidden widget hears of its new size only when shown
        const Metrics m(*input, *input->EmbeddedEdit());
        // The edit stretches with the control's width while the label is above it.
        input->resize(300, input->height());
        QCOMPARE(input->EmbeddedEdit()->geometry(), QRect(0, m.th + 2, 300, m.eh));
        input->SetLabelPosition(LabelledRangeInput::lpBelow);
        input->resize(200, input->height());
        QCOMPARE(input->EmbeddedLabel()->geometry(), QRect(0, m.eh + 2, 200, m.th));
        input->SetLabelPosition(LabelledRangeInput::lpRight);
        input->SetLabelSpacing(10);
        // With lpRight, the label's x is EditWidth plus LabelSpacing: 100 + 10 = 110, then 60 + 10
        // = 70 after the width change.
        QCOMPARE(input->EmbeddedLabel()->x(), 110);
        input->SetEditWidth(60);
        QCOMPARE(input->EmbeddedEdit()->width(), 60);
        QCOMPARE(input->EmbeddedLabel()->x(), 70);
        // A longer caption: the label sizes itself, the pair stays bound, no new layout.
        const int height = input->height();
        input->SetCaption(QStringLiteral("Temperature of the water"));
        QCOMPARE(input->EmbeddedLabel()->width(),
                 input->EmbeddedLabel()->fontMetrics().horizontalAdvance(QStringLiteral("Temperature of the water")));
        QCOMPARE(input->EmbeddedLabel()->x(), 70);
        QCOMPARE(input->height(), height);
    }

    void labelTextAndFontKeepThePairBound()
    {
        QWidget parent;
        auto *input = new TRangeInput(&parent);
        input->SetLabelPosition(LabelledRangeInput::lpRight);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // A caption set on the label itself: the label sizes itself once the control hears of it.
        input->EmbeddedLabel()->setText(QStringLiteral("Direct"));
        const int tw = input->EmbeddedLabel()->fontMetrics().horizontalAdvance(QStringLiteral("Direct"));
        QTRY_COMPARE(input->EmbeddedLabel()->width(), tw);
        // A larger font: the edit takes its new height, the label stays centred on it.
        QFont font = input->font();
        font.setPixelSize(30);
        // The font set on the control reaches both children; QTRY_COMPARE waits until the edit and
        // label take their new heights.
        input->setFont(font);
        QTRY_COMPARE(input->EmbeddedEdit()->height(), input->EmbeddedEdit()->sizeHint().height());
        const QLabel *label = input->EmbeddedLabel();
        const QLineEdit *edit = input->EmbeddedEdit();
        QTRY_COMPARE(label->height(), label->fontMetrics().height());
        QCOMPARE(label->y(), (edit->height() - label->height()) / 2);
        QCOMPARE(label->x(), 102);
    }

    void equalValuesDoNothing()
    {
        QWidget parent;
        auto *input = new TRangeInput(&parent);
        parent.show();
        input->resize(120, 200);
        // LabelPosition, LabelSpacing and EditWidth are written with their default values, so no
        // relayout runs and the manual 120x200 size stays.
        input->SetLabelPosition(LabelledRangeInput::lpAbove);
        input->SetLabelSpacing(2);
        input->SetEditWidth(100);
        QCOMPARE(input->size(), QSize(120, 200));
        // A real change relays the control out, which brings the height back to what the pair
        // needs.
        input->SetLabelSpacing(3);
        QVERIFY(input->height() != 200);
    }

    // The spacing and the edit's width are pixel sizes, 0..16777215; a position outside the four is
    // ignored. Whatever is written, the size hints are sizes.
    void layoutValuesAreBounded_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("read");
        // A negative spacing reads back as 0 and INT_MAX as 16777215, the largest widget size in
        // Qt.
        QTest::newRow("LabelSpacing -5") << "LabelSpacing" << -5 << 0;
        QTest::newRow("LabelSpacing max") << "LabelSpacing" << std::numeric_limits<int>::max() << 16777215;
        QTest::newRow("EditWidth min") << "EditWidth" << std::numeric_limits<int>::min() << 0;
        QTest::newRow("EditWidth max") << "EditWidth" << std::numeric_limits<int>::max() << 16777215;
        // Positions 6 and -1 lie outside the four, so the write is ignored. The "read" column is
        // not used for this property; the test compares against the position written before.
        QTest::newRow("LabelPosition 6") << "LabelPosition" << 6 << int(LabelledRangeInput::lpAbove);
        QTest::newRow("LabelPosition -1") << "LabelPosition" << -1 << int(LabelledRangeInput::lpAbove);
    }

    void layoutValuesAreBounded()
    {
        QFETCH(QString, property);
        QFETCH(int, written);
        QWidget parent;
        auto *integer = new TRangeInput(&parent);
        auto *real = new TFloatRangeInput(&parent);
        parent.show();
        // Both classes are checked, each in a side-by-side and a stacked position, so clamping
        // must hold on both layout paths.
        for (QWidget *input : {static_cast<QWidget *>(integer), static_cast<QWidget *>(real)}) {
            for (const int position : {int(LabelledRangeInput::lpLeft), int(LabelledRangeInput::lpAbove)}) {
                input->setProperty("LabelPosition", position);
                // The property write itself succeeds; the out-of-range value is clamped or ignored
                // rather than rejected.
                QVERIFY(input->setProperty(property.toLatin1().constData(), written));
                const QVariant read = input->property(property.toLatin1().constData());
                if (property == QLatin1String("LabelPosition"))
                    QCOMPARE(read.toInt(), position);
                else
                    QTEST(read.toInt(), "read");
                // Even with a 16777215-wide edit plus spacing, the hints must stay valid sizes.
                QVERIFY(input->sizeHint().isValid());
                QVERIFY(input->minimumSizeHint().isValid());
            }
        }
    }

    void newParentLaysOut()
    {
        TRangeInput input;
        input.SetCaption(QStringLiteral("Count"));
        QCOMPARE(input.EmbeddedEdit()->pos(), QPoint(0, 0));
        QWidget parent;
        // Setting a parent triggers the first layout, placing the edit below the caption.
        input.setParent(&parent);
        const Metrics m(input, *input.EmbeddedEdit());
        QCOMPARE(input.EmbeddedEdit()->geometry(), QRect(0, m.th + 2, 75, m.eh));
        // The input is a stack object declared before the parent, so the parent is destroyed
        // first. Unparenting here keeps the parent from deleting the input, which would then be
        // destroyed a second time at scope exit.
        input.setParent(nullptr);
    }

    void designerRenaming()
    {
        QWidget parent;
        auto *input = new TRangeInput(&parent);
        // Marks the control as being on a form under design; from then on renames can change the
        // caption.
        ostrik::setInFormDesigner(input);
        QVERIFY(input->Caption().isEmpty());
        input->setObjectName(QStringLiteral("RangeInput1"));
        QCOMPARE(input->Caption(), QStringLiteral("RangeInput1"));
        // The caption differs from the object name only in letter case, and it still follows the
        // rename to "Speed".
        input->SetCaption(QStringLiteral("rangeinput1"));
        input->setObjectName(QStringLiteral("Speed"));
        QCOMPARE(input->Caption(), QStringLiteral("Speed"));
        input->SetCaption(QStringLiteral("Speed in km/h"));
        // A caption that does not match the old name is kept when the control is renamed.
        input->setObjectName(QStringLiteral("Velocity"));
        QCOMPARE(input->Caption(), QStringLiteral("Speed in km/h"));
        // An empty caption again takes the new name.
        input->SetCaption(QString());
        input->setObjectName(QStringLiteral("Rate"));
        QCOMPARE(input->Caption(), QStringLiteral("Rate"));
    }

    // Outside design mode a rename leaves the caption empty, and a manual height of 300 is kept.
    void renamingOutsideTheDesignerKeepsTheCaption()
    {
        QWidget parent;
        auto *input = new TRangeInput(&parent);
        input->setObjectName(QStringLiteral("First"));
        QVERIFY(input->Caption().isEmpty());
        parent.show();
        input->resize(75, 300);
        QCOMPARE(input->height(), 300);
    }

    // Reuses the four position rows.
    void designerHeightFitsThePair_data() { layouts_data(); }

    void designerHeightFitsThePair()
    {
        QFETCH(int, position);
        QWidget parent;
        auto *input = new TRangeInput(&parent);
        ostrik::setInFormDesigner(input);
        input->SetCaption(QStringLiteral("Level"));
        input->SetLabelPosition(LP(position));
        const Metrics m(*input, *input->EmbeddedEdit());
        parent.show();
        input->resize(150, 400);
        // On a design form the height is fitted to the pair: the stacked sum for above or below,
        // or the taller part when side by side. The width of 150 is kept.
        const int expected = LP(position) == LabelledRangeInput::lpAbove   ? m.th + 2 + m.eh
                             : LP(position) == LabelledRangeInput::lpBelow ? m.eh + 2 + m.th
                                                                           : std::max(m.th, m.eh);
        QCOMPARE(input->size(), QSize(150, expected));
    }

    // A caption beside the edit on a form being designed: the control, dropped at its created size,
    // widens to show the caption and the whole edit side by side, both inside its height.
    void designerShowsCaptionAndFieldWhole_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("lpLeft") << int(LabelledRangeInput::lpLeft);
        QTest::newRow("lpRight") << int(LabelledRangeInput::lpRight);
    }

    void designerShowsCaptionAndFieldWhole()
    {
        QFETCH(int, position);
        QWidget form;
        auto *input = new TRangeInput(&form);
        ostrik::setInFormDesigner(input);
        input->SetCaption(QStringLiteral("Rychlost vozidla"));
        input->SetLabelPosition(LP(position));
        form.resize(400, 200);
        form.show();
        // The 75x50 created size is too narrow for a caption and a 100-wide edit side by side. The
        // control widens to tw + 2 + 100 and takes the taller part's height.
        input->setGeometry(10, 10, 75, 50);
        const Metrics m(*input, *input->EmbeddedEdit());
        const QRect label = input->EmbeddedLabel()->geometry();
        const QRect edit = input->EmbeddedEdit()->geometry();
        QCOMPARE(input->size(), QSize(m.tw + 2 + 100, std::max(m.th, m.eh)));
        QCOMPARE(edit.size(), QSize(100, m.eh));
        QVERIFY(input->rect().contains(label));
        QVERIFY(input->rect().contains(edit));
        QVERIFY(!label.intersects(edit));
        QCOMPARE(label.width(), m.tw);
    }

    void forwardedProperties()
    {
        TRangeInput input;
        input.SetMinRange(-5);
        input.SetMaxRange(5);
        QCOMPARE(input.EmbeddedEdit()->MinRange(), -5);
        QCOMPARE(input.EmbeddedEdit()->MaxRange(), 5);
        input.SetText(QStringLiteral("9"));
        QCOMPARE(input.EmbeddedEdit()->text(), QStringLiteral("9"));
        // "9" lies outside -5..5, so the value is not OK and the edit is painted in RangeColor.
        QVERIFY(!input.IsOK());
        QCOMPARE(input.EmbeddedEdit()->Color(), input.RangeColor());
        input.SetIsHex(true);
        input.SetValue(10);
        // Hex value 10 is shown as "0A".
        QCOMPARE(input.Text(), QStringLiteral("0A"));
        // HexDigits is the edit's plain field: no reformatting.
        input.SetHexDigits(4);
        QCOMPARE(input.EmbeddedEdit()->HexDigits(), 4);
        QCOMPARE(input.Text(), QStringLiteral("0A"));
        QCOMPARE(input.Value(), 10);
        input.SetErrColor(Qt::red);
        // "zz" is not a number, so the edit takes ErrColor rather than RangeColor.
        input.SetText(QStringLiteral("zz"));
        QCOMPARE(input.EmbeddedEdit()->Color(), QColor(Qt::red));

        TFloatRangeInput real;
        QCOMPARE(real.Decimals(), 1);
        real.SetDecimals(2);
        real.SetValue(1.5);
        QCOMPARE(real.Text(), QStringLiteral("1.50"));
        // IntValue is Value scaled by 10 to the power of Decimals: 1.5 with 2 decimals gives 150,
        // and 25 gives 0.25.
        QCOMPARE(real.IntValue(), 150);
        real.SetIntValue(25);
        QCOMPARE(real.Value(), 0.25);
        QCOMPARE(real.EmbeddedEdit()->Decimals(), 2);
    }

    void hintIsTheLabels()
    {
        TRangeInput input;
        input.SetHint(QStringLiteral("Between 1 and 10"));
        QCOMPARE(input.Hint(), QStringLiteral("Between 1 and 10"));
        // The hint is stored as the label's tooltip, not the control's; ShowHint is on by default.
        QCOMPARE(input.EmbeddedLabel()->toolTip(), QStringLiteral("Between 1 and 10"));
        QVERIFY(input.toolTip().isEmpty());
        QVERIFY(input.ShowHint());
    }

    void showHintOffSuppressesTheLabelsHint()
    {
        QWidget parent;
        auto *input = new TRangeInput(&parent);
        input->SetCaption(QStringLiteral("Hinted"));
        input->SetHint(QStringLiteral("The hint"));
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QLabel *label = input->EmbeddedLabel();
        input->SetShowHint(false);
        // A ToolTip help event sent straight to the label shows whether its tooltip appears
        // without waiting for a real hover.
        QHelpEvent off(QEvent::ToolTip, QPoint(1, 1), label->mapToGlobal(QPoint(1, 1)));
        QCoreApplication::sendEvent(label, &off);
        QVERIFY(QToolTip::text().isEmpty());
        input->SetShowHint(true);
        QHelpEvent on(QEvent::ToolTip, QPoint(1, 1), label->mapToGlobal(QPoint(1, 1)));
        QCoreApplication::sendEvent(label, &on);
        QCOMPARE(QToolTip::text(), QStringLiteral("The hint"));
        // Hides the tooltip so it does not carry into later tests.
        QToolTip::hideText();
    }
};

// Builds the application object and runs every private slot in declaration order, calling each
// _data slot before its test.
QTEST_MAIN(TestRangeInputs)
#include "tst_rangeinputs.moc"
