/*
 * Prepares what the user gets when the database's log holds operations that cannot be replayed: a
 * support file, an Arabic message and an error screen with one guarded way on. The support file
 * has to be saved first, because its outcome, a path or an error, is written into the message.
 * Pressing through the guard records the acceptance and then hands control back to the caller,
 * which tries the start again.
 */
#include "app/startup/damaged_log_screen.h"

#include "core/utils/clock.h"

#include "app/startup/startup_error_app.h"
#include "core/database/app_database.h"
#include "core/diagnostics/support_log.h"
#include "core/utils/log_file.h"
#include "core/utils/logger.h"
#include "data/documents/document_exporter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTimer>

namespace velora::startup {

// Each list entry becomes one line, and an empty entry a blank one. Paths stand on lines of their
// own so that StartupErrorApp, which picks the direction line by line, can lay them out left to
// right.
QString damagedLogMessage(const QString& keptCopy, const ExportResult& supportFile) {
    QStringList lines{
        QStringLiteral("تعذّر استرجاع آخر العمليات المسجّلة على هذا الجهاز."),
        QString(),
        QStringLiteral("سجلّ العمليات الأخيرة في قاعدة البيانات تالف، وفيه عمليات تمّت فعلاً "
                       "(مبيعات أو حركات نقدية) لا يمكن إعادتها. لم يُفتح النظام للعمل حتى لا "
                       "يختلف المخزون والنقد عمّا سُلِّم للزبائن."),
        QString(),
        QStringLiteral("نسخة من السجلّ محفوظة في:"),
        QDir::toNativeSeparators(keptCopy),
        QString(),
    };
    // Success needs both the flag and a path; anything else falls to the error text, or to
    // "unknown reason" when there is none.
    if (supportFile.ok && supportFile.path) {
        lines << QStringLiteral("ملف الدعم (فيه ما وُجد في السجلّ):")
              << QDir::toNativeSeparators(*supportFile.path);
    } else {
        lines << QStringLiteral("تعذّر حفظ ملف الدعم: ") +
                     supportFile.error.value_or(QStringLiteral("سبب غير معروف"));
    }
    lines << QString()
          << QStringLiteral(
                 "لا تحذف أي ملف. أرسل ملف الدعم والنسخة إلى الدعم الفني واتصل بهم "
                 "قبل المتابعة، فقد يمكن استرجاع العمليات منها.")
          << QString()
          << QStringLiteral(
                 "المتابعة دون هذه العمليات قرار لصاحب الصيدلية وحده، ويُسجَّل في "
                 "سجلّ النظام.");
    return lines.join(QLatin1Char('\n'));
}

// The error is taken by value because a coroutine keeps its own copy across suspensions, while a
// reference could dangle.
QCoro::Task<ExportResult> saveDamagedLogSupportFile(db::DamagedLogError error) {
    // One reading of the clock serves both the text and the file name, so they agree.
    const QDateTime now = QDateTime::currentDateTime();
    const SupportFacts facts{
        {QStringLiteral("database"), QDir::toNativeSeparators(error.databasePath())},
        {QStringLiteral("wal copy"), QDir::toNativeSeparators(error.keptCopy())},
        {QStringLiteral("wal replay"), error.findings()},
        {QStringLiteral("opened"), QStringLiteral("no: committed operations cannot be replayed")},
    };
    const QString text =
        SupportLog::compose(facts, now, SupportLog::readLogs(logfile::logFilePath()), std::nullopt);
    const DocumentExporter exporter(Clock::system());
    auto saving = exporter.supportLog(text, SupportLog::fileName(now, std::nullopt));
    co_return co_await std::move(saving);
}

// The returned widget has no parent, so the caller must take ownership.
StartupErrorApp* damagedLogScreen(const db::DamagedLogError& error, const ExportResult& supportFile,
                                  std::function<void()> goOn) {
    StartupErrorAction action;
    action.label = QStringLiteral("المتابعة دون العمليات الأخيرة (لصاحب الصيدلية)");
    action.confirmWord = QString::fromUtf16(kDamagedLogGoOnWord);
    action.confirmPrompt =
        QStringLiteral("اكتب «") + action.confirmWord +
        QStringLiteral("» لتأكيد أنك صاحب الصيدلية وأنك تقبل فقدان هذه العمليات");
    action.confirmLabel = QStringLiteral("فتح النظام دون العمليات الأخيرة");
    // Copied out because the action runs long after the caller's error object may be gone.
    const QString databasePath = error.databasePath();
    const QString keptCopy = error.keptCopy();
    const QString findings = error.findings();
    action.run = [databasePath, keptCopy, findings, goOn] {
        // Logged before the acceptance, so the choice is on record even if the next call throws.
        Logger("db").severe(
            QStringLiteral("The owner chose to open %1 without the operations its damaged "
                           "write-ahead log lost (%2); the copy stays at %3")
                .arg(QDir::toNativeSeparators(databasePath), findings,
                     QDir::toNativeSeparators(keptCopy)));
        // Must precede goOn, which opens the database again.
        AppDatabase::acceptDamagedLog(databasePath, keptCopy);
        // Start-up replaces this screen; not from inside its own click.
        QTimer::singleShot(0, qApp, goOn);
    };
    return new StartupErrorApp(damagedLogMessage(keptCopy, supportFile), {action});
}

}  // namespace velora::startup
