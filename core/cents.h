// Amounts of money as the web service sends them (decimal texts such as "6599.00" or
// "250.5") held as whole cents, so differences and sums are exact at any size.
#pragma once

#include <QString>

namespace Cents {

// The amount of a text in cents: an optional sign and a decimal number, surrounding
// spaces allowed; the digits after the second decimal round the cents half away from
// zero ("0.005" is 1, "-0.005" is -1, "0.0049" is 0). A number in exponent form
// ("1e3") is read too. A text that is no number, or one beyond a trillion, is 0.
qint64 fromText(const QString& text);
// The amount with exactly two decimals and a minus sign when negative ("-50.50").
QString toText(qint64 cents);
// The difference of two amount texts, shown with two decimals: "1000" minus "250.5"
// is "749.50".
QString differenceText(const QString& minuend, const QString& subtrahend);

}  // namespace Cents
