#include "login.h"

#include "logging.h"
#include "ownedwindow.h"
#include "ui_login.h"

#include "config.h"
#include "fileoperation.h"
#include "formbody.h"
#include "httprequest.h"
#include "msgbox.h"
#include "platform.h"
#include "searchorder.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QScreen>
#include <QSslSocket>
#include <QTextCodec>

namespace {
// The stream format of the remembered user file (the Qt 4.4 data stream).
constexpr int kStreamVersion = 10;
}  // namespace

// The pictures live in the application library, which is static: the resource must
// be registered by name or the linker may leave it out of the program.
static void ensureLoginPictures() {
    static const bool registered = []() {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    Q_UNUSED(registered);
}

Login::Login(QWidget* parent) : QDialog(parent), ui(new Ui::Login) {
    ensureLoginPictures();
    ui->setupUi(this);
    Config::showN8Buttons = true;

    setWindowFlags(Qt::FramelessWindowHint);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->virtualGeometry();
        Config::screenWidth = desktop.width();
        Config::screenHeight = desktop.height();
        // A frameless window that the window manager places is where the manager put it,
        // but the program never learns where: boxes over it would open at the screen's
        // corner. Placed by the program, in the middle of the screen, it is known.
        QRect placed(QPoint(0, 0), size());
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }

    ui->lb_version->setText(QStringLiteral("Kestrimo-选片系统 ") + Config::version);
    ui->lb_version->setStyleSheet(QStringLiteral("color: white"));

    connect(ui->okButton, &QPushButton::clicked, this, &Login::clickLogin);

    ui->password->setPlaceholderText(QStringLiteral("密码"));
    ui->ceshiLb->setVisible(Config::indexUrl.contains(testServerPrefix()));
    ui->ceshiLb->setStyleSheet(QStringLiteral("color: white"));

    ui->label_pic->setPixmap(QPixmap(QStringLiteral(":/login/Image/Login/login_bg.png")));
    ui->label_name->setPixmap(QPixmap(QStringLiteral(":/login/Image/Login/user_icon.png")));
    ui->label_pw->setPixmap(QPixmap(QStringLiteral(":/login/Image/Login/pass_icon.png")));

    // Neither field shows a text cursor until the user clicks or tabs into it.
    ui->label_name->setFocus();

    loadRememberedUser();
    checkUpdate();
}

Login::~Login() {
    delete ui;
}

// ---- sign-in ----

void Login::clickLogin() {
    const char* missing = nullptr;
    if (ui->username->text().isEmpty())
        missing = "未输入用户名";
    else if (ui->password->text().isEmpty())
        missing = "未输入密码";
    if (missing) {
        MsgBox::show(this, QMessageBox::Information, QStringLiteral("警告"), QString::fromUtf8(missing),
                     QMessageBox::Yes, QMessageBox::Yes);
        return;
    }
    loginPost();
}

void Login::loginPost() {
    ui->okButton->setEnabled(false);
    setWindowTitle(QStringLiteral("正在登录..."));
    m_sentName = ui->username->text();
    m_sentPassword = ui->password->text();
    const FormBody body = FormBody()
                              .add("username", m_sentName)
                              .add("password", m_sentPassword)
                              .add("version", Config::version)
                              .add("token", Config::token);
    QNetworkReply* reply = Net::postForm(this, Config::urlLoginNew, body, "url==", "postData==");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { finishedSlot(reply); });
}

void Login::backToIdle() {
    ui->okButton->setEnabled(true);
    setWindowTitle(QStringLiteral("登录"));
}

void Login::finishedSlot(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError)
        qCDebug(lcSignin) << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
                          << reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QString(), &obj, this);
    if (outcome != ReplyCheck::Ok) {
        if (outcome == ReplyCheck::Refused)
            ui->password->clear();
        backToIdle();
        return;
    }

    Config::uid = obj.value(QLatin1String("uid")).toString();
    const QJsonArray shops = obj.value(QLatin1String("shop_data")).toArray();
    for (const QJsonValue& value : shops) {
        const QJsonObject shop = value.toObject();
        m_shops.append(ShopEntry{shop.value(QLatin1String("name")).toString(),
                                 shop.value(QLatin1String("id")).toString()});
    }

    const QString path = userSelectFilePath();
    if (!writeRememberedUser(path, m_sentName, m_sentPassword, ui->checkBox->isChecked()))
        qCDebug(lcSignin) << "cannot write the remembered user file" << path;

    for (const ShopEntry& shop : qAsConst(m_shops)) {
        Config::shopNames.append(shop.name);
        Config::shopIds.append(shop.id);
    }

    // The search window is on screen before this one goes, so the program never finds
    // itself without a window and never ends on the way.
    auto* search = OwnedWindow::open(new SearchOrder(nullptr), this);
    search->showMaximized();
    close();
}

void Login::on_pushButton_clicked() {
    close();
}

// ---- the remembered user file ----

QString Login::userSelectFilePath() {
    return QDir::currentPath() + QStringLiteral("/user_select.dat");
}

