/*
 * Puts a fixed mark before a void reason and takes it off again; text without the mark comes back
 * unchanged.
 */
#include "domain/documents/document_void.h"

namespace velora {

namespace {
const QString& documentVoidMark() {
    static const QString mark = QStringLiteral("ملغى · ");
    return mark;
}
}  // namespace

QString DocumentVoid::logValue(const QString& reason) {
    return documentVoidMark() + reason;
}

QString DocumentVoid::reasonOf(const QString& logged) {
    if (logged.startsWith(documentVoidMark()))
        return logged.mid(documentVoidMark().size());
    return logged;
}

}  // namespace velora
