#include "core/update/update_service.h"

#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace velora {

namespace {

class SystemInstallerLauncher final : public InstallerLauncher {
public:
    void startDetached(const QString& program, const QStringList& arguments) override {
#ifndef Q_OS_WIN
        // The verified file came down as data: only its owner may run it.
        if (!QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner)) {
            throw std::runtime_error(
                ("Cannot make the installer executable: " + program).toStdString());
        }
#endif
        // An argument list, never a command line for a shell.
        if (!QProcess::startDetached(program, arguments)) {
            throw std::runtime_error(
                ("The installer could not be started: " + program).toStdString());
        }
    }
};

class SystemProcessExit final : public ProcessExit {
public:
    [[noreturn]] void exit(int code) override {
        // The log file is written line by line; what the console buffers goes now.
        std::fflush(nullptr);
        std::_Exit(code);
    }
};

}  // namespace

InstallerLauncher& InstallerLauncher::system() {
    static SystemInstallerLauncher launcher;
    return launcher;
}

ProcessExit& ProcessExit::system() {
    static SystemProcessExit exit;
    return exit;
}

}  // namespace velora
