// One logging category per folder, so that QT_LOGGING_RULES can silence a folder's
// debug lines (for example "kestrimo.workspace.debug=false").
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCore)
Q_DECLARE_LOGGING_CATEGORY(lcWorkspace)
Q_DECLARE_LOGGING_CATEGORY(lcSignin)
Q_DECLARE_LOGGING_CATEGORY(lcCalendar)
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
Q_DECLARE_LOGGING_CATEGORY(lcProducts)
Q_DECLARE_LOGGING_CATEGORY(lcSubmission)
Q_DECLARE_LOGGING_CATEGORY(lcExpress)
Q_DECLARE_LOGGING_CATEGORY(lcN8)

// The client's start-up rule: debug lines off, warnings on. A folder's debug lines are
// turned back on from the environment, which Qt applies after this rule, e.g.
// QT_LOGGING_RULES="kestrimo.workspace.debug=true" (or "kestrimo.*.debug=true" for all).
void setDefaultLoggingRules();
