/*
 * Builds the modal where the user picks which destinations are pinned and in what order. The
 * opening function reads the stored list and hands a copy to RailCustomizer, whose m_sel is the
 * working list. An edit replaces m_sel with a new list and then calls rebuild, which recreates the
 * chips and order rows from it, so those widgets keep no state of their own. Their clicks are
 * queued, because rebuild takes away the very widget that was clicked. The stored list is written
 * when the footer's save button calls save, just before the route closes.
 */
#include "features/shell/presentation/rail_editor.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "features/navigation/presentation/destination_icon.h"
#include "features/shell/application/rail_editing.h"
#include "features/shell/application/shell_sources.h"
#include "features/shell/presentation/background_save.h"
#include "features/shell/presentation/shell_paint_p.h"
#include "kit/icon/ic.h"
#include "kit/layout/flow_layout.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_section.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/rounded_box.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velora {

namespace {

namespace sp = shell_paint;

// The width adds up what the painter below draws: 12 padding, 15 icon, 7 gap, the title, 12
// padding and 2 spare, plus 6 gap and 12 lock when fixed. The measured title is in scaled pixels,
// so it is divided by dp(1) to match the unscaled numbers. A title 50 wide gives 98, or 116 for a
// fixed chip. Change a number here and in the painter together.
SizedButton* catalogChip(Destination d, bool selected, bool fixed, std::function<void()> onTap) {
    auto* chip = new SizedButton;
    chip->setObjectName(QStringLiteral("railCatalogChip-") + destinations::name(d));
    chip->setProperty("selected", selected);
    const QString title = destinations::info(d).title;
    chip->setAccessibleName(title);
    const TextStyle style = AppText::sans(12.5).withWeight(700);
    const qreal w = 12 + 15 + 7 + sp::width(title, style) / dp(1) + (fixed ? 6 + 12 : 0) + 12 + 2;
    chip->setHint(QSizeF(w, sp::lineHeight(style) / dp(1) + 16));
    chip->setFocusRadius(11);
    // Captures by value, since the painter runs long after this call returns. `selected` is frozen
    // with the rest, so a changed selection shows only once a new chip is made.
    chip->setPainter([=](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.save();
        if (fixed) {
            p.setOpacity(0.75);
        }
        const QColor bg = selected ? Roles::accentFill.base : T::white;
        const QColor border =
            selected ? Roles::accentFill.base : T::mix(T::line, T::brand, look.hover);
        const QColor ink = selected ? T::white : T::mix(T::ink2, T::brand, look.hover);
        paintRoundedBox(p, r, dp(11), bg, border, dp(1));
        // x walks from the right edge to the left: icon, title, then the lock if there is one.
        // Each part starts where the previous one ended, less its gap.
        qreal x = r.right() - dp(12);
        const qreal icon = dp(15);
        Ic::paint(p, QRectF(x - icon, r.center().y() - icon / 2, icon, icon), destinationIcon(d),
                  ink);
        x -= icon + dp(7);
        const qreal tw = sp::width(title, style);
        sp::text(p, title, style.withColor(ink), QRectF(x - tw - dp(2), 0, tw + dp(2), r.height()),
                 TextAlign::start, Qt::AlignVCenter);
        if (fixed) {
            x -= tw + dp(6);
            const qreal lock = dp(12);
            Ic::paint(p, QRectF(x - lock, r.center().y() - lock / 2, lock, lock), PosIcon::lock,
                      ink);
        }
        p.restore();
    });
    // A fixed chip gets a tip in place of a tap handler, and the onTap passed in is dropped, so
    // clicking it never reaches RailCustomizer::toggle.
    if (fixed) {
        chip->setToolTip(QStringLiteral("قائمة ثابتة"));
        chip->setProperty("fixedTip", QStringLiteral("قائمة ثابتة"));
    } else {
        chip->setOnTap(std::move(onTap));
    }
    return chip;
}

// An empty onTap is how a caller asks for a disabled arrow.
SizedButton* orderButton(PosIcon icon, std::function<void()> onTap, const QString& name) {
    auto* button = new SizedButton;
    button->setObjectName(name);
    button->setHint(QSizeF(24, 24));
    button->setFocusRadius(7);
    // Must be read before onTap is moved into the button below. The painter keeps this flag, not
    // the function, and draws a disabled arrow in the line colour whatever the hover.
    const bool enabled = static_cast<bool>(onTap);
    button->setPainter([icon, enabled](QPainter& p, const QRectF& r, const HoverButton::Look& l) {
        paintRoundedBox(p, r, dp(7), sp::hoverFill(T::hoverTint, l.hover));
        const QColor ink = !enabled ? T::line : T::mix(T::muted, T::brand, l.hover);
        const qreal s = dp(13);
        Ic::paint(p, QRectF(r.center() - QPointF(s / 2, s / 2), QSizeF(s, s)), icon, ink);
    });
    button->setOnTap(std::move(onTap));
    return button;
}

// One line of the order pane. m_row is public so that rebuild can append the two arrows after the
// title, whose stretch of 1 takes the free width and pushes them to the row's end.
class OrderRow : public QWidget {
public:
    explicit OrderRow(Destination d) {
        setObjectName(QStringLiteral("railOrderRow-") + destinations::name(d));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(dpi(9), dpi(7), dpi(9), dpi(7));
        row->setSpacing(dpi(8));
        row->addWidget(new Ic(destinationIcon(d), 15, T::brand));
        auto* title = new TextBlock(destinations::info(d).title,
                                    AppText::sans(12.5).withWeight(700).withColor(T::ink));
        title->setSingleLine(true);
        row->addWidget(title, 1);
        m_row = row;
    }
    QHBoxLayout* m_row;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintRoundedBox(p, QRectF(rect()), dp(10), T::white, T::line, dp(1));
    }
};

