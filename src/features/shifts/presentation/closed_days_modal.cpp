/*
 * Builds the dialog that lists sealed days and reports the picked one. The page owns a view holder
 * that publishes a state with a stage and rows, and each change of that state empties the row
 * column and fills it again, so no row widget outlives an update. Tapping a row passes its date to
 * the holder and then dismisses the route, which is how the choice leaves the dialog: the route
 * itself carries no result. The container is captured by reference, so it has to be alive whenever
 * the page is built.
 */
#include "features/shifts/presentation/closed_days_modal.h"

#include "features/shifts/application/closed_days_view.h"
#include "features/shifts/presentation/shift_parts.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace velora {

namespace {

// There is no default label, so a compiler that checks switches can point at a tone added later.
// Tones without an ink of their own leave the switch and get the muted one.
QColor closedDayInk(Tone tone) {
    switch (tone) {
        case Tone::warn:
            return T::orangeDeep;
        case Tone::danger:
            return T::danger;
        case Tone::ok:
            return T::greenDark;
        case Tone::muted:
        case Tone::plain:
        case Tone::accent:
            break;
    }
    return T::muted;
}

// One sealed day: its date, its net, its status and a chevron.
class ClosedDayButton : public HoverButton {
public:
    ClosedDayButton(const ClosedDayRow& row, std::function<void()> onTap)
        : HoverButton(std::move(onTap)) {
        setObjectName(QStringLiteral("closedDay-") + row.date);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
        layout->setSpacing(dpi(10));
        auto* date = new TextBlock(row.date, AppText::mono(13).withWeight(700).withColor(T::ink));
        date->setLtr(true);
        date->setSingleLine(true);
        layout->addWidget(date);
        auto* net = shift_parts::text(row.net, 12.5, T::muted, 600);
        net->setSingleLine(true);
        layout->addWidget(net, 1);
        auto* status = shift_parts::text(row.status, 12.5, closedDayInk(row.tone), 800);
        status->setObjectName(QStringLiteral("closedDayStatus"));
        status->setSingleLine(true);
        layout->addWidget(status);
        layout->addWidget(new Ic(PosIcon::chevL, 16, T::muted));
        setFocusRadius(10);
    }

protected:
    void paintButton(QPainter& p, const Look& look) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(T::line, dp(1)));
        p.setBrush(look.hover > 0.5 ? T::soft : T::white);
        // An outline is stroked half inside and half outside its path, so the half-pixel inset
        // keeps a one-pixel line from being cut at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(10), dp(10));
    }
};

class ClosedDaysPage : public QWidget {
public:
    ClosedDaysPage(ProviderContainer& container, OverlayRoute& route) : m_route(&route) {
        m_view = new ClosedDaysViewHolder(container, this);
        m_body = new QWidget;
        m_rows = new QVBoxLayout(m_body);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(dpi(8));
        PosModalOptions options;
        options.subtitle = QStringLiteral("الأيام المختومة، الأحدث أولاً");
        options.tone = Tone::accent;
        options.size = PosModalSize::sm;
        auto* modal = new PosModal(QStringLiteral("تقارير Z السابقة"), PosIcon::calendar, {m_body},
                                   nullptr, options, this);
        modal->setObjectName(QStringLiteral("closedDaysModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);
        // The signal reports later changes only; the direct call below draws the state the holder
        // already has. Both need m_rows, so they come last.
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        show(m_view->state());
    }

private:
    void show(const ClosedDaysView& v) {
        // Rows are appended further down, so without this an update would stack the new stage
        // under the old one.
        clearLayout(m_rows);
        using Stage = ClosedDaysView::Stage;
        switch (v.stage) {
            case Stage::loading: {
                auto* spinner = new PosSpinner(T::brand, 2.6, 18);
                m_rows->addWidget(spinner, 0, Qt::AlignHCenter);
                break;
            }
            case Stage::error:
                m_rows->addWidget(shift_parts::text(QStringLiteral("تعذّر قراءة الأيام المختومة"),
                                                    13, T::orangeDeep));
                break;
            case Stage::empty: {
                auto* none =
                    shift_parts::text(QStringLiteral("لا توجد أيام مختومة بعد"), 13, T::muted);
                none->setObjectName(QStringLiteral("closedDaysEmpty"));
                m_rows->addWidget(none, 0, Qt::AlignHCenter);
                break;
            }
            case Stage::rows:
                for (const ClosedDayRow& row : v.rows) {
                    // The button's callback outlives this loop, while row refers into a state that
                    // the holder may replace, so the date is copied.
                    const QString date = row.date;
                    m_rows->addWidget(new ClosedDayButton(row, [this, date] {
                        // The pick goes first because the holder is a child of this page, and the
                        // page is what the dismissed route is showing.
                        m_view->pick(date);
                        m_route->dismiss();
                    }));
                }
                break;
        }
    }

    OverlayRoute* m_route;
    ClosedDaysViewHolder* m_view;
    QWidget* m_body;
    QVBoxLayout* m_rows;
};

}  // namespace

OverlayRoute* showClosedDaysModal(QWidget* context, ProviderContainer& container) {
    return showPosModal<bool>(context,
                              [&container](OverlayRoute& route) -> QWidget* {
                                  return new ClosedDaysPage(container, route);
                              },
                              {});
}

}  // namespace velora
