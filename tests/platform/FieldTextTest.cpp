/*
 * Checks the text FieldText gives each kind of driver value. It runs under fixed regional
 * settings, installed before each test and restored after it. numbers turns the text in each row
 * into the native type, then calls the fromX function the kind column picks. isoDateTime feeds the
 * same string to fromIsoDateTime, which yields nullopt for anything that is not a valid date or
 * time, and to fromVariant, whose non-date results the variant column lists.
 * offsetIsShownAsLocalTime builds its expectation from a UTC instant, so it holds in any zone.
 */
#include "FieldText.h"
#include "Regional.h"
#include "TestRegistry.h"

#include <QDateTime>
#include <QTest>
#include <limits>

// Values as the ODBC driver hands them over, including kinds the SQLite driver never produces.
class FieldTextTest : public QObject {
    Q_OBJECT

    Regional saved = Regional::current();

private slots:
    // Runs before each test function and each data row. The expected strings follow from it: a
    // decimal comma, and dates such as 17/05/2024 13:45:12.
    void init() { Regional::setCurrent(Regional(u'/', u':', QStringLiteral("HH:mm:ss"), u',')); }
    void cleanup() { Regional::setCurrent(saved); }

    // Each kind of number from the value the driver hands over (written here as text).
    void numbers_data()
    {
        // Integers come out exactly. A double gets the shortest digits that give it back, with an
        // exponent for 1e20 but none for 1e6. A float keeps its own digits: 0.1 shows as 0,1 and
        // not the longer digits it would gain if widened to double. Decimal text keeps every digit
        // and trailing zeros, swapping only the point. Binary shows 0x and upper-case hex, so
        // empty input gives just "0x".
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("int") << "signed" << "-2147483648" << "-2147483648";
        QTest::newRow("largest bigint") << "signed" << "9223372036854775807" << "9223372036854775807";
        QTest::newRow("smallest bigint") << "signed" << "-9223372036854775808" << "-9223372036854775808";
        QTest::newRow("unsigned bigint") << "unsigned" << "18446744073709551615" << "18446744073709551615";
        QTest::newRow("double, 17 digits") << "double" << "0.30000000000000004" << "0,30000000000000004";
        QTest::newRow("double, negative zero") << "double" << "-0" << "-0";
        QTest::newRow("double, million") << "double" << "1e6" << "1000000";
        QTest::newRow("double, large") << "double" << "1e20" << "1e+20";
        QTest::newRow("real keeps its own digits") << "real" << "0.1" << "0,1";
        QTest::newRow("real two thirds") << "real" << "0.6666667" << "0,6666667";
        QTest::newRow("real pi") << "real" << "3.1415927" << "3,1415927";
        QTest::newRow("real 2.5") << "real" << "2.5" << "2,5";
        QTest::newRow("decimal, 38 digits") << "decimal" << "12345678901234567890123456789012345678"
                                            << "12345678901234567890123456789012345678";
        QTest::newRow("money keeps its scale") << "decimal" << "-922337203685477.5808" << "-922337203685477,5808";
        QTest::newRow("decimal below one") << "decimal" << "-0.50" << "-0,50";
        QTest::newRow("binary") << "binary" << "01ab00" << "0x01AB00";
        QTest::newRow("empty binary") << "binary" << "" << "0x";
    }
    void numbers()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QString text;
        // Any kind not named here falls through to binary, whose value column holds hex.
        if (kind == u"signed")
            text = FieldText::fromInteger(value.toLongLong());
        else if (kind == u"unsigned")
            text = FieldText::fromUnsigned(value.toULongLong());
        else if (kind == u"double")
            text = FieldText::fromDouble(value.toDouble());
        else if (kind == u"real")
            text = FieldText::fromReal(value.toFloat());
        else if (kind == u"decimal")
            text = FieldText::fromDecimal(value);
        else {
            // An empty hex string gives zero bytes, which is passed as size 0.
            const QByteArray bytes = QByteArray::fromHex(value.toLatin1());
            text = FieldText::fromBinary(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                         std::size_t(bytes.size()));
        }
        QCOMPARE(text, expected);
    }

    // The driver's ISO forms of the date and time types; a sql_variant by what it holds.
    void isoDateTime_data()
    {
        // The variant column is what fromVariant must return when the text is not a date or time.
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("expected"); // empty: not a date or time
        // Fractions of a second are dropped, not rounded: 23:59:59.9999999 stays 23:59:59. A date
        // alone shows only the date, and a time alone only the time.
        QTest::newRow("datetime") << "2024-05-17 13:45:12.127" << "" << "17/05/2024 13:45:12";
        QTest::newRow("smalldatetime") << "2024-05-17 13:45:00" << "" << "17/05/2024 13:45:00";
        QTest::newRow("datetime2(7)") << "2024-02-29 23:59:59.9999999" << "" << "29/02/2024 23:59:59";
        QTest::newRow("date") << "2024-05-17" << "" << "17/05/2024";
        QTest::newRow("time(7)") << "13:45:12.1234567" << "" << "13:45:12";
        QTest::newRow("bigtime") << "00:00:01.000001" << "" << "00:00:01";
        // Impossible dates and times, such as 29 February 2023 or hour 24, are rejected just like
        // text that only looks numeric or has letters after the date.
        QTest::newRow("no such day") << "2023-02-29 00:00:00" << "2023-02-29 00:00:00" << "";
        QTest::newRow("no such hour") << "24:00:00" << "24:00:00" << "";
        QTest::newRow("version text") << "15.0.4261.1" << "15.0.4261.1" << "";
        QTest::newRow("integer") << "4096" << "4096" << "";
        // fromVariant gives numeric text the regional comma (-123,40), but leaves text with two
        // points, such as 1.2.3, unchanged.
        QTest::newRow("decimal") << "-123.40" << "-123,40" << "";
        QTest::newRow("two points") << "1.2.3" << "1.2.3" << "";
        QTest::newRow("date with letters after") << "2024-05-17x" << "2024-05-17x" << "";
    }
    void isoDateTime()
    {
        QFETCH(QString, iso);
        QFETCH(QString, variant);
        QFETCH(QString, expected);
        // value_or maps nullopt to an empty string, matching the empty expected.
        const std::optional<QString> shown = FieldText::fromIsoDateTime(iso);
        QCOMPARE(shown.value_or(QString()), expected);
        QCOMPARE(FieldText::fromVariant(iso), expected.isEmpty() ? variant : expected);
    }

    // A datetimeoffset is the same instant in local time, whatever zone the test runs in.
    void offsetIsShownAsLocalTime_data()
    {
        // The instant is the UTC time of the offset value: 13:45:12 at +02:00 is 11:45:12 UTC, and
        // 01:00 at -05:30 is 06:30 UTC.
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QDateTime>("instant");
        QTest::newRow("east") << "2024-05-17 13:45:12.1234567 +02:00"
                              << QDateTime(QDate(2024, 5, 17), QTime(11, 45, 12), Qt::UTC);
        QTest::newRow("west, across midnight") << "2024-01-01 01:00:00 -05:30"
                                               << QDateTime(QDate(2024, 1, 1), QTime(6, 30), Qt::UTC);
    }
    void offsetIsShownAsLocalTime()
    {
        QFETCH(QString, iso);
        QFETCH(QDateTime, instant);
        // The expected text converts the instant to the machine's zone and formats it with the
        // current settings, without the fraction.
        QCOMPARE(FieldText::fromIsoDateTime(iso), Regional::current().formatTimeLine(instant.toLocalTime()));
        // Dropping the last character leaves an incomplete offset ("+02:0"), which is rejected as
        // a whole.
        QCOMPARE(FieldText::fromIsoDateTime(iso.chopped(1)), std::nullopt);
    }
};

QUINTARO_TEST(FieldTextTest)
#include "FieldTextTest.moc"
