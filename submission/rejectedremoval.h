// Emptying the open order's rejected folder ("汰片/") after a submit: which folder
// may be emptied at all, and the removal itself, which keeps every folder, follows no
// symbolic link and reports the files it could not remove.
#pragma once

#include <QString>
#include <QStringList>

namespace RejectedRemoval {

// The rejected folder of the order whose folder is orderBase (ending in "/"), when it
// may be emptied: the order base is set and absolute (never the working folder), and
// its "汰片" is a real folder, not a symbolic link. Empty otherwise.
QString folderToEmpty(const QString& orderBase);

struct Result {
    int removed = 0;     // files removed
    QStringList failed;  // absolute paths of the files that could not be removed
};

// Removes every file below the folder, hidden ones included, and goes into every
// subfolder; folders stay, emptied. Symbolic links (to files or folders) are neither
// followed nor removed. A file that cannot be removed stays and the rest go on.
Result removeFiles(const QString& folder);

}  // namespace RejectedRemoval
