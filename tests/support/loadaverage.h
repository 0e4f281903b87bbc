// The machine's load average over the last minute, as /proc/loadavg gives it ("?" where
// it cannot be read): the benchmarks print it beside every figure they measure.
#pragma once

#include <QFile>
#include <QString>

inline QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0);
}
