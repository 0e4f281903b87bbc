/*
 * Joins album folder and file name as plain strings, so each folder must end in a slash; whether
 * the file exists is not checked.
 */
#include "image.h"

#include "orderpaths.h"

int Image::useCount() const {
    if (uses.isEmpty())
        return 0;
    // Use text without this character counts 0, even where isUsedByProduct() is true.
    return uses.count(QChar(0x7528));  // 用
}

QString Image::filePath() const {
    return OrderPaths::albumDir(type) + name;
}

QString Image::thumbPath() const {
    return OrderPaths::albumThumbDir(type) + name;
}

QString Image::thumb100Path() const {
    return OrderPaths::albumThumb100Dir(type) + name;
}

QString Image::thumb2250Path() const {
    return OrderPaths::albumThumb2250Dir(type) + name;
}

QString Image::counterpartPath() const {
    switch (type) {
        case All:
            return OrderPaths::fineDir() + name;
        case SELE:
            return OrderPaths::originalDir() + name;
        // Unlike filePath(), an unknown album number does not fall back to the raw album here.
        default:
            return QString();
    }
}

// Linear, case-sensitive scan: IMG_1.JPG does not find IMG_1.jpg, and the first of equal names
// wins.
int indexOfName(const QList<Image>& list, const QString& name) {
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).getName() == name)
            return i;
    }
    return -1;
}