QString Login::encodePassword(const QString& password) {
    bool latin1 = true;
    for (const QChar c : password) {
        if (c.unicode() > 0xff) {
            latin1 = false;
            break;
        }
    }
    const QByteArray bytes = latin1 ? password.toLatin1() : password.toUtf8();
    return QString::fromLatin1(bytes.toBase64());
}

QString Login::decodePassword(const QString& stored) {
    const QByteArray bytes = QByteArray::fromBase64(stored.toLatin1());
    // The writer keeps UTF-8 only for a password that Latin-1 cannot hold, so UTF-8 is
    // taken when the bytes are valid UTF-8 and give such a character; anything else
    // (every ASCII password, every file of earlier versions) reads as Latin-1.
    QTextCodec::ConverterState state;
    const QString utf8 =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0) {
        for (const QChar c : utf8) {
            if (c.unicode() > 0xff)
                return utf8;
        }
    }
    return QString::fromLatin1(bytes);
}

bool Login::writeRememberedUser(const QString& path, const QString& name, const QString& password,
                                bool withPassword) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << name;
    if (withPassword)
        out << encodePassword(password);
    if (out.status() != QDataStream::Ok)
        return false;
    return FileOperation::writeFile(path, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

Login::RememberedUser Login::readRememberedUser(const QString& path) {
    RememberedUser user;
    QFile file(path);
    if (file.size() == 0 || !file.open(QIODevice::ReadOnly))
        return user;
    QDataStream in(&file);
    in.setVersion(kStreamVersion);
    in >> user.name;
    if (in.status() != QDataStream::Ok)
        user.name.clear();
    in >> user.storedPassword;
    if (in.status() != QDataStream::Ok)
        user.storedPassword.clear();
    return user;
}

void Login::loadRememberedUser() {
    const QString path = userSelectFilePath();
    if (QFileInfo(path).size() == 0)
        return;
    const RememberedUser user = readRememberedUser(path);
    ui->checkBox->setChecked(!user.name.isEmpty() && !user.storedPassword.isEmpty());
    ui->username->setText(user.name);
    const QString password = decodePassword(user.storedPassword);
    if (!password.isEmpty())
        ui->password->setText(password);
}

// ---- the update check ----

void Login::checkUpdate() {
    qCDebug(lcSignin) << "sslversion: " << QSslSocket::sslLibraryVersionString();
    // The update check below goes through this same manager, the thread's.
    qCDebug(lcSignin) << Net::serviceManager()->supportedSchemes();
    qCDebug(lcSignin) << QSslSocket::supportsSsl();

    FormBody body;
    body.add("type", "zembrakNextChoosePhoto");
    if (Config::indexUrl == testServerIndexUrl())
        body.add("test", "1");
    body.add("number", Config::version).add("token", Config::token);
    // The request goes with this window; an answer can only matter while it exists.
    HttpRequest* request = HttpRequest::startNetRequest(Config::urlCheckUpdate, body, true, this);
    connect(request, &HttpRequest::netSuccessInfo, this, &Login::httpCheckUpdateJson);
}

void Login::httpCheckUpdateJson(QJsonObject jsonInfo) {
    if (!ReplyCheck::isSuccess(jsonInfo))
        return;
    const QJsonObject data = jsonInfo.value(QLatin1String("data")).toObject();
    qCDebug(lcSignin) << "appJson==" << data;
    const auto text = [&data](const char* key) { return data.value(QLatin1String(key)).toString(); };
    const QString fileName = text("file_name");

    // Only the file's own name: the service's name never reaches outside the working folder.
    QString baseName = fileName.mid(
        qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (baseName == QLatin1String(".") || baseName == QLatin1String(".."))
        baseName.clear();
    const QString localPath = QDir::currentPath() + QLatin1Char('/') + baseName;
    qCDebug(lcSignin) << "current Path:" << localPath;

    const QMessageBox::StandardButton answer = MsgBox::show(
        this, QMessageBox::Information, QStringLiteral("选片系统温馨提示"),
        QStringLiteral("升级需要关闭程序"), QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    Platform& platform = Platform::instance();
    if (answer == QMessageBox::Yes) {
        const QStringList arguments{
            text("application_name"), text("number"), text("time"), fileName, text("path"), localPath,
            text("file_size")};
        if (!platform.startUpdater(arguments)) {
            // The update stays mandatory: the client ends all the same, but says why
            // nothing else happens.
            MsgBox::show(this, QMessageBox::Warning, QStringLiteral("选片系统温馨提示"),
                         QStringLiteral("无法启动升级程序，请联系管理员安装新版本后再使用。"),
                         QMessageBox::Ok, QMessageBox::Ok);
        }
    }
    platform.endProcess(0);
}

// ---- moving the frameless window ----

void Login::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_lastPos = event->globalPos();
    }
    QDialog::mousePressEvent(event);
}

void Login::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        move(pos() + event->globalPos() - m_lastPos);
        m_lastPos = event->globalPos();
    }
    QDialog::mouseMoveEvent(event);
}

void Login::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}
