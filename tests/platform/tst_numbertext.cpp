/*
 * Tests the numtext helpers row by row. ReadInteger and ReadReal report whether the whole text was
 * accepted and store the number through a reference. RoundHalfEven rounds ties to the even
 * neighbour. FormatFixed writes a value with a given count of decimals, or in exponent form when
 * the count is negative. The rows pin down accepted prefixes and signs, the narrowing of integers
 * to 32 bits, that only a decimal point is accepted, and that the C library's locale makes no
 * difference.
 */
#include "platform/NumberText.h"

#include <QtTest>
#include <clocale>
#include <cmath>
#include <string>

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void integers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "12" << true << 12;
        // Leading blanks and tabs are skipped, but a trailing blank makes the whole text fail.
        QTest::newRow("leading blanks") << "   12" << true << 12;
        QTest::newRow("leading tab") << "\t12" << true << 12;
        QTest::newRow("plus sign") << "+12" << true << 12;
        QTest::newRow("minus sign") << "-12" << true << -12;
        // Hex takes $, x, X, 0x or 0X; % marks binary and & octal. A sign may come before the
        // prefix but never after it.
        QTest::newRow("dollar hex") << "$0C" << true << 12;
        QTest::newRow("x hex") << "x1f" << true << 31;
        QTest::newRow("X hex") << "X1F" << true << 31;
        QTest::newRow("0x hex") << "0x1F" << true << 31;
        QTest::newRow("0X hex") << "0X1f" << true << 31;
        QTest::newRow("negative hex") << "-$10" << true << -16;
        QTest::newRow("binary") << "%101" << true << 5;
        QTest::newRow("octal") << "&17" << true << 15;
        // Values of up to 64 bits are accepted and only their low 32 bits are kept, as a signed
        // number. 4294967295 is 0xFFFFFFFF, which gives -1, and 9223372036854775807 is
        // 0x7FFFFFFFFFFFFFFF, whose low 32 bits are also all ones.
        QTest::newRow("low 32 bits of a decimal") << "4294967295" << true << -1;
        QTest::newRow("low 32 bits of a hex") << "$FFFFFFFF" << true << -1;
        QTest::newRow("most negative") << "-2147483648" << true << int(INT32_MIN);
        QTest::newRow("largest signed 64-bit") << "9223372036854775807" << true << -1;
        QTest::newRow("largest unsigned 64-bit hex") << "$FFFFFFFFFFFFFFFF" << true << -1;
        // Decimal text beyond the signed 64-bit maximum fails, while hex accepts the full unsigned
        // 64 bits. The negation -9223372036854775808 is 0x8000000000000000, whose low 32 bits give
        // 0.
        QTest::newRow("decimal beyond 64 bits") << "9223372036854775808" << false << 0;
        QTest::newRow("most negative 64-bit") << "-9223372036854775808" << true << 0;
        QTest::newRow("hex beyond 64 bits") << "$10000000000000000" << false << 0;
        QTest::newRow("trailing blank") << "12 " << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("blanks only") << "  " << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        QTest::newRow("prefix only") << "$" << false << 0;
        QTest::newRow("comma") << "1,5" << false << 0;
        QTest::newRow("digit of another base") << "%102" << false << 0;
        QTest::newRow("hex digit in decimal") << "1A" << false << 0;
        QTest::newRow("prefix after dollar") << "$0x0A" << false << 0;
        QTest::newRow("sign after dollar") << "$-1" << false << 0;
        // Only ASCII digits count; digits of other scripts fail.
        QTest::newRow("non-ASCII digit") << QStringLiteral("١٢") << false << 0;
    }

    void integers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        // read is compared only when the call reports success; its value after a failed call is
        // not checked.
        int32_t read = 0;
        QCOMPARE(numtext::ReadInteger(text, read), ok);
        if (ok)
            QCOMPARE(read, int32_t(value));
    }

    void reals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << "25" << true << 25.0;
        QTest::newRow("fraction") << "2.5" << true << 2.5;
        // Unlike ReadInteger, ReadReal refuses leading blanks.
        QTest::newRow("leading blanks") << "  2.5" << false << 0.0;
        QTest::newRow("signs") << "-0.25" << true << -0.25;
        QTest::newRow("plus") << "+1.5" << true << 1.5;
        QTest::newRow("no integer digits") << ".5" << true << 0.5;
        QTest::newRow("no fraction digits") << "5." << true << 5.0;
        QTest::newRow("exponent") << "1.5e2" << true << 150.0;
        QTest::newRow("negative exponent") << "15E-1" << true << 1.5;
        // Infinity is accepted in any letter case and with a sign.
        QTest::newRow("infinity") << "Inf" << true << qInf();
        QTest::newRow("minus infinity") << "-inf" << true << -qInf();
        QTest::newRow("comma") << "1,5" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("point only") << "." << false << 0.0;
        QTest::newRow("exponent without digits") << "1e" << false << 0.0;
        QTest::newRow("trailing blank") << "1.5 " << false << 0.0;
        QTest::newRow("hexadecimal") << "$10" << false << 0.0;
        // Overflow gives infinity and underflow gives zero, and both are still reported as
        // success.
        QTest::newRow("beyond the range") << "1e99999" << true << qInf();
        QTest::newRow("below the range") << "-1e-99999" << true << 0.0;
    }

    void reals()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        long double read = 0;
        QCOMPARE(numtext::ReadReal(text, read), ok);
        if (ok)
            QCOMPARE(double(read), value);
    }

    void notANumber()
    {
        long double read = 0;
        QVERIFY(numtext::ReadReal(QStringLiteral("NaN"), read));
        QVERIFY(std::isnan(read));
    }

    void numbersReadTheSameInACommaLocale()
    {
        // The C library's locale with a decimal comma changes nothing in how numbers are read or written.
        const std::string previous = std::setlocale(LC_ALL, nullptr);
        // Tries locale names until one with a decimal comma is set; setlocale returns null for a
        // name the system lacks.
        const char *comma = nullptr;
        for (const char *name : {"de_DE.UTF-8", "de_DE", "cs_CZ.UTF-8", "German_Germany.1252", "Czech_Czechia.1250"}) {
            if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',') {
                comma = name;
                break;
            }
        }
        if (!comma)
            QSKIP("no locale with a decimal comma on this system");
        // All calls run while the comma locale is active. The checks come only after the previous
        // locale is restored, so a failing check cannot leave the process in that locale.
        long double read = 0;
        const bool point = numtext::ReadReal(QStringLiteral("2.5"), read);
        const long double value = read;
        const bool commaRead = numtext::ReadReal(QStringLiteral("2,5"), read);
        const QString text = numtext::FormatFixed(2.5, 2);
        std::setlocale(LC_ALL, previous.c_str());
        QVERIFY(point);
        QCOMPARE(double(value), 2.5);
        QVERIFY(!commaRead);
        QCOMPARE(text, QStringLiteral("2.50"));
    }

    void roundingHalfToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        // Ties go to the even neighbour: 2.5 and 0.5 round down to 2 and 0, while 3.5 and 1.5
        // round up to 4 and 2. Values that are not ties, such as 2.4, round to the nearest.
        QTest::newRow("2.5") << 2.5 << 2.0;
        QTest::newRow("3.5") << 3.5 << 4.0;
        QTest::newRow("-2.5") << -2.5 << -2.0;
        QTest::newRow("2.4") << 2.4 << 2.0;
        QTest::newRow("0.5") << 0.5 << 0.0;
        QTest::newRow("1.5") << 1.5 << 2.0;
    }

    void roundingHalfToEven()
    {
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(double(numtext::RoundHalfEven(value)), rounded);
    }

    void fixedText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("one decimal") << 2.5 << 1 << "2.5";
        QTest::newRow("two decimals") << 0.5 << 2 << "0.50";
        QTest::newRow("no decimals") << 12.0 << 0 << "12";
        // -1.25 with one decimal gives -1.2: the exact tie goes to the even digit 2, not away from
        // zero.
        QTest::newRow("negative") << -1.25 << 1 << "-1.2";
        QTest::newRow("large") << 6553.5 << 1 << "6553.5";
        // A negative decimal count selects the exponent form: 15 digits after the point, then E, a
        // sign and four exponent digits.
        QTest::newRow("exponent form") << 1.5 << -1 << "1.500000000000000E+0000";
        // Infinity and NaN get fixed words, whatever the decimal count.
        QTest::newRow("infinity") << qInf() << 2 << "+Inf";
        QTest::newRow("not a number") << qQNaN() << 2 << "Nan";
    }

    void fixedText()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(numtext::FormatFixed(value, decimals), text);
    }

    void exponentFormBeyondTheRangeOfADouble()
    {
        // 72e1100 is written normalised, as 7.2 with exponent 1101. Reading that text back and
        // dividing by the source gives 1.0 once narrowed to double.
        QCOMPARE(numtext::FormatFixed(72e1100L, -1), QStringLiteral("7.200000000000000E+1101"));
        QCOMPARE(numtext::FormatFixed(-1e-4000L, -1), QStringLiteral("-1.000000000000000E-4000"));
        long double back = 0;
        QVERIFY(numtext::ReadReal(numtext::FormatFixed(72e1100L, -1), back));
        QCOMPARE(double(back / 72e1100L), 1.0);
    }
};

QTEST_MAIN(TestNumberText)
#include "tst_numbertext.moc"
