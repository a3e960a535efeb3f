#pragma once

#include "core/providers/state_holder.h"
#include "data/purchasing/purchase_repository.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velora {

class ProviderContainer;

// What the opening-stock banner shows: the saved progress and whether the
// entry can be finished from here.
struct OpeningBannerView {
    bool panelShown = false;          // something was saved already
    QString progressText;             // "12 مادة · 340 قطعة · 1,250,000 د.ع"
    std::optional<QString> lastSave;  // "آخر حفظ: اليوم 09:05"
    bool finishShown = false;         // the entry was started and not finished
    int lineCount = 0;                // lines typed but not saved yet
    OpeningProgress progress;

    friend bool operator==(const OpeningBannerView&, const OpeningBannerView&) = default;
};

// The question the finish button asks: with unsaved lines only a warning
// (nothing is finished whatever the answer), else the confirmation itself.
struct OpeningFinishPrompt {
    bool warnOnly = false;
    QString title;
    QString message;
    QString confirm;
    std::optional<QString> consequence;

    friend bool operator==(const OpeningFinishPrompt&, const OpeningFinishPrompt&) = default;
};

namespace opening_banner_view {

// The view of the progress (none while loading), the in-progress flag (none
// while loading) and the form's line count; `now` in local time.
OpeningBannerView of(const std::optional<OpeningProgress>& progress,
                     const std::optional<bool>& inProgress, int lineCount, const QDateTime& now);

OpeningFinishPrompt finishPrompt(const OpeningProgress& progress, int lineCount);

}  // namespace opening_banner_view

// The banner's state and actions.
class OpeningBannerViewHolder : public StateHolder<OpeningBannerView> {
public:
    explicit OpeningBannerViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    // Back to an ordinary purchase; the opening entry stays open.
    void backToPurchase();
    OpeningFinishPrompt finishPrompt() const;
    // Finishes the opening entry; only after the confirmation was answered yes.
    void finish();

private:
    void refresh();

    ProviderContainer& m_container;
};

}  // namespace velora
