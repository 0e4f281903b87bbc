// What the products panel shows and sends, apart from its widgets: the texts of a
// product's row, the matching of photo-list entries with photos, and the bodies of the
// panel's requests. Plain functions, tested without a window.
#pragma once

#include "formbody.h"
#include "product.h"
#include "unfinishedwork.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace ProductRows {

// The name cell: "选片产品--" for a selection product, the name, "(" photo count ")";
// a sub-product row puts "-->" in front of all of it.
QString nameText(const Product& p);
// Columns 6 to 8 (P数, 加P数, 张数) show their value only for the category "33".
bool showsPageCounts(const Product& p);
bool showsPageCounts(const QString& goodtypeid);
// "否" for the text "0", "是" for anything else, the empty text included.
QString urgentText(const Product& p);

// A reload keeps the user's 打印 and 缩略图 choices of every product still in the list,
// found by its order-goods id; products new to the list keep what their reading gave.
void keepPrintChoices(QList<Product>& fresh, const QList<Product>& previous);

}  // namespace ProductRows

// A photo-list entry is matched with a photo by its key, the file name with a
// lower-case suffix, on both sides: the service may send "DSC_0005.JPG" for the
// photo keyed "DSC_0005.jpg". Entries themselves are kept as the service sent them.
namespace ProductPhotos {

QString key(const QString& entry);
// Removes the first entry of the list that is the photo called name; false when none is.
bool removeFirst(QStringList& picpath, const QString& name);
// The names that picpath does not hold yet: for each name in order, one entry of
// picpath that is the same photo makes it an existing name (listed in existing); each
// existing name takes away one occurrence from the result.
QStringList withoutExisting(const QStringList& names, const QStringList& picpath, QStringList* existing);
// The text of the "照片已存在" box for these names: each followed by ",".
QString existingText(const QStringList& existing);

}  // namespace ProductPhotos

// The five fields of a product that the panel's editors change, each with its own
// request.
enum class ProductField { Requirement, Pages, AddedPages, Quantity, Sheets };

namespace ProductFields {

// The product's member the field is kept in: descr, goodpnumber, p_num, goodamount,
// goodpagenumber.
QString value(const Product& p, ProductField field);
void setValue(Product& p, ProductField field, const QString& text);
// The product's value to post for a confirmed requirement editor: what the editor
// returned, but for a product outside category "33" the stored pages, added pages and
// sheets (its editor shows those fields emptied).
QString requirementValue(const Product& p, ProductField field, const QString& returned);
// The web service's key of the value ("descr", "pnumber", "pnumber", "number", "page").
QString key(ProductField field);
// The prefix of the box that shows a refusal.
QString refusalPrefix(ProductField field);

}  // namespace ProductFields

// The bodies of the panel's requests, fields in the order the service reads them.
namespace ProductRequests {

// The order's own fields: token, order_photo_id, shopid, companyid and
// order_sample_infoid; the body of ordergoods, updatestock, getorderdescr and
// getconsumption_statement.
FormBody orderFields();
// The order's products (ordergoods).
FormBody orderGoods();
// One field of one product: token, order_photo_id, shopid, id, the value, then uid,
// companyid and order_sample_infoid (the quantity sends companyid before uid).
FormBody productField(ProductField field, const QString& productId, const QString& value);
// The order's overall requirement (updateorderdescr).
FormBody orderDescr(const QString& text);
// The order's consumption statement (update_consumption_statement).
FormBody consumptionStatement(const QString& text);
// A product's photo list (updategoodpicpath): the entries joined with "|".
FormBody picPath(const Product& p);
// A product's express flag (updateisems): typeid "1" now by express, "2" no longer.
FormBody isEms(const QString& productId, const QString& typeId);

}  // namespace ProductRequests

// Posts that must reach the service one at a time per key (one field of one product,
// say): while one is unanswered, a newer post waits in its place, and a newer one
// still replaces the waiting one, so the service ends with the value sent last. While
// any post is unanswered or waiting, a close or a quit waits for it (an UnfinishedWork
// ticket).
class PostQueue {
public:
    // A post of key is unanswered or waiting.
    bool busy(const QString& key) const { return m_inFlight.contains(key); }
    using Send = std::function<void()>;
    // Runs send now when nothing of key is in flight, else keeps it as key's waiting post.
    void post(const QString& key, Send send);
    // key's reply was handled: its waiting post, if any, goes now.
    void done(const QString& key);

private:
    QSet<QString> m_inFlight;
    QHash<QString, Send> m_waiting;
    UnfinishedWork::Ticket m_unfinished;
};

// The user's changes to the panel's products (a product's photo list, its express
// flag, the five fields its editors change) measured against the reloads of the list:
// a reload's answer tells what the service held when it was asked, so a change the
// user made after that, or one whose post is still unanswered, stands over it. Reloads
// are numbered as they leave; an answer older than the list already shown is not shown.
class LocalEdits {
public:
    // Photos and Express, then one kind per ProductField (see kindOf).
    enum Kind { Photos, Express, Requirement, Pages, AddedPages, Quantity, Sheets };
    using Pending = std::function<bool(const QString& productId, Kind kind)>;

    static Kind kindOf(ProductField field);
    // The field a kind stands for; false for Photos and Express.
    static bool fieldOf(Kind kind, ProductField* field);

    // A reload leaves: its number.
    quint64 reloadSent() { return ++m_sent; }
    // The user changed this product's photos, express flag or one of its fields just now.
    void edited(const QString& productId, Kind kind);
    // Whether the answer of this reload is newer than the list shown.
    bool isNewer(quint64 reload) const { return reload > m_shown; }
    // Makes fresh, the answer of reload, keep from shown (found by order-goods id) the
    // photo lists, express flags and field values changed after reload left or whose
    // post pending says is unanswered; then counts fresh as the list shown.
    void keepLocal(QList<Product>& fresh, const QList<Product>& shown, quint64 reload,
                   const Pending& pending);

private:
    quint64 m_sent = 0;
    quint64 m_shown = 0;
    // (product id, kind) -> the number of the last reload sent before the change.
    QHash<QPair<QString, int>, quint64> m_edits;
};
