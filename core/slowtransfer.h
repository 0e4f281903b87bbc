// When a transfer has stopped making progress. A request to the web service (and any
// download from it) ends as a network error when
// - nothing has moved in either direction for the transfer timeout (Qt's own transfer
//   timeout, set on each request: Net::applyTls), or
// - less than minRate() bytes a second, sent and received together, moved over the last
//   window() milliseconds: an answer trickled a byte at a time is never idle, yet it is
//   as good as stopped.
// A request is never ended for its age: an answer whose bytes keep coming, however large
// or slow the line, arrives whole. A request that is over within window() meets only the
// transfer timeout.
#pragma once

#include <QtGlobal>

class QNetworkReply;

namespace SlowTransfer {

// 1024 bytes a second, unless a test has set its own; 0 or less restores the default.
qint64 minRate();
void setMinRate(qint64 bytesPerSecond);
// 30 s, the transfer timeout's default, unless a test has set its own; 0 or less restores
// the default.
int window();
void setWindow(int ms);

// Aborts reply (OperationCanceledError, as its finished() then tells) once less than
// minRate() bytes a second moved over a whole window(), counted from now; the rate and
// window in force now hold for the reply's whole life. Call it right after the reply was
// made, on the reply's thread; the watch is the reply's child and ends with it.
void watch(QNetworkReply* reply);

}  // namespace SlowTransfer
