/*
 * Defines the static storage behind ProductData, one set per process, all empty at start.
 */
#include "productdata.h"

QList<Product> ProductData::m_products;
QList<Product> ProductData::m_submitProducts;
QString ProductData::m_orderDescr;
QString ProductData::m_urgentDate;
QStringList ProductData::m_pendingPicNames;
QString ProductData::m_replaceOid;
QSet<QString> ProductData::m_usedPhotoNames;
