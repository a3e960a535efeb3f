#pragma once

#include "features/shifts/application/sessions_view.h"
#include "kit/layout/pos_layout.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace velora {

class PageBody;
class PageMobileView;
class PageTable;
class PageTableModel;
class PageTabs;
class PosLayoutScope;
class ProviderContainer;

// The cash sessions page: every shift with its cash figures and what its
// count found, the session open now, statistics, a filter, the table and the
// selected session's card (beside the table on a desktop, under it on a
// tablet, sliding over the page on a phone). It lays out the sessions view
// and forwards taps to it; it changes nothing itself.
class SessionsPage : public QWidget {
    Q_OBJECT
public:
    explicit SessionsPage(ProviderContainer& container, QWidget* parent = nullptr);

    SessionsViewHolder& holder() const { return *m_holder; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void show(const SessionsView& view);
    void showHero(bool moveCash);
    void showBanner(const std::optional<SessionBannerView>& banner);
    void showStats(const QList<SessionStat>& stats);
    void showTable(const SessionsView& view);
    void showDetail(const std::optional<SessionDetailView>& detail);
    void showPhoneDetail(const SessionsView& view);
    void follow(const PosLayout& layout);
    void findScope();
    void chainTabs();

    ProviderContainer& m_container;
    SessionsViewHolder* m_holder;
    std::optional<SessionsView> m_shown;
    PageBody* m_body;
    QVBoxLayout* m_hero;
    QVBoxLayout* m_banner;
    QVBoxLayout* m_stats;
    PageTabs* m_tabs;
    QBoxLayout* m_split;
    QVBoxLayout* m_empty;
    PageTable* m_table;
    PageTableModel* m_model;
    QStringList m_rowIds;
    QWidget* m_detailColumn;
    QVBoxLayout* m_detail;
    QPointer<PageMobileView> m_phone;
    QVBoxLayout* m_phoneBody = nullptr;
    QString m_phoneFor;
    QWidget* m_stamps;
    QHash<QString, QWidget*> m_pills;
    QPointer<PosLayoutScope> m_scope;
    PosLayout m_layout;
    bool m_laidOut = false;
};

}  // namespace velora
