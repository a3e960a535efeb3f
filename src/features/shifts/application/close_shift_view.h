#pragma once

#include "core/providers/state_holder.h"
#include "data/documents/open_terminal.h"
#include "domain/session/shift_figures.h"
#include "features/shifts/application/shift_action.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

class ProviderContainer;

// What the close-shift dialog shows. The dialog lays it out and nothing else:
// which stage, the figures, what is enabled, the notes and their texts.
struct CloseShiftView {
    enum class Stage { loading, form, receipt };
    Stage stage = Stage::loading;

    QString shiftNo;
    std::int64_t salesCount = 0;
    std::int64_t movementIqd = 0;
    std::optional<std::int64_t> balanceIqd;  // none until the drawer is read

    // The optional count, as typed, and what it says against the drawer.
    bool counting = false;
    QString countText;
    QString noteText;
    std::optional<std::int64_t> varianceIqd;  // counted − balance, when both are known
    bool noteShown = false;                   // a difference asks for its reason

    bool busy = false;
    bool handOverEnabled = false;
    bool cancelEnabled = true;

    std::optional<QString> pendingNote;  // uploads still waiting
    std::optional<QString> error;        // the last refusal, unchanged
    std::optional<QString> rightsNote;   // the right the person lacks

    // The way to the day close: shown to people who may end the day, usable
    // unless another drawer of the day is open or the drawer traded since.
    bool endDayShown = false;
    bool endDayEnabled = false;
    std::optional<QString> endDayWhy;

    std::optional<ShiftClosed> receipt;

    friend bool operator==(const CloseShiftView&, const CloseShiftView&) = default;
};

// Everything the view is made of, read from the providers.
struct CloseShiftSources {
    std::optional<ShiftSummary> summary;  // none while it loads or without an open shift
    std::optional<std::int64_t> balanceIqd;
    bool ownShift = false;  // opened by the person at the till
    ShiftActionState action;
    std::int64_t pendingUploads = 0;
    bool mayCloseOwn = false;
    bool mayCloseAny = false;
    bool mayCloseDay = false;
    QList<OpenTerminal> openDrawers;  // of the day-close date
    bool tradedSince = false;
};

// What the person has done in the dialog.
struct CloseShiftInput {
    bool counting = false;
    QString countText;
    QString noteText;
    bool closedHere = false;  // the hand-over was started from this dialog
};

namespace close_shift_view {

// The view of `sources` and `input`.
CloseShiftView of(const CloseShiftSources& sources, const CloseShiftInput& input);

// "الصندوق مطابق", "نقص 500 د.ع", "زيادة 250 د.ع".
QString varianceText(std::int64_t varianceIqd);

}  // namespace close_shift_view

// The close-shift dialog's state: it listens to the providers the view is made
// of, keeps what the person typed, and holds the dialog's actions.
class CloseShiftViewHolder : public StateHolder<CloseShiftView> {
    Q_OBJECT
public:
    explicit CloseShiftViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void toggleCount();
    void setCountText(const QString& text);
    void setNoteText(const QString& text);
    // Hands the shift over with the count and note typed; does nothing while
    // the view does not allow it.
    void handOver();
    // The receipt was confirmed: the action goes back to idle.
    void confirmReceipt();

    // The day the end of day would seal and today's business date, for the
    // confirmation before leaving for the day close.
    QString endDayDate() const;
    QString today() const;
    void goToDayClose();

private:
    CloseShiftSources read();
    void refresh();

    ProviderContainer& m_container;
    CloseShiftInput m_input;
    bool m_watchingTraded = false;
};

}  // namespace velora
