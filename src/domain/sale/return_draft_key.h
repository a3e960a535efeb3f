#pragma once

#include <QString>

namespace velora {

// The id a return sheet posts its draft under. It is made when the sheet
// opens and kept through refusals and errors, so a confirm repeated after a
// failure that came after the commit (a lost answer) replays the return it
// already posted instead of posting a second one; only a posted return makes
// the next draft of the sheet a new document.
class ReturnDraftKey {
public:
    ReturnDraftKey();

    const QString& id() const { return m_id; }
    // The draft under the current id was posted: the next one gets a new id.
    void posted();

private:
    QString m_id;
};

}  // namespace velora
