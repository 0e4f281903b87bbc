// The sample studio's photo upload: a stored file is kept by order and name for the
// run; a request without order or without file bytes is refused with a message.
#include "config.h"
#include "demostudio.h"
#include "standinfixture.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Posts one file as multipart form data and waits for the answer. A wait that runs out, or a body
// that is not a JSON object, gives an empty object, whose "code" reads as "" and so matches
// neither "1" nor "0".
QJsonObject upload(const QString& orderPhotoId, const QString& name, const QByteArray& bytes) {
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart file;
    file.setRawHeader("Content-Type", "image/jpg");
    // One arg() fills both %1 places: IMG_1.jpg becomes the part's name and the last component of
    // its file name.
    file.setRawHeader("Content-Disposition",
                      QString("form-data; name=\"%1\"; filename=\"/o/成品缩略图/%1\"").arg(name).toUtf8());
    file.setBody(bytes);
    multi->append(file);
    // A null id leaves the part out; an empty one still sends it, with an empty body.
    if (!orderPhotoId.isNull()) {
        QHttpPart order;
        order.setRawHeader("Content-Type", "text/plain");
        order.setRawHeader("Content-Disposition", "form-data; name=\"order_photo_id\"");
        order.setBody(orderPhotoId.toUtf8());
        multi->append(order);
    }
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.post(QNetworkRequest(QUrl(Config::urlPlupload)), multi);
    // The reply reads the parts while sending, so they must live as long as it does.
    multi->setParent(reply);
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !done.wait(kHangLimitMs))
        return QJsonObject();
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

}  // namespace

class TestDemoUpload : public QObject {
    Q_OBJECT

private slots:
    void keepsFileByOrderAndName() {
        StandInFixture standin(true);
        // The length counts both escaped bytes; 0xFF is never valid UTF-8, so treating the content
        // as text would alter it.
        const QByteArray bytes("\xFF\xD8 photo bytes", 14);
        const QJsonObject answer = upload("88001", "IMG_1.jpg", bytes);
        QCOMPARE(answer.value("code").toString(), QString("1"));
        QFile kept(standin.studio()->uploadedFile("88001", "IMG_1.jpg"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
    }

    void refusals_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // QString() is null where the next row's "" is only empty, so the two rows send different
        // requests.
        QTest::newRow("no order") << QString() << "a.jpg" << QByteArray("x");
        QTest::newRow("empty order") << ""
                                     << "a.jpg" << QByteArray("x");
        QTest::newRow("empty file") << "88001"
                                    << "a.jpg" << QByteArray();
        // Joined to a folder, ".." means its parent.
        QTest::newRow("name leaving its folder") << "88001"
                                                 << ".." << QByteArray("x");
    }

    void refusals() {
        QFETCH(QString, order);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        StandInFixture standin(true);
        const QJsonObject answer = upload(order, name, bytes);
        QCOMPARE(answer.value("code").toString(), QString("0"));
        QVERIFY(!answer.value("message").toString().isEmpty());
        // For the empty file this is the very path an accepted upload would have used.
        QVERIFY(!QFile::exists(standin.studio()->uploadedFile("88001", "a.jpg")));
    }
};

QTEST_GUILESS_MAIN(TestDemoUpload)
#include "tst_demoupload.moc"
