#pragma once

#include "core/display/rail_keys.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace velora {

class FlowLayout;
class OverlayRoute;
class ProviderContainer;

// Opens the rail editor: which destinations are pinned to the rail (on
// layouts 900 wide or less, to the phone bar) and in what order, up to 11.
// It edits a copy of the stored list and saves only on "حفظ", without
// waiting.
OverlayRoute* showRailCustomizeModal(QWidget* context, ProviderContainer* container);

// The editor's body: the catalogue of chips by section and, wider than 640,
// the order pane.
class RailCustomizer : public QWidget {
    Q_OBJECT
public:
    RailCustomizer(ProviderContainer& container, bool phone, RailList start, bool withOrderPane,
                   QWidget* parent = nullptr);

    bool isPhone() const { return m_phone; }
    const RailList& selection() const { return m_sel; }
    void toggle(Destination destination);
    void move(int index, int delta);
    void restoreDefault();
    // Starts the save to the list this editor edits.
    void save();

private:
    void rebuild();

    ProviderContainer& m_container;
    bool m_phone;
    RailList m_sel;
    bool m_withOrder;
    QVBoxLayout* m_picker = nullptr;
    QVBoxLayout* m_order = nullptr;
    QWidget* m_count = nullptr;
};

}  // namespace velora
