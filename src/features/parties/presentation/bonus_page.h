#pragma once

#include "features/parties/application/bonus_views.h"

#include <QWidget>

class QVBoxLayout;
class QResizeEvent;

namespace velora {

class ProviderContainer;

// The worklist of every open bonus commitment representatives owe: what is
// owed, filters, search and grouping, and on each commitment the action that
// settles it, a new expected date and, with the right, a write-off. Its view
// holder reads the lists and makes the changes; the page lays them out.
class BonusPage : public QWidget {
public:
    explicit BonusPage(ProviderContainer& container, QWidget* parent = nullptr);

private:
    void refresh();
    void showChips(const BonusWorklistView& view);
    QWidget* groupHeader(const BonusWorklistGroup& group);
    QWidget* row(const BonusWorklistRow& row);
    void reschedule(const BonusCommitment& commitment, QWidget* anchor);
    void writeOff(const BonusCommitment& commitment);
    void refused(const QString& text);
    BonusCommitment commitmentOf(const QString& id) const;

    ProviderContainer& m_container;
    BonusWorklistViewHolder* m_view;
    QVBoxLayout* m_body;
    QWidget* m_bars;
    QWidget* m_chips;
    QList<BonusChip> m_shownChips;
    QVBoxLayout* m_list;
    bool m_narrow = false;
};

}  // namespace velora
