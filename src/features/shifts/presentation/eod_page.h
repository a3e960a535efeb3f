#pragma once

#include "features/shifts/application/eod_page_view.h"

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace velora {

class ModalTextField;
class PageBody;
class ProviderContainer;

// The end-of-day page: review the day, count the drawer and leave a float,
// then seal; the closed view once the date is sealed.
class EodPage : public QWidget {
    Q_OBJECT
public:
    explicit EodPage(ProviderContainer& container, QWidget* parent = nullptr);

    EodPageHolder* holder() const { return m_holder; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void schedule();
    void render();
    void renderBody(const EodPageView& v);
    QWidget* step1(const EodPageView& v);
    QWidget* step2(const EodPageView& v);
    QWidget* step3(const EodPageView& v);
    void press();
    void place(QWidget* content, const QString& key);

    ProviderContainer& m_container;
    EodPageHolder* m_holder;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QString m_contentKey;
    PageBody* m_body = nullptr;
    QWidget* m_section = nullptr;
    bool m_scheduled = false;
    bool m_wide = false;
    // Kept for the page's life so that typing keeps its focus and caret.
    ModalTextField* m_counted;
    ModalTextField* m_carry;
    ModalTextField* m_reason;
    ModalTextField* m_forceReason;
};

}  // namespace velora
