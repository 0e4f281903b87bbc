// Which file-system calls one thread makes on a folder: a test program that uses this counts
// the calls of the C library that name a path (open, stat, opendir, mkdir ...) made by the
// watched thread on a path below the folder. Every operation on an order folder starts from
// a path (its root is opened by path, a check stats a path), so any share work the thread
// does shows here; calls relative to a descriptor opened earlier are not counted.
//
// The counting stands in front of the C library's functions for the whole test program
// (the program's own definitions come first): only a test that uses it links it.
#pragma once

#include <QString>
#include <QStringList>

namespace ShareCalls {

// Counts from now on the calls of the calling thread on paths below folder.
void watch(const QString& folder);
// Stops counting; what was counted stays readable.
void stop();
// The calls counted since watch, and the first of them as "function path".
int count();
QStringList log();

}  // namespace ShareCalls
