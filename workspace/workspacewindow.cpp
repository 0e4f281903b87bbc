/*
 * Builds a parentless workspace and sets its orders and post data after construction, so its
 * constructor cannot use them.
 */
#include "signin/workspacewindow.h"

#include "workspace/selectphotoview.h"

QWidget* makeWorkspaceWindow(const QList<OrderRecord>& orderList, const QByteArray& postData) {
    auto* workspace = new SelectPhotoView(nullptr);
    workspace->m_orderList = orderList;
    workspace->m_postData = postData;
    return workspace;
}
