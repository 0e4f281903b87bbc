// The selection workspace of the order the search window has just applied to Config.
// The workspace folder defines this function, so the search window names no class of
// it. Made without a parent; it keeps the search's rows and request body, so that
// closing it opens a search window repeating that search. The caller sets its lifetime
// and shows it.
#pragma once

#include "signin/orderrecord.h"

#include <QByteArray>
#include <QList>

class QWidget;

QWidget* makeWorkspaceWindow(const QList<OrderRecord>& orderList, const QByteArray& postData);
