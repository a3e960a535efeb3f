#pragma once

#include "domain/navigation/destination.h"
#include "kit/layout/pos_layout.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QScrollArea;

namespace velora {

class HoverButton;

// One open bill as the top bar shows it.
struct BillRecord {
    bool active = false;
    QString id;
    int items = 0;   // lines in the bill's cart
    int number = 0;  // place among the open bills, from 1

    friend bool operator==(const BillRecord&, const BillRecord&) = default;
};

struct TopBarValues {
    PosLayout layout;
    Destination destination = Destination::sell;
    std::optional<QString> pharmacyLabel;
    QList<BillRecord> bills;
    bool canAddBill = false;
    std::function<void(QString)> onSwitchBill;
    std::function<void(QString)> onCloseBill;
    std::function<void()> onNewBill;
    // None: no simple-sell button.
    std::function<void()> onSimpleSell;
    // None: the session pill is inert.
    std::function<void()> onSettle;
    QString sessionClock;
};

// The strip above the page: on sell, the pharmacy pill, the session pill, the
// open bills' tabs with the new-bill button and the simple-sell button; on
// every other destination it takes no space. A pure view of the values the
// shell hands it; it keeps only the scroll position of its tabs.
class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(QWidget* parent = nullptr);

    void setValues(TopBarValues values);
    const TopBarValues& values() const { return m_values; }
    bool isSellMode() const { return m_values.destination == Destination::sell; }
    QScrollArea* tabStrip() const { return m_strip; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void revealActive();

    TopBarValues m_values;
    bool m_hasValues = false;
    QHBoxLayout* m_row = nullptr;
    QScrollArea* m_strip = nullptr;
    QPointer<QWidget> m_activeTab;
};

}  // namespace velora
