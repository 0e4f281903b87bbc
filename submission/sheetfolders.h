// The sheet folders of the open sheet windows. Every production and express-fee sheet
// window keeps the pictures of its sheet in a folder of its own under the client's
// temporary folder, named after the time it was made; the folder lives as long as its
// window. A new production sheet clears away the folders that no open window owns (left
// behind by an earlier run), never one that is still in use, and nothing else in the
// temporary folder. Ownership holds across processes: each owned folder is claimed by a
// lock file beside it ("<name>.lock"), so the windows of another running instance keep
// their folders, and a folder whose process has ended is stale. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

namespace SheetFolders {

// Makes a new folder under the temporary folder (made first, owner-only) named after
// ms, with "-1", "-2", ... added when that name is taken, and records it as owned.
// With clearStale the sheet folders nobody owns are removed first. Returns the folder
// ending in "/", or "" when the temporary folder or the sheet folder cannot be made.
QString create(qint64 ms, bool clearStale);

// Removes an owned folder with everything in it and forgets it; a folder that is not
// owned is left alone.
void release(const QString& folder);

// The folders owned now, oldest first.
QStringList owned();

}  // namespace SheetFolders
