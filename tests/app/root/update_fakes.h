/*
 * Lets update tests run the download and install steps without a network or a started installer. A
 * test sets up FakeDownloads and takes its steps(): the download step makes a FakeTransfer, which
 * reads the settings when it runs and writes the bytes to a file, and the install step passes that
 * file to UpdateService::install with the recording launcher and exit. Transfers and steps hold
 * references to the FakeDownloads, launcher and exit, so these must outlive them.
 */
#pragma once

// The update screen's doubles: an offer of a small installer, a download
// that delivers it (or fails, or waits until released or cancelled) and the
// self-update's real install with a recording launcher and exit.

#include "app/startup/update_steps.h"
#include "core/update/update_service.h"

#include <qcoro/qcorotimer.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velora::update_fakes {

inline QString sha256Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Size and hash are taken from the same bytes, so the offer matches a download that delivers them;
// "MZ installer" gives a size of 12.
inline UpdateOffer offerOf(const QByteArray& installer, bool required,
                           QString notes = QStringLiteral("إصلاح طباعة الفاتورة\nتسريع البحث")) {
    PlatformRelease release;
    release.version = QStringLiteral("1.0.6");
    release.build = 23;
    // A required offer sets the lowest accepted build to the release's own, 23, so a running build
    // 22 falls below it; 0 rules no build out.
    release.minBuild = required ? 23 : 0;
    release.file = QStringLiteral("dl/velora-23.exe");
    release.size = installer.size();
    release.sha256 = sha256Of(installer);
    release.notes = std::move(notes);
    return {
        .release = release,
        .required = required,
        .downloadUrl = QUrl(QStringLiteral("https://releases.invalid/velora/dl/velora-23.exe"))};
}

class RecordingLauncher : public InstallerLauncher {
public:
    void startDetached(const QString& program, const QStringList& arguments) override {
        // Recorded before the refusal, so a start that fails is still counted.
        calls.emplace_back(program, arguments);
        if (refuse) {
            throw std::runtime_error("The installer could not be started: " +
                                     program.toStdString());
        }
    }
    std::vector<std::pair<QString, QStringList>> calls;
    bool refuse = false;
};

class RecordingExit : public ProcessExit {
public:
    // Unlike a real exit this returns, so the caller's code after it still runs.
    void exit(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

// Declared ahead because `live` needs only the pointer type; release() and steps() need the whole
// class and are defined below it.
class FakeTransfer;

// What the downloads of one test deliver, and what they were asked.
struct FakeDownloads {
    FakeDownloads(QString folder_, QByteArray bytes_)
        : folder(std::move(folder_)), bytes(std::move(bytes_)) {}

    QString folder;
    QByteArray bytes;
    // Runs wait after their first progress until released or cancelled.
    bool hold = false;
    // Runs fail with this UpdateFailure message, or with a plain error.
    std::optional<QString> failure;
    std::optional<std::string> plainError;
    int runs = 0;
    int cancels = 0;
    std::vector<FakeTransfer*> live;

    void release();
    QString file() const { return QDir(folder).filePath(QStringLiteral("velora-23.exe")); }
    UpdateSteps steps(RecordingLauncher& launcher, RecordingExit& exit);
};

class FakeTransfer final : public UpdateTransfer {
public:
    // Enters itself in the owner's list, which does not own it; the destructor takes it out again
    // so that release() never meets a dead transfer.
    FakeTransfer(FakeDownloads& owner, std::int64_t size) : m_owner(owner), m_size(size) {
        m_gate.setSingleShot(true);
        m_owner.live.push_back(this);
    }
    ~FakeTransfer() override { std::erase(m_owner.live, this); }

    QCoro::Task<QString> run(UpdateDownload::Progress progress) override {
        ++m_owner.runs;
        if (m_owner.hold) {
            // Half of the size is reported before the wait, for example 6 of 12 bytes, so a held
            // download shows progress.
            progress(m_size / 2, m_size);
            // Until released or cancelled (an idle timer is no wait at all).
            m_gate.start(3'600'000);
            co_await m_gate;
        }
        // Release and cancel both end the wait through the same timer, so only the flag tells them
        // apart. It is tested first: a cancelled run reports the cancel even if a failure is set.
        if (m_cancelled) {
            throw UpdateTransferCancelled{};
        }
        if (m_owner.failure) {
            throw UpdateFailure(*m_owner.failure);
        }
        if (m_owner.plainError) {
            throw std::runtime_error(*m_owner.plainError);
        }
        // The folder may not exist before the first download, and opening a file does not create
        // it.
        QDir().mkpath(m_owner.folder);
        QFile out(m_owner.file());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(m_owner.bytes) != m_owner.bytes.size()) {
            throw std::runtime_error("cannot write the fake installer");
        }
        // Closed before the path is handed on, so that all bytes are in the file when the
        // installer step reads it.
        out.close();
        progress(m_size, m_size);
        co_return m_owner.file();
    }
    void cancel() override {
        ++m_owner.cancels;
        m_cancelled = true;
        // The timer fires on a later turn of the event loop, so the waiting run resumes after
        // cancel() has returned, not inside it.
        m_gate.start(0);
    }
    void release() { m_gate.start(0); }

private:
    FakeDownloads& m_owner;
    std::int64_t m_size;
    QTimer m_gate;
    bool m_cancelled = false;
};

inline void FakeDownloads::release() {
    // Each release only starts a timer, so no transfer resumes or leaves the list while the loop
    // walks it.
    for (FakeTransfer* transfer : live) {
        transfer->release();
    }
}

inline UpdateSteps FakeDownloads::steps(RecordingLauncher& launcher, RecordingExit& exit) {
    return {
        .download = [this](const UpdateOffer& offer) -> std::unique_ptr<UpdateTransfer> {
            return std::make_unique<FakeTransfer>(*this, offer.release.size);
        },
        .install = [&launcher, &exit](QString file, PlatformRelease release) -> QCoro::Task<> {
            // Returns the install's own task without awaiting it, so the lambda is no coroutine
            // and its captures are not needed once the call is made.
            return UpdateService::install(std::move(file), std::move(release), launcher, exit);
        },
    };
}

}  // namespace velora::update_fakes
