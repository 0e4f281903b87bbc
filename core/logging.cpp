/*
 * Defines the logging categories and the filter rule that turns off debug lines for categories
 * named "kestrimo." and something after it; other levels stay as they were.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcCore, "kestrimo.core")
Q_LOGGING_CATEGORY(lcWorkspace, "kestrimo.workspace")
Q_LOGGING_CATEGORY(lcSignin, "kestrimo.signin")
Q_LOGGING_CATEGORY(lcCalendar, "kestrimo.calendar")
Q_LOGGING_CATEGORY(lcPlayer, "kestrimo.player")
Q_LOGGING_CATEGORY(lcProducts, "kestrimo.products")
Q_LOGGING_CATEGORY(lcSubmission, "kestrimo.submission")
Q_LOGGING_CATEGORY(lcExpress, "kestrimo.express")
Q_LOGGING_CATEGORY(lcN8, "kestrimo.n8")

void setDefaultLoggingRules() {
    QLoggingCategory::setFilterRules(QStringLiteral("kestrimo.*.debug=false"));
}
