// The room-effect template chooser: the template pictures of one room-type folder as
// an icon list. A double click hands the picture's path on to the room view.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

class QListWidgetItem;
class FamilyDlg;

namespace Ui {
class FamilyDlg;
}

// Receives the icons of one fill of the chooser only: a new fill replaces it, so icons
// of an earlier folder never land on the rows of the new one.
class TemplateIconSink : public QObject {
    Q_OBJECT

public:
    explicit TemplateIconSink(FamilyDlg* chooser);

public slots:
    void updateThumbIcon(int index, QPixmap pic);

private:
    FamilyDlg* m_chooser;
};

class FamilyDlg : public QDialog {
    Q_OBJECT

public:
    explicit FamilyDlg(QWidget* parent = nullptr);
    ~FamilyDlg() override;

    // Lists the template pictures ("*.jpg", "*.jpeg", "*.png", "*.bmp", any case) of the
    // folder, sorted by name without regard to case, and starts one icon job per picture.
    // A picture whose frame file is missing or malformed is left out (a debug line). A
    // missing folder, or no template root at all, is told in a box.
    void loadTemplates(const QString& folder);
    // One item per path, after clearing the list.
    void fillList(const QStringList& paths);

    const QStringList& templatePaths() const { return m_templatePaths; }

signals:
    void sendFamilyBigPicPath(QString& picpath);

public slots:
    void updateThumbIcon(int index, QPixmap pic);
    void selectItem(QListWidgetItem* item);

private:
    Ui::FamilyDlg* ui;
    QStringList m_templatePaths;
    QPointer<TemplateIconSink> m_iconSink;
};
