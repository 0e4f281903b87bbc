// The crop-size chooser of the large view: the shop's crop proportions from the web
// service, plus the sizes the user adds or removes while the workspace is open. A
// click tries a size on the photo, a double click takes it and closes the chooser.
// Nothing the user adds or removes is ever sent to the web service.
#pragma once

#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QString>

class QNetworkReply;
class QShortcut;

namespace Ui {
class TrimDlg;
}

// One crop proportion. width and height are not pixels: the frame laid on the photo
// has height / width equal to height / width here. A side of 0 or less means no frame.
struct TrimSize {
    int width = 0;
    int height = 0;
    bool type = false;  // true: ellipse ("圆形"), false: rectangle ("矩形")

    bool operator==(const TrimSize& other) const {
        return width == other.width && height == other.height && type == other.type;
    }
};

class TrimDlg : public QDialog {
    Q_OBJECT

public:
    explicit TrimDlg(QWidget* parent = nullptr);
    ~TrimDlg() override;

    // Asks the web service for the shop's crop sizes: done by the constructor, and again
    // each time the chooser is shown until an answer has listed them (an opening while
    // the service did not answer leaves no empty chooser behind). Not while one is out.
    void getCutSize();

    // The entries in the order of the list's rows.
    const QList<TrimSize>& sizes() const { return m_sizes; }
    // The text of a row: "矩形：宽5/高7" or "圆形：宽5/高7".
    static QString rowText(const TrimSize& size);

signals:
    void SendSelectedrcPara(int width, int height, bool type);
    void cancelEditPhoto();

public slots:
    void GetrcPara(int width, int height, bool type);

private slots:
    void on_DeleteButton_clicked();
    void on_AddButton_clicked();
    void on_CANCELBUTTON_clicked();
    void on_OKSELECTEBUTTON_clicked();
    void on_listWidget_clicked(QModelIndex index);
    void on_listWidget_doubleClicked(QModelIndex index);
    void queryCallBack(QNetworkReply* reply);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void appendSize(const TrimSize& size);

    Ui::TrimDlg* ui;
    QList<TrimSize> m_sizes;
    QShortcut* m_returnShortcut = nullptr;
    // The service's sizes have been listed; the request for them while one is out.
    bool m_sizesListed = false;
    QPointer<QNetworkReply> m_asking;
};
