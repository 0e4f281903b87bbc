// The one reader of every answer the client receives. Qt's network thread reads a socket
// only while the reply has room in its read buffer; the reader keeps taking what arrives,
// inflates a compressed answer itself, counts what the answer has brought and ends it as
// a network error as soon as that passes its limit. However fast the line and however
// busy the machine, an answer the client refuses costs no more memory than the limit and
// one read buffer.
//
// Windows never read a reply themselves: at readyRead and at finished (the reader's
// handlers run first) they take what the reader holds with takeAnswer().
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>

class QNetworkReply;
class QNetworkRequest;

namespace Net {
// The most a reply of the web service may bring. Its answers are JSON of at most a few
// megabytes; a reply that grows past this (a misdirected download, a runaway page) is
// aborted and ends as the network error every window handles, instead of being read
// into memory whole.
constexpr qint64 kReplyLimit = 32 * 1024 * 1024;
// The most of an answer that waits in its reply, unread, before Qt's network thread
// stops reading the socket.
constexpr qint64 kReadBuffer = 1024 * 1024;

// Announces the encodings the reader inflates (gzip, deflate) on a request that names
// none. Qt inflates an answer itself only when the request names none, and it inflates
// all that one read of the socket brought at once, beyond any buffer: a megabyte of gzip
// can stand for a gigabyte. Call it on the request before the reply is made.
void askEncodings(QNetworkRequest& request);
// Reads reply from now on, as described above: sets its read buffer and aborts it once
// it announces or brings more than limit bytes (inflated). A reply that has already
// finished is read at once; one that finished over the limit is turned into the network
// error (OperationCanceledError) and hands nothing on. Call it right after the reply was
// made, before anyone else connects to it.
void readReply(QNetworkReply* reply, qint64 limit = kReplyLimit);
// What the reader has taken of reply since the last call, inflated, in the slices it came
// in; empty once the reply has ended with an error. A reply without a reader (a test's
// own) is read directly.
QByteArrayList takeAnswerSlices(QNetworkReply* reply);
QByteArray takeAnswer(QNetworkReply* reply);
}  // namespace Net
