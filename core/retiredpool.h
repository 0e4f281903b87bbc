// Lets a window's own thread pool go without waiting for its running jobs. Destroying a
// QThreadPool waits for every job it runs; a window that closes must not wait so on the
// GUI thread. The jobs still queued are dropped at once; the pool leaves its parent and
// is waited for and deleted on a thread of its own, never on a thread of Qt's global
// pool: Qt runs the segments of a smooth QImage::scaled there, so a global thread that
// waited for a job that scales could wait forever, and with it every later smooth scale.
//
// The jobs must own what they touch (copies, shared pointers, QPointer-checked
// receivers): their window is gone while they finish.
#pragma once

class QThreadPool;

// With keepQueued the jobs still queued are not dropped but run too, one after another as
// the pool would have run them: for jobs that change files the service already knows of,
// which must finish once begun.
void retirePool(QThreadPool* pool, bool keepQueued = false);

// Waits for the pools retired so far to end their running jobs, at most msecs; true when
// they all did. The application waits so as it quits (once a pool has been retired), for a
// few seconds at most: no retired job is left running while the program's objects go, and
// quitting is not held by a job that never ends.
bool waitForRetiredPools(int msecs);
// How many retired pools still run a job.
int retiredPoolCount();
