// Waiting until a window has nothing left in flight, so that "nothing (more) was sent" is
// checked only once every late answer could have led the window on.
#pragma once

class QObject;

// Whether the object or one below it still waits on something: a network reply not yet
// released or a background job's watcher (QFutureWatcher).
bool hasWorkInFlight(const QObject* window);

// Runs the events already posted, then waits (at most timeoutMs) until the window, if it
// still exists, has nothing in flight and the client's own requests are back to
// requestsBefore (HttpRequest::liveCount() taken before the action). A request whose reply
// has come is in the stand-in's log by then. False on timeout.
bool waitUntilSettled(const QObject* window, int requestsBefore, int timeoutMs = 10000);
