// One photo of the open order: its album, mark summary, file name (the key), crop
// frame and the products that use it. A small value type that is copied freely; from
// its album and name it derives every file of the photo under the current order base.
#pragma once

#include <QList>
#include <QMetaType>
#include <QRect>
#include <QString>

// The album of a photo, named after its folder.
enum PHOTOTYPE {
    All = 0,           // raw photos, "照片/"
    SELE = 1,          // finished photos, "成品/"
    UNUSED = 2,        // rejected photos, "汰片/"
    DESIGN = 3,        // design photos, "设计/"
    DESIGNDELETED = 4  // rejected design photos, "设计汰片/"
};

// The same album numbers as the workspace passes them between its panes.
enum PHOTOMODEL { RawModel = 0, FineModel = 1, RejectedModel = 2, DesignModel = 3, DesignRejectedModel = 4 };

// The filter inside the finished album.
enum SELETYPE {
    SeleAll = 0,    // every finished photo
    SeleUsed = 1,   // the photos some product uses
    SeleUnused = 2  // the photos no product uses
};

class Image {
public:
    Image() = default;

    int getType() const { return type; }
    void setType(int album) { type = album; }
    QString getRemark() const { return remark; }
    void setRemark(const QString& text) { remark = text; }
    // The file name with its suffix in lower case; "" when none is set.
    QString getName() const { return name.isNull() ? QStringLiteral("") : name; }
    void setName(const QString& fileName) { name = fileName; }
    QRect getRect() const { return cropRect; }
    void setRect(const QRect& rect, bool shape) {
        cropRect = rect;
        cropShape = shape;
    }
    bool getShape() const { return cropShape; }
    QString getUses() const { return uses; }
    void setUses(const QString& text) { uses = text; }
    // How many products use the photo: the number of "用" in the use text.
    int useCount() const;
    // Whether some product uses the photo: its use text, white space aside, is not
    // empty. The one test of every window that refuses to reject or delete a used photo.
    bool isUsedByProduct() const { return !uses.trimmed().isEmpty(); }

    // The photo's own file and its thumbnails, under the current order base. The
    // finished and rejected albums share thumbnails, as do the two design albums; any
    // album value outside 1 to 4 counts as the raw album.
    QString filePath() const;
    QString thumbPath() const;
    QString thumb100Path() const;
    QString thumb2250Path() const;
    // The same photo in the other main album: raw <-> finished; "" for other albums.
    QString counterpartPath() const;

private:
    int type = All;
    QString remark;
    QString name;
    QRect cropRect{QPoint(0, 0), QPoint(0, 0)};
    bool cropShape = false;  // true: ellipse, false: rectangle
    QString uses;
};

Q_DECLARE_METATYPE(Image)

// The index of the photo of that name (its key) in the list; -1 when it is not there.
int indexOfName(const QList<Image>& list, const QString& name);
