// The debug lines of the products folder, which QT_LOGGING_RULES can silence
// ("kestrimo.products.debug=false").
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcProducts)
