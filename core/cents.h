// Amounts of money as the web service sends them (decimal texts such as "6599.00" or
// "250.5") held as whole cents, so differences and sums are exact at any size.
#pragma once

#include <QRegularExpression>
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
// An amount as it is typed into an amount field: whole digits first (at most ten),
// then optionally a point and at most two decimals: "150", "150.", "150.5", "150.50".
// No sign, blank, exponent, leading point or third decimal; "." alone, "-", ".5",
// "1.234", "1e3" and " " are no amount, and neither is the empty text.
bool isTyped(const QString& text);
// The text an amount field's validator takes: a typed amount or the empty text. Every
// text on the way to an amount ("1", "1.", "1.5") is itself one, so a field holds no
// half-typed text that would read otherwise.
QRegularExpression typedPattern();

// The amount with exactly two decimals and a minus sign when negative ("-50.50").
QString toText(qint64 cents);
// The difference of two amount texts, shown with two decimals: "1000" minus "250.5"
// is "749.50".
QString differenceText(const QString& minuend, const QString& subtrahend);

}  // namespace Cents
