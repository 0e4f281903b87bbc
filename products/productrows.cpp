/*
 * Holds the rules behind the product table that need no widget: cell texts, photo name matching,
 * the mapping of editable fields to members and request keys, and the request bodies. Two small
 * state classes complete it. PostQueue lets one post per key run at a time, and LocalEdits
 * decides, when a reload arrives, which values on screen outlive the service's answer. An edit is
 * stamped by edited(), and keepLocal() later weighs that stamp against the reload's number.
 */
#include "productrows.h"

#include "config.h"
#include "fileoperation.h"

#include <QHash>

namespace ProductRows {

// The prefixes are prepended in turn, so the parent arrow ends up outermost: a sub-product X with
// three photos that is also a selection product reads "-->选片产品--X(3)".
QString nameText(const Product& p) {
    QString text = p.goodname + QLatin1Char('(') + QString::number(p.picpath.size()) + QLatin1Char(')');
    if (p.isSelectionProduct)
        text.prepend(QStringLiteral("选片产品--"));
    if (p.hasParent)
        text.prepend(QStringLiteral("-->"));
    return text;
}

bool showsPageCounts(const Product& p) {
    return showsPageCounts(p.goodtypeid);
}

bool showsPageCounts(const QString& goodtypeid) {
    return goodtypeid == QLatin1String("33");
}

QString urgentText(const Product& p) {
    return p.isurgent == QLatin1String("0") ? QStringLiteral("否") : QStringLiteral("是");
}

// Copies the two print flags from the old list to the new one by product id. Products without a
// match keep the flags they came with, and sub-products are skipped on both sides. The hash points
// into previous, which must stay unchanged during the call.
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

// Photo names are matched by this key and not by the raw entry, so changing it changes what
// removeFirst() and withoutExisting() take for the same photo.
QString key(const QString& entry) {
    return FileOperation::fileNameLowerSuffix(entry);
}

// Removes one entry at most: with a, b, a in the list, removing a leaves b, a. Returning at once
// also keeps the loop from running on over shifted indexes.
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

// Splits names by whether picpath already has them: a and b against a list holding b give a as the
// result and b in existing. Removal works on a copy, so the loop over names is undisturbed.
// existing may be null; otherwise it is overwritten, not extended.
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

namespace ProductFields {

namespace {
// value() and setValue() both go through this mapping, so a field is read from and written to the
// same member. The switch has no default, which lets a compiler warn when a new field is not
// handled; Sheets leaves it for the final return.
QString Product::*memberOf(ProductField field) {
    switch (field) {
        case ProductField::Requirement:
            return &Product::descr;
        case ProductField::Pages:
            return &Product::goodpnumber;
        case ProductField::AddedPages:
            return &Product::p_num;
        case ProductField::Quantity:
            return &Product::goodamount;
        case ProductField::Sheets:
            break;
    }
    return &Product::goodpagenumber;
}
}  // namespace

QString value(const Product& p, ProductField field) {
    return p.*memberOf(field);
}

void setValue(Product& p, ProductField field, const QString& text) {
    p.*memberOf(field) = text;
}

// For kinds without page counts the editor's page inputs are blank, so the product's own value is
// answered: stored pages "20" and a returned "" give "20". Requirement text and quantity are taken
// as returned, even when empty.
QString requirementValue(const Product& p, ProductField field, const QString& returned) {
    const bool pageField =
        field == ProductField::Pages || field == ProductField::AddedPages || field == ProductField::Sheets;
    return pageField && !ProductRows::showsPageCounts(p) ? value(p, field) : returned;
}

// Mind the names: "page" carries the sheets, while pages and added pages share "pnumber", so the
// body alone does not tell those two apart.
QString key(ProductField field) {
    switch (field) {
        case ProductField::Requirement:
            return QStringLiteral("descr");
        case ProductField::Pages:
        case ProductField::AddedPages:
            return QStringLiteral("pnumber");
        case ProductField::Quantity:
            return QStringLiteral("number");
        case ProductField::Sheets:
            break;
    }
    return QStringLiteral("page");
}

QString refusalPrefix(ProductField field) {
    switch (field) {
        case ProductField::Requirement:
            return QStringLiteral("提交制作要求错误：");
        case ProductField::Pages:
        case ProductField::AddedPages:
            return QStringLiteral("上传P数错误：");
        case ProductField::Quantity:
            return QStringLiteral("提交数量错误：");
        case ProductField::Sheets:
            break;
    }
    return QStringLiteral("提交张数错误：");
}

}  // namespace ProductFields

namespace ProductRequests {

FormBody orderFields() {
    using F = OrderField;
    return FormBody::forOrder({F::Token, F::OrderPhotoId, F::ShopId, F::CompanyId, F::OrderSampleInfoId});
}

FormBody orderGoods() {
    return orderFields();
}

FormBody productField(ProductField field, const QString& productId, const QString& value) {
    using F = OrderField;
    FormBody body = FormBody::forOrder({F::Token, F::OrderPhotoId, F::ShopId})
                        .add("id", productId)
                        .add(ProductFields::key(field), value);
    // Both branches add the same two fields; only their order differs for the quantity.
    if (field == ProductField::Quantity)
        body.add(F::CompanyId).add(F::Uid);
    else
        body.add(F::Uid).add(F::CompanyId);
    return body.add(F::OrderSampleInfoId);
}

FormBody orderDescr(const QString& text) {
    using F = OrderField;
    return FormBody::forOrder({F::Token, F::OrderPhotoId, F::ShopId})
        .add("orderdescr", text)
        .add(F::CompanyId)
        .add(F::Uid)
        .add(F::OrderSampleInfoId);
}

FormBody consumptionStatement(const QString& text) {
    return orderFields().add("consumption_statement", text);
}

// Each body carries the product's whole photo list, as in "a.jpg|b.jpg", so a waiting post
// replaced by a newer one in PostQueue loses no change. An empty list posts an empty value.
FormBody picPath(const Product& p) {
    using F = OrderField;
    return FormBody::forOrder({F::Token, F::OrderPhotoId, F::ShopId, F::Uid})
        .add("id", p.id)
        .add(F::CompanyId)
        .add(F::OrderSampleInfoId)
        .add("picpath", p.picpath.join(QLatin1Char('|')));
}

// The product id travels as "ordergoodid" here, not as "id" like in the field and photo posts.
FormBody isEms(const QString& productId, const QString& typeId) {
    return FormBody::forOrder({OrderField::Token})
        .add("ordergoodid", productId)
        .add("typeid", typeId)
        .add(OrderField::CompanyId)
        .add(OrderField::OrderSampleInfoId);
}

}  // namespace ProductRequests

// Only the newest waiting post per key is kept: with A under way, B and then C leave C alone to
// follow. A replaced post is never sent, so each must carry the full value, not a difference.
void PostQueue::post(const QString& key, Send send) {
    if (m_inFlight.contains(key)) {
        m_waiting.insert(key, std::move(send));
        return;
    }
    if (m_inFlight.isEmpty())
        m_unfinished = UnfinishedWork::begin();
    // Marked before sending, so a post made for the same key from within send() waits.
    m_inFlight.insert(key);
    send();
}

// Must be called once a post is answered, failed or not; otherwise its key stays busy and later
// posts for it only wait. The key is freed first, or post() would park the next one again.
void PostQueue::done(const QString& key) {
    m_inFlight.remove(key);
    const auto it = m_waiting.find(key);
    if (it != m_waiting.end()) {
        Send next = std::move(it.value());
        m_waiting.erase(it);
        post(key, std::move(next));
    }
    // Checked last, because the post started above may have made the queue busy again.
    if (m_inFlight.isEmpty())
        m_unfinished.release();
}

LocalEdits::Kind LocalEdits::kindOf(ProductField field) {
    switch (field) {
        case ProductField::Requirement:
            return Requirement;
        case ProductField::Pages:
            return Pages;
        case ProductField::AddedPages:
            return AddedPages;
        case ProductField::Quantity:
            return Quantity;
        case ProductField::Sheets:
            break;
    }
    return Sheets;
}

// Searches through kindOf() so the two directions cannot disagree. Photos and Express have no
// field: the result is false and *field stays untouched.
bool LocalEdits::fieldOf(Kind kind, ProductField* field) {
    for (ProductField f : {ProductField::Requirement, ProductField::Pages, ProductField::AddedPages,
                           ProductField::Quantity, ProductField::Sheets}) {
        if (kindOf(f) == kind) {
            *field = f;
            return true;
        }
    }
    return false;
}

// A repeated edit of the same value overwrites its stamp, so the latest one counts.
void LocalEdits::edited(const QString& productId, Kind kind) {
    m_edits.insert(qMakePair(productId, int(kind)), m_sent);
}

void LocalEdits::keepLocal(QList<Product>& fresh, const QList<Product>& shown, quint64 reload,
                           const Pending& pending) {
    QHash<QString, const Product*> byId;
    for (const Product& p : shown) {
        if (!p.id.isEmpty())
            byId.insert(p.id, &p);
    }
    // With an edit stamped 4, the answer to reload 4 may predate it, so the local value stands;
    // reload 5 brings the service's value, unless pending still reports the edit. pending may be
    // empty.
    auto stands = [&](const QString& id, Kind kind) {
        const auto it = m_edits.constFind(qMakePair(id, int(kind)));
        return (it != m_edits.constEnd() && it.value() >= reload) || (pending && pending(id, kind));
    };
    for (Product& p : fresh) {
        const Product* local = byId.value(p.id, nullptr);
        if (!local)
            continue;
        if (stands(p.id, Photos))
            p.picpath = local->picpath;
        if (stands(p.id, Express))
            p.isems = local->isems;
        for (Kind kind : {Requirement, Pages, AddedPages, Quantity, Sheets}) {
            ProductField field;
            if (fieldOf(kind, &field) && stands(p.id, kind))
                ProductFields::setValue(p, field, ProductFields::value(*local, field));
        }
    }
    // Runs after the merge, since stands() reads the stamps that the loop below erases.
    m_shown = reload;
    // A change made before this reload left is in its answer, or still pending.
    for (auto it = m_edits.begin(); it != m_edits.end();) {
        if (it.value() < reload)
            it = m_edits.erase(it);
        else
            ++it;
    }
}
