#pragma once

#include <qcoro/qcorotask.h>

#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "domain/purchasing/purchase_form_state.h"
#include "domain/purchasing/purchase_records.h"
#include "features/purchasing/application/purchase_line_boxes.h"
#include "features/purchasing/application/purchase_line_editor_view.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velora {

class ProviderContainer;

// What the wide buy screen shows around its add bar and summary: the header
// with its buttons, the lines card's title and, for every line, what its
// table row and its card show besides their boxes.
struct BuyPageView {
    QString draftId;
    bool opening = false;
    QString title;  // "إدخال قائمة شراء" / "إدخال الرصيد الافتتاحي"
    bool showPastLists = false;  // wider than 900
    bool showNewSupplier = false;
    bool showOpening = false;
    QString linesTitle;  // "المواد (3)"
    QList<PurchaseDraftLine> lines;
    QList<PurchaseTableRowView> rows;
    QList<PurchaseLineEditorView> cards;
    // What each line's row and card were worked out from besides the line:
    // its share of the supplier's discount, the opening stock already saved
    // of its product, and the day.
    QList<std::int64_t> shares;
    QList<std::int64_t> saved;
    QDate today;

    friend bool operator==(const BuyPageView&, const BuyPageView&) = default;
};

struct BuyPageSources {
    PurchaseFormState form;
    bool openingOffered = false;
    QHash<QString, std::int64_t> openingSaved;  // pieces by product
    QDate today;
    // "مذخر جديد" writes a supplier: only for who may manage parties.
    bool mayManageParties = false;
};

namespace buy_page_view {

// The layout switches, by the width of the screen (or of the lines card).
inline constexpr int kPhoneMax = 640;  // at most: the phone layout
inline constexpr int kPastListsAbove = 900;
inline constexpr int kAsideAbove = 1180;  // the summary in a side column
inline constexpr int kTableMin = 740;     // the lines card from here: the table

bool phoneLayout(qreal width);
bool tableLayout(qreal cardWidth);

// With `before`, the view last shown: the rows and cards of lines whose
// line and inputs are the same are taken from it, not worked out again.
BuyPageView of(const BuyPageSources& sources, qreal width, const BuyPageView* before = nullptr);

// The message after a past purchase was cloned onto the form.
QString clonedMessage(const PastPurchase& purchase, int gained);

}  // namespace buy_page_view

// The wide buy screen's state and its actions that reach past the add bar
// and the summary: opening-stock mode and cloning a past purchase. While the
// form is in opening mode and the mode stops being offered, the form leaves
// it.
class BuyPageViewHolder : public StateHolder<BuyPageView> {
public:
    explicit BuyPageViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setWidth(qreal width);
    void enterOpening();
    // Puts the lines of a posted purchase on the form (those not on it yet),
    // with its supplier when the form has none; `done` gets the message.
    void clone(const PastPurchase& purchase, std::function<void(QString)> done);
    // The same for the purchase the past-lists dialog gives, once it gives one.
    void cloneWhenChosen(QCoro::Task<std::optional<PastPurchase>> choosing,
                         std::function<void(QString)> done);
    // The line just added, whose row takes the focus; asked once.
    std::optional<int> takeFocusRequest();

private:
    void refresh();
    BuyPageSources sources() const;
    void placeClone(const PastPurchase& purchase, const QList<PurchaseLineRecord>& records,
                    const std::function<void(QString)>& done);

    ProviderContainer& m_container;
    qreal m_width = 1280;
    int m_lines = 0;
    QString m_draft;
    std::optional<int> m_focus;
    std::unique_ptr<ProviderSubscription> m_cloneRead;
    int m_cloneSerial = 0;
};

}  // namespace velora
