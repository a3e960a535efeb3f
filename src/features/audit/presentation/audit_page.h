#pragma once

#include <QWidget>

namespace velora {

class AuditPageHolder;
class AuditList;
class PageBody;
class ProviderContainer;

// The activity log ("سجل النشاط"): the note strip, the filters, the failed-PIN
// banners and the events of the chosen range by day; a row opens its detail
// pane. It writes nothing.
class AuditPage : public QWidget {
    Q_OBJECT
public:
    explicit AuditPage(ProviderContainer& container, QWidget* parent = nullptr);

    AuditPageHolder& holder() const { return *m_holder; }
    AuditList* list() const { return m_list; }

private:
    void rebuild();

    ProviderContainer& m_container;
    AuditPageHolder* m_holder;
    PageBody* m_body;
    QWidget* m_top = nullptr;
    AuditList* m_list;
};

}  // namespace velora
