// Removing what a test made, also when the test failed. A window a test closes leaves its
// running picture jobs to end in its retired pool, or on the global pool, and such a job
// may still write a thumbnail into the test's order folder:
// a folder written to while it is removed stays behind. So the jobs are waited for first,
// and folders a test made read-only are made writable again before they go.
#pragma once

#include <QString>

class QTemporaryDir;

// Waits (at most timeoutMs) until no job runs on the global pool or a retired pool. False
// on timeout.
bool waitForStrayJobs(int timeoutMs = 60000);

// Removes the folder and everything below it, following no link, read-only folders made
// writable first. True when nothing of it is left.
bool removeFolder(const QString& path);

// Waits for the stray jobs, then removes the temporary folder and everything in it. False
// when something of it stayed.
bool removeTemporaryDir(QTemporaryDir* dir);

// The same for a test's owned temporary folder (std::unique_ptr or QScopedPointer), which
// is reset.
template <typename Owner>
bool dropTemporaryDir(Owner& dir) {
    const bool removed = removeTemporaryDir(dir ? &*dir : nullptr);
    dir.reset();
    return removed;
}
