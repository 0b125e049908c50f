/*
 * Tests the integer and real range edits: each reads its text into a value and shows one of three
 * colours, NormalColor when the value lies within MinRange..MaxRange, RangeColor when it lies
 * outside, ErrColor when the text is no number, and the background follows that colour.
 * Data-driven slots pair a text or a write with the expected value and a colour kind, which
 * expectedColour turns into the edit's own colour property. The designer slots mark an edit with
 * ostrik::setInFormDesigner and use ensurePolished as the point where loading a form ends, because
 * the edits treat writes differently before and after it. Every slot builds its own edits; the
 * numeric locale is the only process-wide state touched, and it is put back before any comparison.
 */
#include "controls/DesignMode.h"
#include "controls/Edits.h"
#include "controls/LclColor.h"

#include <QtTest>
#include <climits>
#include <cmath>
#include <limits>

namespace {

// Held as an int in the data columns; any other int falls to the Normal branch of expectedColour.
enum ColourKind { Normal, OutOfRange, Error };

// Reads the colour from the edit rather than from fixed values, so a row still holds after a slot
// changes an edit's colours.
template <typename Edit> QColor expectedColour(const Edit &edit, int kind)
{
    switch (kind) {
    case OutOfRange:
        return edit.RangeColor();
    case Error:
        return edit.ErrColor();
    default:
        return edit.NormalColor();
    }
}

} // namespace

