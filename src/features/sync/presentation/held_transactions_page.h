#pragma once

#include "features/sync/application/held_review_view.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace velora {

class HeldReview;
class PageBody;
class ProviderContainer;

// The held transactions page ("مراجعة الحجر"): the statistics, the groups by
// cause with their actions, one card per held transaction with its repair
// buttons, and the abandoned ones. It lays the review's view out and hands
// every tap to the review; the dialogs are its own.
class HeldTransactionsPage : public QWidget {
    Q_OBJECT
public:
    explicit HeldTransactionsPage(ProviderContainer& container, QWidget* parent = nullptr);

    HeldReview* review() const { return m_review; }
    // What a button of the page does when tapped (the dialogs first).
    void act(const HeldButtonView& button);

private:
    void show(const HeldPageView& view);
    QWidget* groupHeader(const HeldGroupView& group);
    QWidget* card(const HeldCardView& card);
    QWidget* button(const HeldButtonView& button, const QString& name);

    ProviderContainer& m_container;
    HeldReview* m_review;
    PageBody* m_body;
    QPointer<QWidget> m_content;
};

}  // namespace velora
