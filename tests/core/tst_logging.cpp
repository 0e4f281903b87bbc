// The start-up logging rule: a studio's terminal shows warnings, not debug lines, and
// QT_LOGGING_RULES turns a folder's debug lines back on. Each case runs in a child
// process of this test, since Qt reads the environment's rules once per process.
#include "logging.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <cstdio>

class TestLogging : public QObject {
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
};

void TestLogging::rules_data() {
    QTest::addColumn<QString>("environment");  // QT_LOGGING_RULES, or empty for none
    QTest::addColumn<QString>("expected");     // workspace debug, n8 debug, workspace warning
    QTest::newRow("default") << "" << "debug:0 0 warning:1";
    QTest::newRow("one folder on") << "kestrimo.workspace.debug=true" << "debug:1 0 warning:1";
    QTest::newRow("all on") << "kestrimo.*.debug=true" << "debug:1 1 warning:1";
}

void TestLogging::rules() {
    QFETCH(QString, environment);
    QFETCH(QString, expected);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_LOGGING_RULES");
    env.remove("QT_LOGGING_CONF");
    if (!environment.isEmpty())
        env.insert("QT_LOGGING_RULES", environment);
    env.insert("KESTRIMO_LOGGING_PROBE", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(kHangLimitMs));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), expected);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("KESTRIMO_LOGGING_PROBE")) {
        setDefaultLoggingRules();
        std::printf("debug:%d %d warning:%d\n", int(lcWorkspace().isDebugEnabled()), int(lcN8().isDebugEnabled()),
                    int(lcWorkspace().isWarningEnabled()));
        return 0;
    }
    TestLogging test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logging.moc"