// The slots need a QApplication, which QTEST_MAIN creates, because the edits are widgets with
// palettes.
class TestEdits : public QObject
{
    Q_OBJECT

private slots:
    // A row's value is what Value returns as an int. Texts too wide for 32 bits but within 64 bits
    // still read as numbers, keeping their low 32 bits: "4294967295" and "9223372036854775807"
    // both end in 32 one bits and give -1 with the Normal colour.
    void integerReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isHex");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("colour");
        QTest::newRow("plain") << "123" << false << 123 << int(Normal);
        QTest::newRow("blanks before, between, after") << "  12 3  " << false << 123 << int(Normal);
        QTest::newRow("empty") << "" << false << 0 << int(Error);
        QTest::newRow("only blanks") << "   " << false << 0 << int(Error);
        QTest::newRow("dollar") << "$1F" << false << 31 << int(Normal);
        QTest::newRow("x") << "x1f" << false << 31 << int(Normal);
        QTest::newRow("0X") << "0X1f" << false << 31 << int(Normal);
        QTest::newRow("binary") << "%101" << false << 5 << int(Normal);
        QTest::newRow("octal") << "&17" << false << 15 << int(Normal);
        QTest::newRow("sign before the prefix") << "-$10" << false << -16 << int(Normal);
        QTest::newRow("plus") << "+5" << false << 5 << int(Normal);
        QTest::newRow("leading tab") << "\t7" << false << 7 << int(Normal);
        // A tab is skipped only before the number, while spaces are dropped anywhere, as the row
        // of blanks between digits shows.
        QTest::newRow("trailing tab") << "7\t" << false << 0 << int(Error);
        QTest::newRow("fraction") << "1.5" << false << 0 << int(Error);
        QTest::newRow("trailing letter") << "12a" << false << 0 << int(Error);
        QTest::newRow("prefix alone") << "$" << false << 0 << int(Error);
        QTest::newRow("sign alone") << "-" << false << 0 << int(Error);
        QTest::newRow("bad binary digit") << "%102" << false << 0 << int(Error);
        QTest::newRow("bad octal digit") << "&8" << false << 0 << int(Error);
        QTest::newRow("32-bit wrap decimal") << "4294967295" << false << -1 << int(Normal);
        QTest::newRow("32-bit wrap hex") << "$FFFFFFFF" << false << -1 << int(Normal);
        QTest::newRow("largest 64-bit") << "9223372036854775807" << false << -1 << int(Normal);
        QTest::newRow("beyond signed 64-bit") << "9223372036854775808" << false << 0 << int(Error);
        // The low 32 bits of -2^63 are all zero, so Value is 0, which lies in range.
        QTest::newRow("smallest 64-bit") << "-9223372036854775808" << false << 0 << int(Normal);
        QTest::newRow("unsigned 64-bit hex") << "$FFFFFFFFFFFFFFFF" << false << -1 << int(Normal);
        QTest::newRow("beyond 64-bit hex") << "$10000000000000000" << false << 0 << int(Error);
        // The text is a valid number and Value is INT_MIN, but the default MinRange is one above
        // it, so the edit shows RangeColor and IsOK is false.
        QTest::newRow("below the default range") << "-2147483648" << false << int(-2147483647 - 1) << int(OutOfRange);
        QTest::newRow("lowest in range") << "-2147483647" << false << -2147483647 << int(Normal);
        // With IsHex the text holds only hexadecimal digits and blanks: a prefix or a sign makes
        // it an error.
        QTest::newRow("hex digits") << "ff" << true << 255 << int(Normal);
        QTest::newRow("hex with blanks") << " f f " << true << 255 << int(Normal);
        QTest::newRow("hex 0x") << "0xff" << true << 0 << int(Error);
        QTest::newRow("hex dollar") << "$ff" << true << 0 << int(Error);
        QTest::newRow("hex sign") << "-1" << true << 0 << int(Error);
        QTest::newRow("hex all ones") << "FFFFFFFF" << true << -1 << int(Normal);
    }

    // IsHex is set before the text so the text is read once, in the row's mode. IsOK is true only
    // for rows of the Normal kind.
    void integerReading()
    {
        QFETCH(QString, text);
        QFETCH(bool, isHex);
        QFETCH(int, value);
        QFETCH(int, colour);
        TRangeEdit edit;
        edit.SetIsHex(isHex);
        edit.setText(text);
        QCOMPARE(edit.Value(), value);
        QCOMPARE(edit.IsOK(), colour == Normal);
        QCOMPARE(edit.Color(), expectedColour(edit, colour));
    }

    // 254 zeros and "7" fill the first 255 characters, so the trailing "x", the 256th character,
    // is not read and the text counts as 7.
    void onlyTheFirst255CharactersCount()
    {
        TRangeEdit edit;
        edit.setText(QString(254, QLatin1Char('0')) + QStringLiteral("7x"));
        QCOMPARE(edit.Value(), 7);
        QVERIFY(edit.IsOK());
    }

    void integerDefaults()
    {
        TRangeEdit edit;
        QCOMPARE(edit.MinRange(), -2147483647);
        QCOMPARE(edit.MaxRange(), 2147483647);
        // The colours are given in the form lcl::toQColor converts from.
        QCOMPARE(edit.RangeColor(), lcl::toQColor(0x88FFFF));
        // An invalid NormalColor means the edit sets no colour of its own for a valid value.
        QVERIFY(!edit.NormalColor().isValid());
        QCOMPARE(edit.ErrColor(), lcl::toQColor(0xB9B9FF));
        QVERIFY(!edit.IsHex());
        QCOMPARE(edit.HexDigits(), 2);
        // Until the first change the edit keeps the colour it was created with.
        QVERIFY(!edit.Color().isValid());
        QCOMPARE(edit.palette().color(QPalette::Base), QApplication::palette(&edit).color(QPalette::Base));
        // Declared properties of the class itself only; the order is the order in which a form
        // writes them, which storedHexEditComesUpWithDecimalDigits depends on.
        const QMetaObject *meta = &TRangeEdit::staticMetaObject;
        QStringList names;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        QCOMPARE(names, QStringList({"MinRange", "MaxRange", "RangeColor", "NormalColor", "ErrColor", "Value", "IsHex",
                                     "HexDigits", "IsOK"}));
    }

    // With no NormalColor set, a valid value gives the background back to the application palette.
    void backgroundFollowsTheColour()
    {
        TRangeEdit edit;
        edit.setText(QStringLiteral("x"));
        QCOMPARE(edit.palette().color(QPalette::Base), lcl::toQColor(0xB9B9FF));
        edit.setText(QStringLiteral("1"));
        QCOMPARE(edit.palette().color(QPalette::Base), QApplication::palette(&edit).color(QPalette::Base));
    }

    // Range and colour writes recolour the edit at once, without a change of the text; the value
    // stays as read even when it falls out of range.
    void rangeAndColourWritesRecolour()
    {
        TRangeEdit edit;
        edit.setText(QStringLiteral("50"));
        QCOMPARE(edit.Color(), edit.NormalColor());
        edit.SetMaxRange(10);
        QCOMPARE(edit.Color(), edit.RangeColor());
        QVERIFY(!edit.IsOK());
        QCOMPARE(edit.Value(), 50);
        edit.SetRangeColor(Qt::cyan);
        QCOMPARE(edit.Color(), QColor(Qt::cyan));
        edit.SetMinRange(60); // MinRange > MaxRange: every number is out of range
        edit.SetMaxRange(40);
        QCOMPARE(edit.Color(), QColor(Qt::cyan));
        edit.SetMinRange(0);
        edit.SetMaxRange(100);
        edit.SetNormalColor(Qt::white);
        QCOMPARE(edit.Color(), QColor(Qt::white));
        // The text becomes an error first, so the new ErrColor shows at once.
        edit.setText(QStringLiteral("?"));
        edit.SetErrColor(Qt::red);
        QCOMPARE(edit.Color(), QColor(Qt::red));
    }

    // Switching IsHex reads the same digits again rather than rewriting the text: "10" becomes
    // 0x10, which is 16.
    void isHexReadsTheSameDigitsAgain()
    {
        TRangeEdit edit;
        edit.setText(QStringLiteral("10"));
        QCOMPARE(edit.Value(), 10);
        edit.SetIsHex(true);
        QCOMPARE(edit.text(), QStringLiteral("10"));
        QCOMPARE(edit.Value(), 16);
    }

    void integerWrites_data()
    {
        QTest::addColumn<bool>("isHex");
        QTest::addColumn<int>("hexDigits");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal") << false << 2 << 1234 << "1234";
        QTest::newRow("negative decimal") << false << 2 << -5 << "-5";
        QTest::newRow("hex two digits") << true << 2 << 10 << "0A";
        QTest::newRow("hex no padding") << true << 0 << 10 << "A";
        // HexDigits is clamped to 0..254, the longest text that still reads back.
        QTest::newRow("hex padding below 0") << true << -5 << 10 << "A";
        // 255 is "FF", padded with zeros to 254 digits: 252 zeros and the two digits.
        QTest::newRow("hex padding at most 254")
            << true << std::numeric_limits<int>::max() << 255 << QString(252, QLatin1Char('0')) + "FF";
        // HexDigits is a minimum width; longer numbers are written in full.
        QTest::newRow("hex wider than the padding") << true << 2 << 0x1234 << "1234";
        QTest::newRow("hex padded to ten") << true << 10 << 255 << "00000000FF";
        // A negative value is written as its 32-bit pattern, here eight digits F, which is wider
        // than the padding.
        QTest::newRow("hex negative") << true << 2 << -1 << "FFFFFFFF";
    }

    // Each write must read back as the same value, so the text written is also the text read.
    void integerWrites()
    {
        QFETCH(bool, isHex);
        QFETCH(int, hexDigits);
        QFETCH(int, value);
        QFETCH(QString, text);
        TRangeEdit edit;
        edit.SetIsHex(isHex);
        edit.SetHexDigits(hexDigits);
        edit.SetValue(value);
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.Value(), value);
    }

    // The integer edit recolours before it emits OnChange, so its slot sees ErrColor; the real
    // edit emits first, so its slot sees the colour from before the change.
    void onChangeOrder()
    {
        TRangeEdit integer;
        QColor seenByInteger;
        connect(&integer, &TRangeEdit::OnChange, this, [&] { seenByInteger = integer.Color(); });
        integer.setText(QStringLiteral("abc"));
        QCOMPARE(seenByInteger, integer.ErrColor());

        TFloatRangeEdit real;
        // Starts black so that an invalid colour seen afterwards can only have come from the slot.
        QColor seenByReal = Qt::black;
        connect(&real, &TFloatRangeEdit::OnChange, this, [&] { seenByReal = real.Color(); });
        real.setText(QStringLiteral("abc"));
        QVERIFY(!seenByReal.isValid()); // the colour before the change
        QCOMPARE(real.Color(), real.ErrColor());
        real.setText(QStringLiteral("1"));
        // On the second change the slot sees the ErrColor left by the first.
        QCOMPARE(seenByReal, real.ErrColor());
        QCOMPARE(real.Color(), real.NormalColor());
    }

    // Once Designer has loaded the form (the edit is polished), a value typed into the property editor
    // shows at once, although the text has not changed yet.
    void designerWritesActOnceTheFormIsLoaded()
    {
        TRangeEdit integer;
        ostrik::setInFormDesigner(&integer);
        integer.ensurePolished();
        integer.SetValue(5);
        QCOMPARE(integer.text(), QStringLiteral("5"));
        QCOMPARE(integer.Color(), integer.NormalColor());

        TFloatRangeEdit real;
        ostrik::setInFormDesigner(&real);
        real.ensurePolished();
        real.SetValue(2.5);
        QCOMPARE(real.text(), QStringLiteral("2.5"));
        // At one decimal, IntValue 7 is 7 / 10, written as "0.7"; the next line pads the same
        // value to three decimals.
        real.SetIntValue(7);
        QCOMPARE(real.text(), QStringLiteral("0.7"));
        real.SetDecimals(3);
        QCOMPARE(real.text(), QStringLiteral("0.700"));
    }

    // A form that stores a Value but no text: while Designer loads it the value is kept (and read back),
    // then written with the IsHex, HexDigits and Decimals that the form sets after it.
    void designerLoadKeepsAStoredValueWithoutText()
    {
        TRangeEdit integer;
        ostrik::setInFormDesigner(&integer);
        // While loading, the value is kept although nothing is written to the text yet.
        integer.SetValue(26);
        integer.SetIsHex(true);
        integer.SetHexDigits(4);
        QVERIFY(integer.text().isEmpty());
        QCOMPARE(integer.Value(), 26);
        QVERIFY(integer.IsOK());
        integer.ensurePolished();
        // 26 is 0x1A, padded to the four digits of HexDigits.
        QCOMPARE(integer.text(), QStringLiteral("001A"));
        QCOMPARE(integer.Value(), 26);

        TFloatRangeEdit real;
        ostrik::setInFormDesigner(&real);
        real.SetDecimals(2);
        real.SetValue(9.0);
        // IntValue 150 at two decimals is 1.5, replacing the 9.0 written before it.
        real.SetIntValue(150);
        QCOMPARE(real.Value(), 1.5);
        QCOMPARE(real.IntValue(), 150);
        real.ensurePolished();
        QCOMPARE(real.text(), QStringLiteral("1.50"));
        QCOMPARE(real.IntValue(), 150);
    }

    // A form opened in the designer sets the stored text before the edit is polished: that is no
    // change of the user's, so the stored Value, IsHex and Decimals leave the text as stored.
    void designerLoadKeepsTheStoredText()
    {
        TRangeEdit integer;
        ostrik::setInFormDesigner(&integer);
        integer.setText(QStringLiteral("0A"));
        integer.SetValue(10);
        integer.SetIsHex(true);
        QCOMPARE(integer.text(), QStringLiteral("0A"));
        QCOMPARE(integer.Value(), 10);
        QCOMPARE(integer.Color(), integer.NormalColor());
        integer.ensurePolished();
        // After polishing, writes act again: 12 is written in hexadecimal with the default padding
        // of two digits.
        integer.setText(QStringLiteral("0B"));
        integer.SetValue(12);
        QCOMPARE(integer.text(), QStringLiteral("0C"));

        TFloatRangeEdit real;
        ostrik::setInFormDesigner(&real);
        real.setText(QStringLiteral("1.5"));
        real.SetDecimals(3);
        real.SetValue(1.5);
        QCOMPARE(real.text(), QStringLiteral("1.5"));
        QCOMPARE(real.Color(), real.NormalColor());
    }

    void outsideTheDesignerEveryWriteFormats()
    {
        TRangeEdit integer;
        integer.setText(QStringLiteral("0A"));
        // Outside the designer SetValue rewrites "0A" as "10", because IsHex is still false at
        // this point.
        integer.SetValue(10);
        integer.SetIsHex(true);
        // As a stored hexadecimal edit comes up in a running program: decimal digits read as hex.
        QCOMPARE(integer.text(), QStringLiteral("10"));
        QCOMPARE(integer.Value(), 16);
    }

    void realReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("ok");
        const double inf = HUGE_VAL;
        QTest::newRow("plain") << "1.5" << 1.5 << int(Normal) << true;
        QTest::newRow("comma") << "1,5" << 0.0 << int(Error) << false;
        QTest::newRow("empty") << "" << 0.0 << int(Error) << false;
        QTest::newRow("leading point") << ".5" << 0.5 << int(Normal) << true;
        QTest::newRow("trailing point") << "5." << 5.0 << int(Normal) << true;
        QTest::newRow("point alone") << "." << 0.0 << int(Error) << false;
        QTest::newRow("exponent") << "1e3" << 1000.0 << int(Normal) << true;
        QTest::newRow("signed exponent") << "-2.5E-1" << -0.25 << int(Normal) << true;
        QTest::newRow("exponent without digits") << "1e+" << 0.0 << int(Error) << false;
        QTest::newRow("plus") << "+3" << 3.0 << int(Normal) << true;
        // The blanks are dropped, giving 1000.5, which is just above the default MaxRange of 1000.
        QTest::newRow("blanks") << " 1 000.5 " << 1000.5 << int(OutOfRange) << false;
        QTest::newRow("hex") << "0x10" << 0.0 << int(Error) << false;
        QTest::newRow("letters") << "abc" << 0.0 << int(Error) << false;
        // Infinity is read in any letter case and lies outside any finite range.
        QTest::newRow("Inf") << "Inf" << inf << int(OutOfRange) << false;
        QTest::newRow("minus inf") << "-iNF" << -inf << int(OutOfRange) << false;
        // A number too large for a double reads as an infinity of its sign and is out of range.
        QTest::newRow("beyond double") << "1e400" << inf << int(OutOfRange) << false;
        QTest::newRow("beyond double, negative") << "-0.001e312" << -inf << int(OutOfRange) << false;
        // A number too small for a double reads as zero and is valid.
        QTest::newRow("below double") << "123.4e-400" << 0.0 << int(Normal) << true;
        QTest::newRow("below double, fraction") << "0.0001e-330" << 0.0 << int(Normal) << true;
        QTest::newRow("lowest in range") << "-1000" << -1000.0 << int(Normal) << true;
    }

    void realReading()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(int, colour);
        QFETCH(bool, ok);
        TFloatRangeEdit edit;
        edit.SetMinRange(-1000.0); // colours the edit even when the text does not change
        edit.setText(text);
        QCOMPARE(edit.Value(), value);
        QCOMPARE(edit.IsOK(), ok);
        QCOMPARE(edit.Color(), expectedColour(edit, colour));
    }

    // NaN fails both range comparisons, so it counts as in range; IntValue gives 0 for NaN and for
    // an infinity.
    void nanIsInRange()
    {
        TFloatRangeEdit edit;
        edit.setText(QStringLiteral("NaN"));
        QVERIFY(std::isnan(edit.Value()));
        QVERIFY(edit.IsOK());
        QCOMPARE(edit.Color(), edit.NormalColor());
        QCOMPARE(edit.IntValue(), 0);
        edit.setText(QStringLiteral("Inf"));
        QCOMPARE(edit.IntValue(), 0);
    }

    void realDefaults()
    {
        TFloatRangeEdit edit;
        QCOMPARE(edit.Decimals(), 1);
        QCOMPARE(edit.MinRange(), -1000.0);
        QCOMPARE(edit.MaxRange(), 1000.0);
        QCOMPARE(edit.RangeColor(), lcl::toQColor(0x88FFFF));
        QCOMPARE(edit.ErrColor(), lcl::toQColor(0xB9B9FF));
        QVERIFY(!edit.NormalColor().isValid());
        const QMetaObject *meta = &TFloatRangeEdit::staticMetaObject;
        QStringList names;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        // The declared order puts Decimals first, so a form sets it before Value and IntValue,
        // which depend on it.
        QCOMPARE(names, QStringList({"Decimals", "MinRange", "MaxRange", "RangeColor", "NormalColor", "ErrColor",
                                     "Value", "IntValue", "IsOK"}));
    }

    void realWrites()
    {
        TFloatRangeEdit edit;
        edit.SetDecimals(2);
        edit.SetValue(1.5);
        QCOMPARE(edit.text(), QStringLiteral("1.50"));
        // IntValue is Value scaled by 10 to the power Decimals: 1.5 at two decimals is 150.
        QCOMPARE(edit.IntValue(), 150);
        edit.SetIntValue(1234);
        QCOMPARE(edit.text(), QStringLiteral("12.34"));
        edit.SetIntValue(-5);
        QCOMPARE(edit.text(), QStringLiteral("-0.05"));
        // 2000 is above the default MaxRange, so the text is written and RangeColor shown.
        edit.SetValue(2000);
        QCOMPARE(edit.text(), QStringLiteral("2000.00"));
        QCOMPARE(edit.Color(), edit.RangeColor());
        edit.SetValue(HUGE_VAL);
        // Infinity and NaN have texts of their own, "+Inf" and "Nan", instead of digits.
        QCOMPARE(edit.text(), QStringLiteral("+Inf"));
        QCOMPARE(edit.Value(), HUGE_VAL);
        edit.SetValue(std::nan(""));
        QCOMPARE(edit.text(), QStringLiteral("Nan"));
    }

    // IntValue rounds halves to the even neighbour: 0.5 to 0, 2.5 to 2, and 0.125 at two decimals,
    // 12.5, to 12. A result beyond 32 bits keeps its low 32 bits: 2^31 gives INT_MIN.
    void intValueTiesToEven_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("intValue");
        QTest::newRow("0.5") << "0.5" << 0 << 0;
        QTest::newRow("1.5") << "1.5" << 0 << 2;
        QTest::newRow("2.5") << "2.5" << 0 << 2;
        QTest::newRow("-1.5") << "-1.5" << 0 << -2;
        QTest::newRow("0.125 at 2") << "0.125" << 2 << 12;
        QTest::newRow("12.34 at 2") << "12.34" << 2 << 1234;
        QTest::newRow("low 32 bits") << "2147483648" << 0 << int(-2147483647 - 1);
        QTest::newRow("not a number") << "x" << 2 << 0;
    }

    void intValueTiesToEven()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(int, intValue);
        TFloatRangeEdit edit;
        edit.setText(text);
        edit.SetDecimals(decimals); // reformats the text, the value stays
        QCOMPARE(edit.IntValue(), intValue);
    }

    void decimalsReformat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("colour");
        QTest::newRow("2.5 to 3") << "2.5" << 3 << "2.500" << int(Normal);
        // 2.25 is exact in binary and lies halfway, so it rounds to the even digit, 2.2.
        QTest::newRow("rounds") << "2.25" << 1 << "2.2" << int(Normal);
        // A text that is no number is left as it is, and so is the error colour.
        QTest::newRow("abc stays") << "abc" << 3 << "abc" << int(Error);
        QTest::newRow("blanks are dropped") << "1 2" << 1 << "12.0" << int(Normal);
        QTest::newRow("out of range") << "5000" << 0 << "5000" << int(OutOfRange);
        // Negative decimals switch to exponent form with fifteen digits after the point and a
        // four-digit exponent.
        QTest::newRow("exponent form") << "1.5" << -1 << "1.500000000000000E+0000" << int(Normal);
    }

    void decimalsReformat()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(QString, result);
        QFETCH(int, colour);
        TFloatRangeEdit edit;
        edit.setText(text);
        edit.SetDecimals(decimals);
        QCOMPARE(edit.text(), result);
        QCOMPARE(edit.Color(), expectedColour(edit, colour));
    }

    // A NaN bound would put every number in range: it is ignored; an infinity leaves its side open.
    void nanRangeBoundIsIgnored()
    {
        TFloatRangeEdit edit;
        edit.setText(QStringLiteral("5000"));
        QVERIFY(!edit.IsOK());
        // NaN writes leave both bounds as they were, so 5000 stays out of range.
        edit.SetMaxRange(qQNaN());
        edit.SetMinRange(qQNaN());
        QCOMPARE(edit.MaxRange(), 1000.0);
        QCOMPARE(edit.MinRange(), -1000.0);
        QVERIFY(!edit.IsOK());
        // An infinite MaxRange takes away the upper limit, so 5000 becomes valid.
        edit.SetMaxRange(qInf());
        QVERIFY(edit.IsOK());
    }

    void decimalsAreCappedAt216()
    {
        TFloatRangeEdit edit;
        edit.setText(QStringLiteral("1"));
        // 300 decimals are written as 216 zeros after the point.
        edit.SetDecimals(300);
        QCOMPARE(edit.text(), QStringLiteral("1.") + QString(216, QLatin1Char('0')));
        // The count itself is clamped too, at both ends.
        QCOMPARE(edit.Decimals(), 216);
        // A negative count, clamped to -216, selects the exponent form, as -1 does.
        edit.SetDecimals(std::numeric_limits<int>::min());
        QCOMPARE(edit.Decimals(), -216);
        QCOMPARE(edit.text(), QStringLiteral("1.000000000000000E+0000"));
    }

    // A form sets the text first, then the edit's own properties in their declared order.
    void storedHexEditComesUpWithDecimalDigits()
    {
        TRangeEdit edit;
        const QVariantMap stored{{"Value", 255}, {"IsHex", true}, {"HexDigits", 4}};
        edit.setProperty("text", QStringLiteral("255"));
        const QMetaObject *meta = edit.metaObject();
        // Value comes before IsHex in the declared order: 255 matches the text, so nothing is
        // rewritten, and IsHex then reads "255" again as hexadecimal, 0x255; HexDigits does not
        // rewrite the text either.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const char *name = meta->property(i).name();
            if (stored.contains(QLatin1String(name)))
                QVERIFY(edit.setProperty(name, stored.value(QLatin1String(name))));
        }
        QCOMPARE(edit.text(), QStringLiteral("255"));
        QCOMPARE(edit.Value(), 0x255);
    }

    void decimalPointWhateverTheLocale()
    {
        // The current numeric locale is saved so that it can be set again at the end.
        const QByteArray before = setlocale(LC_NUMERIC, nullptr);
        // Either locale is tried; the slot is skipped only if neither can be set.
        if (!setlocale(LC_NUMERIC, "de_DE.UTF-8") && !setlocale(LC_NUMERIC, "C.UTF-8"))
            QSKIP("no other numeric locale");
        TFloatRangeEdit edit;
        edit.setText(QStringLiteral("1.25"));
        const double value = edit.Value();
        edit.SetValue(0.5);
        const QString text = edit.text();
        // The locale is restored before any comparison, because a failing QCOMPARE leaves the slot
        // at once and would leave the locale changed.
        setlocale(LC_NUMERIC, before.constData());
        QCOMPARE(value, 1.25);
        QCOMPARE(text, QStringLiteral("0.5"));
    }
};

// Builds the test runner with the QApplication that the widgets need.
QTEST_MAIN(TestEdits)
#include "tst_edits.moc"
