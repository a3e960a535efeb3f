#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include <memory>
#include <optional>

namespace velora {

// Shows a saved file to the person in the system's file manager. The
// platform's own is used unless one is put in (tests put a fake in).
class FolderRevealer {
public:
    virtual ~FolderRevealer() = default;

    // Shows `path` (a file): none once the file manager took it, else the
    // reason it could not be started. Never throws.
    virtual QCoro::Task<std::optional<QString>> reveal(QString path) = 0;

    // Windows Explorer with the file selected; elsewhere the file's folder
    // opened through the desktop's handler of local folders.
    static std::shared_ptr<FolderRevealer> platform();

    // The one in use: the platform's unless set. Null sets the platform's
    // again.
    static std::shared_ptr<FolderRevealer> current();
    static void setCurrent(std::shared_ptr<FolderRevealer> revealer);
};

}  // namespace velora
