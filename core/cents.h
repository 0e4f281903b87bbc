// Amounts of money as the web service sends them (decimal texts such as "6599.00" or
// "250.5") held as whole cents, so differences and sums are exact at any size.
#pragma once

#include <QString>

namespace Cents {

// What becomes of the digits after the second decimal.
enum class Fraction {
    Round,  // they round the cents half away from zero; exponent form is read too
    Exact,  // they must be zeros; a fraction of a cent or an exponent makes the text 0
};

// The amount of a text in cents: an optional sign and a decimal number, surrounding
// spaces allowed. Rounded: "0.005" is 1, "-0.005" is -1, "0.0049" is 0, "1e3" is
// 100000. Exact: "1.500" is 150, "1.005" and "1e3" are 0. A text that is no number,
// or one of more than 13 whole digits, is 0.
qint64 fromText(const QString& text, Fraction fraction = Fraction::Round);
// The amount with exactly two decimals and a minus sign when negative ("-50.50").
QString toText(qint64 cents);
// The difference of two amount texts, shown with two decimals: "1000" minus "250.5"
// is "749.50".
QString differenceText(const QString& minuend, const QString& subtrahend);

}  // namespace Cents
