// Opening an order over a slow line: the photo information of a large order, ten
// megabytes that the service sends at one megabit a second (some 80 s), keeps coming all
// the while, so it arrives whole and the album shows with its records, with no box. A
// test of its own, so that it runs beside the others.
#include "boxrecorder.h"
#include "config.h"
#include "fixtures.h"
#include "hanglimit.h"
#include "httprequest.h"
#include "imagedata.h"
#include "products/productdata.h"
#include "serverpath.h"
#include "standinfixture.h"
#include "studiodata.h"
#include "tempfolder.h"
#include "workspace/photooperation.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using standin::Reply;

namespace {
// One megabit a second.
const int kLineRate = 125000;
const int kAnswerBytes = 10 * 1000 * 1000;
}  // namespace

class TestPhotoOperationSlowLine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void largePhotoInformationOverSlowLineArrivesWhole();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPhotoOperationSlowLine::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    ServerPath::setConfigFile(m_dir->path() + "/no-paths.ini");
    Config::orderPhotoId = "50001";
    Config::shopId = "12";
    Config::companyId = "301";
    Config::orderSampleInfoId = "140001";
    Config::managerId = "5501";
    Config::isLocked = false;
    Config::photoSort = 0;
    ProductData::m_products.clear();
    ImageData::m_orderPicDescr.clear();
}

void TestPhotoOperationSlowLine::cleanup() {
    ServerPath::setConfigFile(QString());
    ImageData::getInstance()->clearAll();
    ProductData::m_products.clear();
    ImageData::m_orderPicDescr.clear();
    QVERIFY(dropTemporaryDir(m_dir));
}

void TestPhotoOperationSlowLine::largePhotoInformationOverSlowLineArrivesWhole() {
    const QStringList fine{"a.jpg", "b.jpg", "c.jpg"};
    const QString order =
        fixtures::makeOrderFolder(m_dir->path() + "/order", {{"照片", fine}, {"成品", fine}});
    BoxRecorder boxes;
    StandInFixture standIn;
    QVERIFY(standIn.isRunning());
    const QByteArray body = studiodata::photoRecords(kAnswerBytes / 24);
    QVERIFY2(body.size() >= kAnswerBytes && body.size() < Net::kReplyLimit,
             qPrintable(QString::number(body.size())));
    standIn->script("order", "getorderpic", Reply::text(body).paced(kLineRate));
    standIn->route("order", "getpicpath", [order](const standin::Request&) {
        return Reply::ok({{"picpath", order}});
    });

    QElapsedTimer clock;
    clock.start();
    PhotoOperation panel;
    int loads = 0;
    connect(&panel, &PhotoOperation::sendPhotoModel, this, [&loads]() { ++loads; });
    // The line takes 80 s; the bound only catches a hang.
    QTRY_COMPARE_WITH_TIMEOUT(loads, 1, 3 * kHangLimitMs);
    const qint64 took = clock.elapsed();
    qInfo() << "the album showed after" << took << "ms";
    QVERIFY2(took >= qint64(body.size()) * 1000 / kLineRate - 2000, qPrintable(QString::number(took)));
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(standIn->requests("getorderpic").size(), 1);
    QCOMPARE(standIn->requests("getpicpath").size(), 1);
    // The records at the answer's very end were read.
    QCOMPARE(ImageData::getInstance()->findImage("b.jpg").getRect(), QRect(12, 30, 500, 400));
    QCOMPARE(panel.m_trialVideoPaths, QStringList{"/v/t.mp4"});
    QCOMPARE(panel.listWidget()->count(), fine.size());
    QTRY_VERIFY(!panel.isListing());
}

QTEST_MAIN(TestPhotoOperationSlowLine)
#include "tst_photooperation_slowline.moc"
