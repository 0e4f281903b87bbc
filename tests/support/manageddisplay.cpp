/*
 * Starts Xvfb and then openbox as child processes and waits until each reports that it is ready.
 * The server sends its display number through a pipe, and that number is handed to the window
 * manager, which signals by creating a file. DISPLAY changes in the test process only after both
 * are up. The two process ids record what still has to be stopped, with -1 meaning nothing, so the
 * destructor can clean up after a start that failed halfway.
 */
#include "manageddisplay.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace {

const int kStartLimitMs = 30000;

// The program's path on PATH, or an empty text. (No application object exists yet.)
QString findProgram(const char* name) {
    const QStringList dirs = QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':'));
    for (const QString& dir : dirs) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(name);
        // An empty PATH entry is skipped, as it would turn into a path at the file system's root.
        if (!dir.isEmpty() && ::access(QFile::encodeName(path).constData(), X_OK) == 0)
            return path;
    }
    return QString();
}

// In the child of a fork: quiet output, and the program ends with the test process.
void prepareChild() {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
}

void pause20ms() {
    const timespec step{0, 20 * 1000 * 1000};
    ::nanosleep(&step, nullptr);
}

// With WNOHANG waitpid returns 0 while the child runs. A true result has also reaped it, so the id
// must not be used again.
bool exited(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

// The guard matters because kill() with 0 or -1 addresses whole groups of processes. Setting the
// id to -1 afterwards makes a second call do nothing.
void stop(pid_t& pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

}  // namespace

ManagedDisplay::ManagedDisplay() = default;

ManagedDisplay::~ManagedDisplay() {
    // The window manager is a client of the server, so it is stopped first.
    stop(m_windowManager);
    stop(m_server);
    if (!m_readyFile.isEmpty()) {
        QFile::remove(m_readyFile);
        // rmdir takes only an empty folder, so the file is removed before it. Dropping the last
        // path section turns ".../managed-display-abc123/ready" into the folder's path.
        QDir().rmdir(m_readyFile.section(QLatin1Char('/'), 0, -2));
    }
}

bool ManagedDisplay::start() {
    const QString openbox = findProgram("openbox");
    if (openbox.isEmpty()) {
        m_reason = QStringLiteral("openbox is not installed (scripts/install-deps.sh installs it)");
        return false;
    }
    if (findProgram("Xvfb").isEmpty()) {
        m_reason = QStringLiteral("Xvfb is not installed");
        return false;
    }
    if (!startServer() || !startWindowManager(openbox))
        return false;
    // Set last, so a failed start leaves the test's own DISPLAY as it was.
    qputenv("DISPLAY", m_display.toLocal8Bit());
    return true;
}

bool ManagedDisplay::startServer() {
    int fds[2];
    if (::pipe(fds) != 0) {
        m_reason = QStringLiteral("no pipe for Xvfb");
        return false;
    }
    // The child inherits the pipe's write end under the same descriptor number, and exec keeps it
    // open, so the number can be passed as text.
    const QByteArray fd = QByteArray::number(fds[1]);
    // The death signal set in the child follows the thread that forks, so start() belongs on a
    // thread that lives as long as the display is needed.
    m_server = ::fork();
    if (m_server == 0) {
        ::close(fds[0]);
        prepareChild();
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1920x1080x24", "-nolisten",
                 "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (m_server < 0) {
        ::close(fds[0]);
        m_reason = QStringLiteral("Xvfb could not be started");
        return false;
    }
    // The server writes its display number once it accepts clients.
    QByteArray number;
    // The parent has closed its write end, so a server that dies gives end of file and ends the
    // loop early. The 30-second limit applies to each wait for a byte. Reading "99" and a newline
    // leads to display ":99".
    pollfd wait{fds[0], POLLIN, 0};
    while (!number.endsWith('\n') && ::poll(&wait, 1, kStartLimitMs) > 0) {
        char c = 0;
        if (::read(fds[0], &c, 1) != 1)
            break;
        number.append(c);
    }
    ::close(fds[0]);
    if (number.trimmed().isEmpty()) {
        m_reason = QStringLiteral("Xvfb reported no display");
        stop(m_server);
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    return true;
}

bool ManagedDisplay::startWindowManager(const QString& openbox) {
    // openbox runs its start-up command once it manages the screen: that command
    // leaves a file, and the test waits for it.
    QByteArray dir = QDir::tempPath().toLocal8Bit() + "/managed-display-XXXXXX";
    // mkdtemp replaces the X characters in dir itself, so the name is read from it only
    // afterwards.
    if (!::mkdtemp(dir.data())) {
        m_reason = QStringLiteral("no temporary folder");
        return false;
    }
    // Recorded as soon as the folder exists, so the destructor removes it even if openbox fails to
    // start.
    m_readyFile = QString::fromLocal8Bit(dir) + QStringLiteral("/ready");
    const QByteArray startup = "touch " + QFile::encodeName(m_readyFile);
    const QByteArray program = QFile::encodeName(openbox);
    const QByteArray display = m_display.toLocal8Bit();
    m_windowManager = ::fork();
    if (m_windowManager == 0) {
        prepareChild();
        ::setenv("DISPLAY", display.constData(), 1);
        ::execl(program.constData(), "openbox", "--sm-disable", "--startup", startup.constData(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (m_windowManager < 0) {
        m_reason = QStringLiteral("openbox could not be started");
        return false;
    }
    // Counts only the pauses: 1500 rounds of 20 ms make the 30 seconds.
    for (int waited = 0; waited < kStartLimitMs; waited += 20) {
        if (QFile::exists(m_readyFile))
            return true;
        if (exited(m_windowManager)) {
            // The child is already reaped; forgetting its id keeps the destructor from signalling
            // a process that may have been given the same number.
            m_windowManager = -1;
            m_reason = QStringLiteral("openbox ended at start");
            return false;
        }
        pause20ms();
    }
    m_reason = QStringLiteral("openbox did not start within 30 s");
    return false;
}
