#include "image.h"

#include "orderpaths.h"

int Image::useCount() const {
    if (uses.isEmpty())
        return 0;
    return uses.count(QChar(0x7528));  // 用
}

QString Image::filePath() const {
    switch (type) {
        case SELE:
            return OrderPaths::fineDir() + name;
        case UNUSED:
            return OrderPaths::rejectedDir() + name;
        case DESIGN:
            return OrderPaths::designDir() + name;
        case DESIGNDELETED:
            return OrderPaths::designRejectedDir() + name;
        default:
            return OrderPaths::originalDir() + name;
    }
}

QString Image::thumbPath() const {
    switch (type) {
        case SELE:
        case UNUSED:
            return OrderPaths::fineThumbDir() + name;
        case DESIGN:
        case DESIGNDELETED:
            return OrderPaths::designThumbDir() + name;
        default:
            return OrderPaths::thumbDir() + name;
    }
}

QString Image::thumb100Path() const {
    switch (type) {
        case SELE:
        case UNUSED:
            return OrderPaths::fineThumb100Dir() + name;
        case DESIGN:
        case DESIGNDELETED:
            return OrderPaths::designThumb100Dir() + name;
        default:
            return OrderPaths::thumb100Dir() + name;
    }
}

QString Image::thumb2250Path() const {
    switch (type) {
        case SELE:
        case UNUSED:
            return OrderPaths::fineThumb2250Dir() + name;
        case DESIGN:
        case DESIGNDELETED:
            return OrderPaths::designThumb2250Dir() + name;
        default:
            return OrderPaths::thumb2250Dir() + name;
    }
}

QString Image::counterpartPath() const {
    switch (type) {
        case All:
            return OrderPaths::fineDir() + name;
        case SELE:
            return OrderPaths::originalDir() + name;
        default:
            return QString();
    }
}

int indexOfName(const QList<Image>& list, const QString& name) {
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).getName() == name)
            return i;
    }
    return -1;
}
