// The production requirement editor. In product mode it shows a product's
// requirement text with its pages, added pages, quantity and sheets, so one
// confirmation hands back all five; in text-only mode it edits one text alone (the
// order's overall requirement). It only collects the input: the opener applies and
// posts what productReq carries. A window of its own, deleted when closed.
#pragma once

#include "product.h"

#include <QString>
#include <QWidget>

namespace Ui {
class ProductRequirement;
}

class ProductRequirement : public QWidget {
    Q_OBJECT

public:
    enum Mode { ProductMode = 0, TextOnlyMode = 1 };

    explicit ProductRequirement(QWidget* parent = nullptr);
    ~ProductRequirement() override;

    void setProduct(int mode, Product product);
    void setRequirementInfo(int mode, QString descr, QString pnumber, QString number, QString pagenumber,
                            QString goodtypeid, QString addpage, bool isexist, bool hasParent);

    int m_mode = ProductMode;

signals:
    void productReq(QString req, QString page, QString number, QString zhangshu, QString addPage);

private slots:
    void on_pushButton_clicked();

private:
    Ui::ProductRequirement* ui;
};