// The background of the order pane, with a dividing line along its right edge.
class OrderPane : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), T::surfaceLow);
        p.fillRect(QRectF(width() - dp(1), 0, dp(1), height()), T::line);
    }
};

}  // namespace

// `phone` changes nothing in what is shown; it is kept for save, which needs to know the list to
// write. Without the order pane m_order and m_count stay null, and rebuild tests m_order before it
// touches either.
RailCustomizer::RailCustomizer(ProviderContainer& container, bool phone, RailList start,
                               bool withOrderPane, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_phone(phone),
      m_sel(std::move(start)),
      m_withOrder(withOrderPane) {
    setObjectName(QStringLiteral("railCustomizer"));
    // The height is fixed, so a long catalogue or order list scrolls inside the modal and does not
    // stretch it.
    setFixedHeight(dpi(420));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(dpi(14));
    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* picker = new QWidget;
    picker->setObjectName(QStringLiteral("railPicker"));
    m_picker = new QVBoxLayout(picker);
    m_picker->setContentsMargins(0, 0, 0, 0);
    m_picker->setSpacing(dpi(8));
    scroll->setWidget(picker);
    row->addWidget(scroll, 1);
    if (m_withOrder) {
        auto* pane = new OrderPane;
        pane->setObjectName(QStringLiteral("railOrderPane"));
        pane->setFixedWidth(dpi(240));
        auto* paneColumn = new QVBoxLayout(pane);
        // Leaves one pixel free on the right, where OrderPane paints its line.
        paneColumn->setContentsMargins(0, 0, 1, 0);
        paneColumn->setSpacing(0);
        auto* heading = new QWidget;
        auto* headingRow = new QHBoxLayout(heading);
        headingRow->setContentsMargins(dpi(16), dpi(13), dpi(16), dpi(8));
        headingRow->setSpacing(dpi(6));
        headingRow->addWidget(new Ic(PosIcon::list, 14, T::ink2));
        headingRow->addWidget(new TextBlock(QStringLiteral("الترتيب"),
                                            AppText::sans(12).withWeight(800).withColor(T::ink2)));
        headingRow->addStretch(1);
        auto* count = new TextBlock(QString(), AppText::mono(10.5).withColor(T::muted));
        count->setObjectName(QStringLiteral("railOrderCount"));
        count->setLtr(true);
        // Held as a plain QWidget, but rebuild casts it back to TextBlock without a check, so it
        // must stay a TextBlock.
        m_count = count;
        headingRow->addWidget(count);
        paneColumn->addWidget(heading);
        auto* orderScroll = new QScrollArea;
        orderScroll->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
        orderScroll->setFrameShape(QFrame::NoFrame);
        orderScroll->setWidgetResizable(true);
        orderScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        orderScroll->viewport()->setAutoFillBackground(false);
        auto* list = new QWidget;
        list->setAutoFillBackground(false);
        m_order = new QVBoxLayout(list);
        m_order->setContentsMargins(dpi(12), 0, dpi(12), dpi(12));
        m_order->setSpacing(dpi(5));
        orderScroll->setWidget(list);
        paneColumn->addWidget(orderScroll, 1);
        row->addWidget(pane);
    }
    // A change of permissions can add or remove chips, so the editor rebuilds. The new value is
    // ignored because rebuild reads each permission itself; m_sel is left as it is.
    auto again = [this](const auto&) { rebuild(); };
    container.listen(grantedPermissionsProvider, this, again);
    // Comes last: rebuild fills the layouts created above.
    rebuild();
}

// Nothing is checked here: whatever list rail_editing::toggle returns becomes the selection, and
// the rebuild brings chips, rows and count into line with it.
void RailCustomizer::toggle(Destination destination) {
    m_sel = rail_editing::toggle(m_sel, destination);
    rebuild();
}

// `index` is a position in m_sel and `delta` the step; the arrows pass -1 for up and +1 for down.
// The up arrow of the third row therefore calls move(2, -1).
void RailCustomizer::move(int index, int delta) {
    m_sel = rail_editing::move(m_sel, index, delta);
    rebuild();
}

// Replaces the working list only, so cancelling afterwards still leaves the stored one as it was.
// Phone and wide layouts get the same default.
void RailCustomizer::restoreDefault() {
    m_sel = destinations::railItems();
    rebuild();
}

// m_phone, the flag that chose which list was read on opening, also chooses the one written, so
// the two must stay the same for the editor's whole life.
void RailCustomizer::save() {
    saveInBackground(window(), shell_preferences::saveRail(m_container, m_phone, m_sel));
}

// Clears and refills both panes from m_sel and the current permissions. Run it after every change
// to m_sel, or the view goes stale.
void RailCustomizer::rebuild() {
    clearLayout(m_picker);
    // Keeps the order of railCandidates. A destination that requires no permission is let through
    // without a read.
    QList<Destination> allowed;
    for (const Destination d : destinations::railCandidates()) {
        const auto permission = destinations::requiredPermission(d);
        if (!permission || m_container.read(canProvider(*permission))) {
            allowed.append(d);
        }
    }
    // Section names in order of first appearance: destinations grouped A, B, A give the sections
    // A, B. A destination with an empty group adds no section, so it gets no chip below.
    QStringList groups;
    for (const Destination d : allowed) {
        const QString group = destinations::info(d).railGroup;
        if (!group.isEmpty() && !groups.contains(group)) {
            groups.append(group);
        }
    }
    QPointer<RailCustomizer> self(this);
    for (int g = 0; g < groups.size(); ++g) {
        m_picker->addWidget(new ModalSection(groups[g], g == 0));
        auto* wrap = new QWidget;
        auto* flow = new FlowLayout(wrap, 7, 7);
        for (const Destination d : allowed) {
            if (destinations::info(d).railGroup != groups[g]) {
                continue;
            }
            // The toggle is queued, not called directly: it ends in rebuild, which clears the
            // layout holding this chip while the chip's own click is still being handled. `self`
            // is tested again inside because the editor may be gone by the time the queued call
            // runs.
            flow->addWidget(catalogChip(d, m_sel.contains(d), rail_editing::isFixed(d), [self, d] {
                if (self) {
                    QMetaObject::invokeMethod(
                        self,
                        [self, d] {
                            if (self)
                                self->toggle(d);
                        },
                        Qt::QueuedConnection);
                }
            }));
        }
        m_picker->addWidget(wrap);
    }
    m_picker->addStretch(1);
    if (!m_order) {
        return;
    }
    clearLayout(m_order);
    for (int i = 0; i < m_sel.size(); ++i) {
        auto* row = new OrderRow(m_sel[i]);
        // Makes the handler for one arrow, queued for the same reason as the chips. The index is
        // bound when the row is built, and a move rebuilds the rows with new ones.
        auto later = [self](int index, int delta) {
            return [self, index, delta] {
                QMetaObject::invokeMethod(
                    self,
                    [self, index, delta] {
                        if (self)
                            self->move(index, delta);
                    },
                    Qt::QueuedConnection);
            };
        };
        // The first row has no way up and the last no way down: of three rows, row 0 gets only
        // down, row 1 both and row 2 only up, while a single row gets neither. The std::function
        // is spelled out because a lambda and nullptr have no common type for the conditional.
        row->m_row->addWidget(orderButton(PosIcon::arrowUp,
                                          i > 0 ? std::function<void()>(later(i, -1)) : nullptr,
                                          QStringLiteral("railOrderUp")));
        row->m_row->addWidget(
            orderButton(PosIcon::arrowDown,
                        i + 1 < m_sel.size() ? std::function<void()>(later(i, +1)) : nullptr,
                        QStringLiteral("railOrderDown")));
        m_order->addWidget(row);
    }
    m_order->addStretch(1);
    // The 11 is plain text here and again in the modal's subtitle, so a new limit has to be
    // changed in both.
    static_cast<TextBlock*>(m_count)->setText(QString::number(m_sel.size()) +
                                              QStringLiteral("/11"));
}

namespace {

// The builder copies its arguments, but the container is copied as a pointer and must outlive the
// modal. The buttons hold the route and the editor through QPointer, so a late click on a
// destroyed one does nothing.
ModalBuilder editorBuilder(ProviderContainer* container, bool phone, RailList start,
                           bool withOrder) {
    return [=](OverlayRoute& route) -> QWidget* {
        QPointer<OverlayRoute> r(&route);
        auto* body = new RailCustomizer(*container, phone, start, withOrder);
        QPointer<RailCustomizer> editor(body);
        auto* cancel = new PosModalButton(
            QStringLiteral("إلغاء"),
            [r] {
                if (r) {
                    r->dismiss();
                }
            },
            Tone::plain);
        cancel->setObjectName(QStringLiteral("railEditorCancel"));
        auto* save = new PosModalButton(
            QStringLiteral("حفظ"),
            [r, editor] {
                // Saves before closing, while the editor and its list still exist.
                if (editor) {
                    editor->save();
                }
                if (r) {
                    r->closeWith(true);
                }
            },
            Tone::accent);
        save->setObjectName(QStringLiteral("railEditorSave"));
        auto* reset = new SizedButton;
        reset->setObjectName(QStringLiteral("railEditorReset"));
        reset->setAccessibleName(QStringLiteral("استعادة الافتراضي"));
        const TextStyle style = AppText::sans(12.5).withWeight(700);
        // 22 and 16 are the padding around the centred label: 11 on each side, 8 above and below.
        reset->setHint(QSizeF(sp::width(QStringLiteral("استعادة الافتراضي"), style) / dp(1) + 22,
                              sp::lineHeight(style) / dp(1) + 16));
        reset->setFocusRadius(9);
        reset->setPainter([style](QPainter& p, const QRectF& rect, const HoverButton::Look& l) {
            paintRoundedBox(p, rect, dp(9), sp::hoverFill(T::page, l.hover));
            sp::text(p, QStringLiteral("استعادة الافتراضي"),
                     style.withColor(T::mix(T::muted, T::ink, l.hover)), rect, Qt::AlignCenter);
        });
        // Called directly, unlike the chips and arrows: this button sits in the footer, which
        // rebuild does not touch.
        reset->setOnTap([editor] {
            if (editor) {
                editor->restoreDefault();
            }
        });
        auto* footer = new PosModalFooter({cancel, save}, reset);
        auto* modal = new PosModal(
            QStringLiteral("تخصيص الشريط الجانبي"), PosIcon::edit, {body}, footer,
            PosModalOptions{.subtitle = QStringLiteral(
                                "اختر القوائم التي تريدها مثبّتة، ورتّبها كما تشاء (حتى 11 قائمة)"),
                            .tone = Tone::accent,
                            .size = PosModalSize::lg,
                            .ltr = false});
        modal->setObjectName(QStringLiteral("railEditor"));
        return modal;
    };
}

}  // namespace

// The two widths are judged separately: at 1000 the rail's list opens with the order pane, at 800
// the phone list with the pane, and at 600 the phone list without it. Both are settled on opening,
// so resizing later does not switch lists.
OverlayRoute* showRailCustomizeModal(QWidget* context, ProviderContainer* container) {
    const PosLayout layout = PosLayout::resolve(context);
    const bool phone = layout.width() <= 900;
    const RailList start = shell_preferences::storedRail(*container, phone);
    // The result callback is empty because the save button has already started the save by the
    // time the route closes.
    return showPosModal<bool>(context, editorBuilder(container, phone, start, layout.width() > 640),
                              std::function<void(std::optional<bool>)>());
}

}  // namespace velora
