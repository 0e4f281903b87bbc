// What the client asks of the operating system beyond Qt: starting the update program,
// ending its own process and finding the N8 layout tool. One small interface, so that
// tests can put a recorder in its place; the default implementation is the one for this
// system.
#pragma once

#include <QString>
#include <QStringList>

class Platform {
public:
    virtual ~Platform() = default;

    // Name of the update program, without a platform suffix.
    static QString updaterName() { return QStringLiteral("checkUpdate"); }

    // Starts the update program detached with its arguments. False when the program
    // cannot be found or does not start.
    virtual bool startUpdater(const QStringList& arguments) = 0;

    // Ends this process, and only this one, with the exit code: running picture jobs
    // finish first, nothing else is saved and no window is asked to close. Returns only
    // from an implementation that does not really end the process (a test's).
    virtual void endProcess(int exitCode) = 0;

    // Where the N8 layout tool is installed: on Windows its fixed installation path. The
    // panel starts it itself, with its one argument and without a shell. May name a
    // missing file; the caller checks it.
    virtual QString n8ToolPath() const { return windowsN8ToolPath(); }
    static QString windowsN8ToolPath() {
        return QStringLiteral("C:\\Program Files (x86)\\NemoInfo\\N8ViewGo\\N8ViewGo\\ViewGo.exe");
    }

    // The platform in use: the installed one, else the default.
    static Platform& instance();
    // Tests: use this platform (not owned) until it is set back to nullptr.
    static void setInstance(Platform* platform);
};

// The implementation for Linux and other Unix-like systems.
class UnixPlatform : public Platform {
public:
    bool startUpdater(const QStringList& arguments) override;
    void endProcess(int exitCode) override;
    // The key ViewGo of the section [N8] of the client's INI file (the file of the path
    // layer), read at every call; a bare program name is looked up as findProgram does.
    // Empty when the key is missing.
    QString n8ToolPath() const override;

    // Where a program named name is found: first the client's own folder, then the
    // working folder, then the folders of PATH. Empty when none holds an executable
    // file of that name.
    static QString findProgram(const QString& name);
};
