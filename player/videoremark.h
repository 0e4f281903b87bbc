// The remark window of one video of the open order: reads the remark the web service
// keeps for the video and sends the edited text back. The order it was opened for is
// kept from the start, so a window left open while another order opens still saves
// to its own.
#pragma once

#include "currentreply.h"

#include <QString>
#include <QWidget>

class QNetworkReply;
class QPushButton;
class QTextEdit;

namespace Ui {
class VideoRemark;
}

class VideoRemark : public QWidget {
    Q_OBJECT

public:
    explicit VideoRemark(QWidget* parent = nullptr);
    ~VideoRemark() override;

    // Titles the window after the video, takes the open order's ids and asks for the
    // stored remark.
    void init(const QString& videoName, int type);
    void postRemark();

    QString videoName() const { return m_videoName; }
    int type() const { return m_type; }
    // ---- read by tests ----
    QTextEdit* textEdit() const;
    QPushButton* confirmButton() const;

private slots:
    void queryVideoRemarkReply(QNetworkReply* reply);
    void on_pushButton_clicked();
    void postVideoRemarkReply(QNetworkReply* reply);

private:
    void requestRemark();

    Ui::VideoRemark* ui;
    // The stored remark's query: answered only while the user has not typed.
    CurrentReply m_storedRemark;
    QString m_videoName;
    int m_type = 0;
    QString m_orderPhotoId;
    QString m_shopId;
    QString m_companyId;
};
