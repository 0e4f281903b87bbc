/*
 * Reads decimal texts into whole cents and writes them back. Plain decimals are split by a regular
 * expression and summed as integers; only what it refuses, such as an exponent form, goes through
 * double, and just in Round mode. Unreadable text becomes 0, which callers cannot tell from a real
 * zero.
 */
#include "cents.h"

#include <QRegularExpression>

#include <cmath>

namespace Cents {

namespace {

// Whole units beyond this (13 digits) are not amounts any order carries.
constexpr qint64 kMaxUnits = 9999999999999LL;

}  // namespace

qint64 fromText(const QString& text, Fraction mode) {
    static const QRegularExpression decimal(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch m = decimal.match(trimmed);
    if (m.hasMatch()) {
        const QString whole = m.captured(2);
        const QString fraction = m.captured(3);
        // Each part of the expression is optional, so the empty text, "+" and "." match as well
        // and end here.
        if (whole.isEmpty() && fraction.isEmpty())
            return 0;
        bool ok = true;
        const qint64 units = whole.isEmpty() ? 0 : whole.toLongLong(&ok);
        // The cap also keeps units * 100 far inside 64 bits.
        if (!ok || units > kMaxUnits)
            return 0;
        if (mode == Fraction::Exact) {
            for (int i = 2; i < fraction.size(); ++i)
                if (fraction.at(i) != QLatin1Char('0'))
                    return 0;  // a fraction of a cent
        }
        // Padding gives three digits to work on: "5" becomes "500", 50 cents, and "126" gives 12
        // cents, raised to 13 by the 6.
        const QString padded = (fraction + QStringLiteral("000")).left(3);
        qint64 cents = units * 100 + padded.leftRef(2).toInt();
        if (padded.at(2) >= QLatin1Char('5'))
            ++cents;
        return m.captured(1) == QLatin1String("-") ? -cents : cents;
    }
    if (mode == Fraction::Exact)
        return 0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > double(kMaxUnits))
        return 0;
    return qint64(std::llround(value * 100.0));
}

QRegularExpression typedPattern() {
    return QRegularExpression(QStringLiteral("([0-9]{1,10}(\\.[0-9]{0,2})?)?"));
}

bool isTyped(const QString& text) {
    // typedPattern has no anchors; unanchored, it would find a match inside "12abc".
    static const QRegularExpression typed(QRegularExpression::anchoredPattern(typedPattern().pattern()));
    return !text.isEmpty() && typed.match(text).hasMatch();
}

QString toText(qint64 cents) {
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString differenceText(const QString& minuend, const QString& subtrahend) {
    return toText(fromText(minuend) - fromText(subtrahend));
}

}  // namespace Cents
