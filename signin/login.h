// The sign-in window: the first window of the program. A staff member types a user
// name and password and signs in on the web service; on success the user id and the
// user's shops go into Config, the remembered user file is written and the order
// search window opens. While it is open the window also fills in the remembered user
// and runs the mandatory update check.
#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QString>

class QNetworkReply;

namespace Ui {
class Login;
}

struct ShopEntry {
    QString name;
    QString id;
};

class Login : public QDialog {
    Q_OBJECT
public:
    explicit Login(QWidget* parent = nullptr);
    ~Login() override;

    // What the remembered user file holds.
    struct RememberedUser {
        QString name;
        QString storedPassword;  // the password's Base64 text; empty when none was kept
    };

    // The remembered user file: "user_select.dat" in the working folder.
    static QString userSelectFilePath();
    // Writes the file in one step (a crash never leaves it cut off), readable by its owner
    // only. The password is kept only when withPassword is set. False when it cannot be written.
    static bool writeRememberedUser(const QString& path, const QString& name, const QString& password,
                                    bool withPassword);
    // Reads the file; strings that are missing or cut short stay empty.
    static RememberedUser readRememberedUser(const QString& path);
    // A password as the file keeps it: its bytes in Base64. Latin-1 bytes when every
    // character fits, else UTF-8.
    static QString encodePassword(const QString& password);
    // The password back from its Base64 text.
    static QString decodePassword(const QString& stored);

    // The test web service: a client built against it says so on the sign-in window, and
    // its update check is marked as a test.
    static QString testServerPrefix() { return QStringLiteral("http://test-api.kestrimo.local"); }
    static QString testServerIndexUrl() { return testServerPrefix() + QStringLiteral("/index.php?"); }

    QList<ShopEntry> m_shops;

public slots:
    void clickLogin();
    void finishedSlot(QNetworkReply* reply);
    void on_pushButton_clicked();
    void httpCheckUpdateJson(QJsonObject jsonInfo);

public:
    void loginPost();
    void loadRememberedUser();
    void checkUpdate();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void backToIdle();

    Ui::Login* ui;
    // What the running sign-in sent: the remembered user file keeps these, not what
    // the fields hold by the time the answer comes.
    QString m_sentName;
    QString m_sentPassword;
    bool m_dragging = false;
    QPoint m_lastPos;
};
