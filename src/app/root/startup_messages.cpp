/*
 * Composes the Arabic texts for failed starts: missing settings, a database that does not open, a
 * key that cannot be had. The two failure functions gather the path and the error's text
 * themselves and pass them to the plain message functions, which take everything as arguments.
 * Finding the path may fail too, so those lookups catch everything and the message is still
 * produced.
 */
#include "app/root/startup_messages.h"
#include "domain/common/bidi_text.h"

#include "core/config/app_support.h"
#include "core/database/database_index_store.h"
#include "core/security/dpapi_key_store.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace velora::startup {

QString configurationMessage(const QStringList& missing) {
    return QStringLiteral("إعدادات الاتصال غير مكتملة.\n\n") + QStringLiteral("القيم الناقصة: ") +
           joinIsolated(missing) + QStringLiteral("\n\n") + QStringLiteral("شغّل التطبيق مع:\n") +
           QString::fromLatin1(kRunCommand) + QStringLiteral("\n\n") +
           QStringLiteral(
               "ملاحظة: هذه قيم تُدمج وقت البناء. تشغيل ملف exe مبني بدون هذا الخيار "
               "يعطي الرسالة نفسها حتى لو كان env.json صحيحاً.") +
           QStringLiteral("\n\n") +
           QStringLiteral("انسخ env.example.json إلى env.json وعبّئ القيم.");
}

QString databaseMessage(const QString& path, const QString& errorText) {
    return QStringLiteral("تعذّر فتح قاعدة البيانات المحلية على هذا الجهاز.\n\n") +
           QStringLiteral(
               "الأسباب المعتادة: تغيّر حساب Windows أو تغيّر الجهاز نفسه — مفتاح "
               "التشفير مرتبط بالحساب والجهاز معاً — أو تلف الملف.\n\n") +
           QStringLiteral("الملف:\n") + path + QStringLiteral("\n\n") +
           QStringLiteral(
               "لا تحذف الملف. قد يحتوي على مبيعات لم تصل إلى الخادم بعد، ولا توجد "
               "نسخة منها في مكان آخر. راجع الدعم الفني ومعه هذه الرسالة.") +
           QStringLiteral("\n\n") + errorText;
}

QString databasePathFor(const std::optional<QString>& folder,
                        const std::optional<DatabaseIndex>& index) {
    const QString first = QString::fromLatin1(DatabaseIndexStore::kFirstDatabase);
    // Without an index the folder is left out as well, and the result is the bare file name. With
    // folder C:/Data and default file b.db, the result on Windows is C:\Data\b.db.
    if (!folder || folder->isEmpty() || !index) {
        return first;
    }
    const QString file = index->defaultFile().value_or(first);
    return QDir::toNativeSeparators(QDir(*folder).filePath(file));
}

namespace {

// The folder and the index as they stand; either is none when it cannot be
// read (the store itself never fails, so only the folder can).
QString _databasePath() {
    // Both start as none, so a throw at either step still leaves something databasePathFor
    // accepts. The catch drops the folder even if it had been found.
    std::optional<QString> folder;
    std::optional<DatabaseIndex> index;
    try {
        folder = appsupport::folder();
        index = DatabaseIndexStore(*folder).read();
    } catch (...) {
        folder.reset();
    }
    return databasePathFor(folder, index);
}

}  // namespace

// Called with the exception still held in the pointer, so it can run after the catch block that
// captured it has ended.
QString databaseFailureMessage(const std::exception_ptr& error) {
    return databaseMessage(_databasePath(), errorText(error));
}

QString keyFileMessage(const QString& folder, const QString& errorText) {
    const QString path = QDir::toNativeSeparators(security::DpapiKeyStore::keyFile(folder));
    const QFileInfo file(security::DpapiKeyStore::keyFile(folder));
    // exists() follows a link to its target, so a link to a vanished file is a symlink that does
    // not exist. A key file that is simply absent is no symlink and gets the general causes
    // instead.
    const bool dangling = file.isSymLink() && !file.exists();
    const QString cause =
        dangling ? QStringLiteral(
                       "هذا الملف رابط يشير إلى ملف غير موجود: نُقل الملف الذي يشير إليه أو حُذف. "
                       "أعِد ذلك الملف إلى مكانه، أو ضع نسخة ملف المفتاح الأصلي مكان الرابط، ثم "
                       "أعد تشغيل البرنامج.")
                 : QStringLiteral(
                       "الأسباب المعتادة: تغيّر حساب Windows أو تغيّر الجهاز نفسه — المفتاح "
                       "مرتبط بالحساب والجهاز معاً — أو تلف الملف. شغّل البرنامج من حساب "
                       "Windows الذي أُعدّ عليه، أو أعِد نسخة سليمة من الملف، ثم أعد تشغيله.");
    return QStringLiteral("تعذّر الحصول على مفتاح تشفير قاعدة البيانات على هذا الجهاز.\n\n") +
           QStringLiteral("ملف المفتاح:\n") + path + QStringLiteral("\n\n") + cause +
           QStringLiteral("\n\n") +
           QStringLiteral(
               "لا تحذف ملف المفتاح ولا ملفات قاعدة البيانات: بدون هذا المفتاح لا تُفتح "
               "المبيعات التي لم تصل إلى الخادم بعد. راجع الدعم الفني ومعه هذه الرسالة.") +
           QStringLiteral("\n\n") + errorText;
}

QString keyFileFailureMessage(const std::exception_ptr& error) {
    QString folder;
    try {
        folder = appsupport::folder();
    } catch (...) {
        // With no folder the message is still built, from an empty one, so the user sees the
        // advice and the error text.
        folder.clear();
    }
    return keyFileMessage(folder, errorText(error));
}

QString errorText(const std::exception_ptr& error) {
    try {
        // An exception_ptr can be inspected only by rethrowing it. A null one must not be
        // rethrown, so it skips to the general text below, as does an exception not derived from
        // std::exception.
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("خطأ غير معروف");
}

}  // namespace velora::startup
