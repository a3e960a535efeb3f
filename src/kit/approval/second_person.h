#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

#include "kit/approval/approver.h"
#include "kit/controls/hover_button.h"

class QLineEdit;
class QVBoxLayout;

namespace velora {

class ModalTextField;

struct SecondPersonOptions {
    SecondPersonAsk ask;
    // The person who asked: never listed, compared by profile id.
    QString requesterId;
    // Their full name, shown in the panel; may be empty.
    QString requesterName;
    QList<Approver> approvers;
    QString pickCaption;
    QString footnote;
};

// The body of an approval by a second person: the ask panel, step 1 (pick an
// approver among the eligible ones, or a notice that there is nobody else),
// step 2 while someone is picked (their code, masked, autofocused) and a
// footnote. It only shows and reports picks; the host keeps the chosen
// approver and the code and checks it. The approver tiles are laid out two per
// line from 340 wide, one per line below.
class SecondPerson : public QWidget {
    Q_OBJECT
public:
    SecondPerson(SecondPersonOptions options, std::function<void(std::optional<Approver>)> onPick,
                 QWidget* parent = nullptr);

    // The approvers that may be listed: every one whose profile id differs
    // from the requester's, in their given order (names are not compared: two
    // people may share a name, and a profile may have none).
    static QList<Approver> eligible(const QList<Approver>& approvers, const QString& requesterId);
    // The avatar colour of the i-th tile.
    static QColor avatarColor(int index);

    // Shows step 2 for `chosen` (none removes it).
    void setChosen(const std::optional<Approver>& chosen);
    std::optional<Approver> chosen() const { return m_chosen; }
    // The code field's line edit while step 2 shows, else null.
    QLineEdit* codeEdit() const;
    QList<HoverButton*> tiles() const;
    // The grid's tiles per line at its current width.
    int tilesPerLine() const;

private:
    SecondPersonOptions m_options;
    QList<Approver> m_eligible;
    std::function<void(std::optional<Approver>)> m_onPick;
    std::optional<Approver> m_chosen;
    QWidget* m_grid = nullptr;
    QWidget* m_step2 = nullptr;
    ModalTextField* m_code = nullptr;
    QVBoxLayout* m_column;
    int m_step2At = 0;
};

}  // namespace velora
