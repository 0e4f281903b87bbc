// Emptying the open order's rejected folder ("汰片/") after a submit: which folder
// may be emptied at all, and the removal itself, which keeps every folder, follows no
// symbolic link, keeps every photo a product of the order uses and reports the files
// it kept or could not remove.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace RejectedRemoval {

// The rejected folder of the order whose folder is orderBase (ending in "/"), when it
// may be emptied: the order base is set and absolute (never the working folder), and
// its rejected album folder is a real folder, not a symbolic link. Empty otherwise.
QString folderToEmpty(const QString& orderBase);

// Whether a product uses the file of this name, given the use texts of the order's
// photos by key (ProductData::useTexts): the name is keyed with a lower-case suffix,
// as the albums key it ("DSC_0012.JPG" is the photo "DSC_0012.jpg"), and the photo's
// use text decides as for every album photo (Image::isUsedByProduct).
bool isUsed(const QHash<QString, QString>& useTexts, const QString& fileName);

struct Result {
    QStringList removed;  // absolute paths of the files removed
    QStringList kept;     // absolute paths of the files kept because a product uses them
    QStringList failed;   // absolute paths of the files that could not be removed
};

// Removes every file below the folder, hidden ones included, and goes into every
// subfolder; folders stay, emptied. A file a product uses (isUsed with useTexts) stays.
// The folder's parent (the order's folder) is opened once; every folder is listed and
// every file removed through it by its path from there, so the folder or a subfolder
// swapped for a symbolic link meanwhile is refused at each removal (the file counts as
// failed). Symbolic links (to files or folders) are neither followed nor removed. A file
// that cannot be removed stays and the rest go on.
Result removeFiles(const QString& folder, const QHash<QString, QString>& useTexts);

// The one box after the removal, or an empty text when there is nothing to tell: the
// files that could not be removed, then the photos kept because a product uses them,
// each named by its file name, one a line.
QString reportText(const Result& result);

}  // namespace RejectedRemoval
