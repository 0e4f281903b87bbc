/*
 * Stateless helpers: every result depends on the arguments alone, so counts, texts and button
 * states can be recomputed whenever an upload reports.
 */
#include "uploadphotolistdialog_rules.h"

#include "core/httprequest.h"

#include <QJsonObject>
#include <QJsonValue>

UploadKind uploadKindOf(const QString& path, const QString& marksDir, const QString& cropsDir) {
    // An empty folder is skipped because every path starts with an empty string, which would make
    // every file a mark.
    if (!marksDir.isEmpty() && path.startsWith(marksDir))
        return UploadKind::Mark;
    if (!cropsDir.isEmpty() && path.startsWith(cropsDir))
        return UploadKind::Crop;
    return UploadKind::Finished;
}

// Finished photos have no counter of their own: 10 items with 3 marks and 2 crops show 5.
QString uploadSummaryText(const UploadCounts& c) {
    return QStringLiteral(
               "照片总计：%1 张，成品：%2 张，标注：%3 张，裁剪：%4 张 | "
               "待上传：%5，成功：%6，失败：%7，不存在：%8")
        .arg(c.items)
        .arg(c.items - c.marks - c.crops)
        .arg(c.marks)
        .arg(c.crops)
        .arg(c.pending)
        .arg(c.succeeded)
        .arg(c.failed)
        .arg(c.missing);
}

UploadButtons uploadButtons(const UploadCounts& c, bool running) {
    UploadButtons b;
    if (running) {
        b.startText = QStringLiteral("正在上传");
        b.startEnabled = false;
        b.cancelText = QStringLiteral("取消上传");
    } else if (c.items > 0 && c.failed == 0 && c.pending == 0) {
        b.startText = QStringLiteral("完成");
        b.cancelText = QStringLiteral("关闭");
    } else if ((c.failed > 0 || c.missing > 0) && c.pending == 0 && c.succeeded < c.items) {
        // With 5 items, 3 stored, 2 failed and none pending, this case applies; one item still
        // pending leads to the start text below.
        b.startText = QStringLiteral("重新上传");
        b.cancelText = QStringLiteral("关闭");
    } else {
        b.startText = QStringLiteral("开始上传");
        b.cancelText = QStringLiteral("取消");
    }
    // Set apart from the cases above, so both stay off during a run whatever the counts.
    b.generateEnabled = !running && c.missing > 0;
    b.retryEnabled = !running && c.failed > 0;
    return b;
}

QString missingMarksText(const QStringList& entries) {
    if (entries.isEmpty())
        return QString();
    // 23 entries give 20 lines and then the total 23, not the 3 left out.
    QString list = entries.mid(0, 20).join(QLatin1Char('\n'));
    if (entries.size() > 20)
        list += QStringLiteral("\n... 等共 %1 张").arg(entries.size());
    return QStringLiteral("以下标注/裁剪照片不存在，不会自动生成：\n\n%1").arg(list);
}

QString formDataEscape(const QString& name) {
    QString out;
    // A minimum only, since an escaped character grows to three.
    out.reserve(name.size());
    for (const QChar ch : name) {
        if (ch == QLatin1Char('"'))
            out += QLatin1String("%22");
        else if (ch == QLatin1Char('\r'))
            out += QLatin1String("%0D");
        else if (ch == QLatin1Char('\n'))
            out += QLatin1String("%0A");
        else
            out += ch;
    }
    return out;
}

bool uploadStored(QNetworkReply::NetworkError error, const QByteArray& body, QString* message) {
    // UploadSender::onFinished keeps a file for its later check only when this returns true.
    return ReplyCheck::lenientSuccess(error, body, message);
}
