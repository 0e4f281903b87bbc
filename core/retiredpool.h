// Lets a window's own thread pool go without waiting for its running jobs. Destroying a
// QThreadPool waits for every job it runs; a window that closes must not wait so on the
// GUI thread. The jobs still queued are dropped at once; the pool leaves its parent and
// is waited for and deleted on a thread of its own, never on a thread of Qt's global
// pool: Qt runs the segments of a smooth QImage::scaled there, so a global thread that
// waited for a job that scales could wait forever, and with it every later smooth scale.
//
// The jobs must own what they touch (copies, shared pointers, QPointer-checked
// receivers): their window is gone while they finish.
//
// No job runs into the program's end: before the application object goes, the program
// waits until every retired pool, every pool handed to finishAtExit and Qt's global pool
// have ended their jobs (finishBackgroundWork). That wait has no bound, so that nothing
// is left running while the program's objects and Qt's own go. It stays short: a retired
// pool's queued jobs were dropped, each job holds copies of what it reads and reports
// only to a receiver that still exists, and a batch of moves stops after the photo it is
// at once its window has gone.
#pragma once

class QThreadPool;

// With keepQueued the jobs still queued are not dropped but run too, one after another as
// the pool would have run them: for jobs that change files the service already knows of,
// which must finish once begun.
void retirePool(QThreadPool* pool, bool keepQueued = false);

// A pool that lives as long as the program (not a window's), whose jobs must have ended
// before the program does: finishBackgroundWork waits for it while it exists.
void finishAtExit(QThreadPool* pool);

// Waits, on the GUI thread and without a bound, until no job runs or waits on a retired
// pool, on a pool handed to finishAtExit, or on Qt's global pool (a job on one may start
// work on another). The program calls it once its windows have gone, before the
// application object does; it also runs as the application object goes, for a program
// that did not call it.
void finishBackgroundWork();

// Waits for the pools retired so far to end their running jobs, at most msecs; true when
// they all did.
bool waitForRetiredPools(int msecs);
// How many retired pools still run a job.
int retiredPoolCount();
