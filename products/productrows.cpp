#include "productrows.h"

#include "config.h"
#include "fileoperation.h"

#include <QHash>

namespace ProductRows {

QString nameText(const Product& p) {
    QString text = p.goodname + QLatin1Char('(') + QString::number(p.picpath.size()) + QLatin1Char(')');
    if (p.isSelectionProduct)
        text.prepend(QStringLiteral("选片产品--"));
    if (p.hasParent)
        text.prepend(QStringLiteral("-->"));
    return text;
}

bool showsPageCounts(const Product& p) {
    return p.goodtypeid == QLatin1String("33");
}

QString urgentText(const Product& p) {
    return p.isurgent == QLatin1String("0") ? QStringLiteral("否") : QStringLiteral("是");
}

void keepPrintChoices(QList<Product>& fresh, const QList<Product>& previous) {
    QHash<QString, const Product*> byId;
    for (const Product& p : previous) {
        if (!p.hasParent && !p.id.isEmpty())
            byId.insert(p.id, &p);
    }
    for (Product& p : fresh) {
        if (p.hasParent)
            continue;
        if (const Product* old = byId.value(p.id, nullptr)) {
            p.isPrint = old->isPrint;
            p.isPrintThumb = old->isPrintThumb;
        }
    }
}

}  // namespace ProductRows

namespace ProductPhotos {

QString key(const QString& entry) {
    return FileOperation::fileNameLowerSuffix(entry);
}

bool samePhoto(const QString& a, const QString& b) {
    return key(a) == key(b);
}

bool removeFirst(QStringList& picpath, const QString& name) {
    const QString wanted = key(name);
    for (int i = 0; i < picpath.size(); ++i) {
        if (key(picpath.at(i)) == wanted) {
            picpath.removeAt(i);
            return true;
        }
    }
    return false;
}

QStringList withoutExisting(const QStringList& names, const QStringList& picpath, QStringList* existing) {
    QStringList result = names;
    QStringList found;
    for (const QString& name : names) {
        const QString wanted = key(name);
        for (const QString& entry : picpath) {
            if (key(entry) != wanted)
                continue;
            found.append(name);
            result.removeOne(name);
        }
    }
    if (existing)
        *existing = found;
    return result;
}

QString existingText(const QStringList& existing) {
    QString text = QStringLiteral("以下照片在该产品中已存在\n");
    for (const QString& name : existing)
        text += name + QLatin1Char(',');
    return text;
}

}  // namespace ProductPhotos

namespace ProductRequests {

FormBody orderGoods() {
    using F = OrderField;
    return FormBody::forOrder({F::Token, F::OrderPhotoId, F::ShopId, F::CompanyId, F::OrderSampleInfoId});
}

FormBody picPath(const Product& p) {
    using F = OrderField;
    return FormBody::forOrder({F::Token, F::OrderPhotoId, F::ShopId, F::Uid})
        .add("id", p.id)
        .add(F::CompanyId)
        .add(F::OrderSampleInfoId)
        .add("picpath", p.picpath.join(QLatin1Char('|')));
}

FormBody isEms(const QString& productId, const QString& typeId) {
    return FormBody::forOrder({OrderField::Token})
        .add("ordergoodid", productId)
        .add("typeid", typeId)
        .add(OrderField::CompanyId)
        .add(OrderField::OrderSampleInfoId);
}

}  // namespace ProductRequests
