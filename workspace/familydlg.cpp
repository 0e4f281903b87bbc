/*
 * Fills an icon list in two stages: loadTemplates filters the folder's pictures and lists their
 * names at once, then one thumbnail job per picture delivers its icon through the sink of that
 * fill. The stored paths, the list rows and the job indexes share one numbering. That is how an
 * icon finds its row and a double click its path, so the rows must keep the order of
 * m_templatePaths.
 */
#include "familydlg.h"

#include "fileoperation.h"
#include "logging.h"
#include "msgbox.h"
#include "openglwidget.h"
#include "plaintext.h"
#include "thumbnailthread.h"
#include "ui_familydlg.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QListWidgetItem>

// As a child of the chooser the sink cannot outlive it, so the plain pointer is enough.
TemplateIconSink::TemplateIconSink(FamilyDlg* chooser) : QObject(chooser), m_chooser(chooser) {}

void TemplateIconSink::updateThumbIcon(int index, QPixmap pic) {
    m_chooser->updateThumbIcon(index, pic);
}

FamilyDlg::FamilyDlg(QWidget* parent) : QDialog(parent), ui(new Ui::FamilyDlg) {
    ui->setupUi(this);
    // A pane of the workspace, but made as a window first: its native window keeps a title.
    setWindowTitle(QStringLiteral("家居模板"));
    QListWidget* list = ui->listWidget;
    // Larger than any icon, so every icon keeps its own size.
    list->setIconSize(QSize(1000, 1000));
    // Lays the items out again when the pane changes size; the default keeps the earlier layout.
    list->setResizeMode(QListView::Adjust);
    list->setViewMode(QListView::IconMode);
    list->setSpacing(10);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setItemDelegate(new PlainToolTipDelegate(list));
    connect(list, &QListWidget::itemDoubleClicked, this, &FamilyDlg::selectItem);
}

FamilyDlg::~FamilyDlg() {
    delete ui;
}

void FamilyDlg::loadTemplates(const QString& folder) {
    ui->listWidget->clear();
    m_templatePaths.clear();
    // Done before the folder is checked, so a refused folder also ends the earlier fill. Deleting
    // the sink resets the QPointer, so a second call after an early return does not delete it
    // twice.
    if (m_iconSink)
        delete m_iconSink.data();

    // A relative path means the template root was never set: never list the working folder.
    if (folder.isEmpty() || QDir::isRelativePath(folder) || !QFileInfo(folder).isDir()) {
        MsgBox::information(this, QStringLiteral("警告"),
                            QStringLiteral("家具效果模板目录不存在!\n") + folder);
        return;
    }

    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"), QStringLiteral("*.bmp")},
        QDir::Files, QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    for (const QFileInfo& entry : entries) {
        const QString path = entry.filePath();
        QString why;
        // Checked before the rows are numbered, so a skipped picture leaves no gap between paths,
        // rows and job indexes. Only the outcome and the reason are wanted here, hence no frame
        // output.
        if (!OpenGlWidget::readFrames(OpenGlWidget::frameFilePath(path), nullptr, &why)) {
            qCDebug(lcWorkspace) << "template skipped:" << path << why;
            continue;
        }
        paths << path;
    }
    if (paths.isEmpty())
        return;

    fillList(paths);
    m_iconSink = new TemplateIconSink(this);
    for (int i = 0; i < paths.size(); ++i)
        ThumbnailThread::start(nullptr, new ThumbnailThread(paths.at(i), i, m_iconSink.data()));
}

void FamilyDlg::fillList(const QStringList& paths) {
    ui->listWidget->clear();
    m_templatePaths = paths;
    for (const QString& path : paths) {
        const QString name = FileOperation::fileNameLowerSuffix(path);
        auto* item = new QListWidgetItem(name);
        item->setToolTip(name);
        item->setSizeHint(QSize(100, 130));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        ui->listWidget->addItem(item);
    }
}

void FamilyDlg::updateThumbIcon(int index, QPixmap pic) {
    // The list gives null for a row it does not have, so an icon with no matching row is ignored.
    QListWidgetItem* item = ui->listWidget->item(index);
    if (index < 0 || !item)
        return;
    item->setIcon(QIcon(pic));
}

void FamilyDlg::selectItem(QListWidgetItem* item) {
    const int row = ui->listWidget->row(item);
    if (row < 0 || row >= m_templatePaths.size())
        return;
    // The signal takes a non-const reference, so it gets a copy: a directly connected slot that
    // writes to it leaves the stored path unchanged.
    QString path = m_templatePaths.at(row);
    emit sendFamilyBigPicPath(path);
}
