/*
 * Turns one audit event into a dialog page put together from small widgets. showAuditDetail words
 * the event once, at the clock's present time, and gives the modal a builder holding its own copy
 * of that view. auditDetailPane walks the view's parts in order, and part() picks the widget for
 * each kind. A link's tap comes back through the callback, which dismisses the route and then
 * selects the destination in the container. The container must therefore outlive the open page.
 */
#include "features/audit/presentation/audit_detail_pane.h"

#include "core/providers/provider_container.h"
#include "core/session/root_providers.h"
#include "features/audit/presentation/audit_kind_style.h"
#include "features/navigation/application/navigation_providers.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_section.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/page/framed_box.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/audit_roles.h"
#include "kit/theme/display_scale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velora {

namespace {

// Takes the colour by value, so the shared role colour keeps its own alpha. Alpha runs from 0 to
// 1.
QColor faded(QColor colour, qreal alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

// Callers here leave the parent null: adding the block to a layout hands it to the widget that
// owns the layout, which then deletes it.
TextBlock* text(const QString& value, const TextStyle& style, QWidget* parent = nullptr) {
    return new TextBlock(value, style, parent);
}

// _People: two cards side by side, each half the width.
QWidget* peopleCards(const AuditPanePeople& people) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("auditDetailPeople"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(10));
    for (const AuditPaneCard* card : {&people.first, &people.second}) {
        // The accent is optional and is read after the test alone. With one, the kind's base
        // colour is used at 5% for the fill and 30% for the edge.
        const QColor fill =
            card->accent ? faded(auditKindRole(*card->accent).base, 0.05) : Roles::surface.base;
        const QColor edge =
            card->accent ? faded(auditKindRole(*card->accent).base, 0.30) : Roles::surface.strong;
        auto* box = new FramedBox(fill, edge, dp(10));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
        column->setSpacing(dpi(3));
        column->addWidget(text(card->label, AppText::sans(11.5).withColor(Roles::quiet.base)));
        auto* name = text(card->name, AppText::sans(15).withWeight(800).withColor(Roles::ink.base));
        name->setMaxLines(2);
        column->addWidget(name);
        column->addWidget(text(card->sub, AppText::mono(11).withColor(Roles::quiet.base)));
        layout->addWidget(box, 1);
    }
    return row;
}

// _BeforeAfter: the before box first (on the right), a chevron, the after box.
QWidget* beforeAfter(const AuditPaneBeforeAfter& values) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("auditDetailBeforeAfter"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(10));
    // Shared by both sides so their margins and type sizes stay equal; the fill and the value's
    // ink tell them apart.
    const auto box = [](const QString& label, const QString& value, const QColor& fill,
                        const QColor& ink) {
        auto* frame = new FramedBox(fill, Roles::none(), dp(10));
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
        column->setSpacing(dpi(2));
        column->addWidget(text(label, AppText::sans(11.5).withColor(Roles::quiet.base)));
        column->addWidget(text(value, AppText::mono(17).withWeight(700).withColor(ink)));
        return frame;
    };
    // The boxes have stretch 1 and the chevron 0, so the chevron keeps its own width and the boxes
    // share the rest. The first box is on the right as long as the layout direction is right to
    // left.
    layout->addWidget(box(values.beforeLabel, values.before, Roles::surface.soft, Roles::ink.base),
                      1);
    layout->addWidget(new Ic(PosIcon::chevL, 18, Roles::quiet.base), 0, Qt::AlignVCenter);
    layout->addWidget(
        box(values.afterLabel, values.after, Roles::accent.soft, AuditRoles::afterInk), 1);
    return row;
}

// _Box: the text on a full-width warm panel.
QWidget* warmBox(const AuditPaneBox& box) {
    auto* frame = new FramedBox(Roles::warn.soft, Roles::none(), dp(10));
    frame->setObjectName(QStringLiteral("auditDetailBox"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(dpi(14), dpi(12), dpi(14), dpi(12));
    auto* body =
        text(box.text, AppText::sans(13.5).withWeight(600).withColor(AuditRoles::reasonInk));
    body->setObjectName(QStringLiteral("auditDetailBoxText"));
    column->addWidget(body);
    return frame;
}

// _Link: a framed row (icon, bold text, a chevron at the end), 14 px below
// what comes before it.
QWidget* link(const AuditPaneLink& target, const std::function<void(Destination)>& onGo) {
    // The holder exists for the top margin: set on the button, the 14 would become part of its
    // painted frame and click area.
    auto* holder = new QWidget;
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(0, dpi(14), 0, 0);
    // Copied out because the click comes after this call, when the view behind `target` may be
    // gone.
    const Destination to = target.to;
    auto* button = new HoverButton([onGo, to] {
        // Calling an empty std::function throws, so without a handler the click does nothing.
        if (onGo)
            onGo(to);
    });
    button->setObjectName(QStringLiteral("auditDetailLink"));
    button->setFocusRadius(dp(10));
    button->setPainter([](QPainter& p, const QRectF& rect, const HoverButton::Look& look) {
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side puts the 1 px pen on whole pixels; on the bare rect, half
        // the stroke would be cut off at the widget's edge.
        const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(look.hovered ? Roles::accent.base : Roles::surface.strong, 1));
        p.setBrush(look.hovered ? Roles::accent.soft : Roles::surface.base);
        p.drawRoundedRect(r, dp(10), dp(10));
    });
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(dpi(14), dpi(11), dpi(14), dpi(11));
    row->setSpacing(dpi(10));
    row->addWidget(new Ic(target.icon, 18, AuditRoles::afterInk));
    auto* label =
        text(target.text, AppText::sans(13.5).withWeight(800).withColor(AuditRoles::afterInk));
    // The label takes the spare width and pushes the chevron to the end; on one line, a long text
    // can't make the row taller.
    label->setSingleLine(true);
    row->addWidget(label, 1);
    row->addWidget(new Ic(PosIcon::chevL, 16, AuditRoles::afterInk));
    outer->addWidget(button);
    return holder;
}

// The tones without a colour of their own are listed instead of caught by a default, so a compiler
// that checks enum switches can point at a tone added later. They fall through to plain ink.
QColor toneInk(Tone tone) {
    switch (tone) {
        case Tone::danger:
            return AuditRoles::refund.base;
        case Tone::warn:
            return AuditRoles::override.base;
        case Tone::ok:
            return AuditRoles::cut;
        case Tone::accent:
        case Tone::plain:
        case Tone::muted:
            break;
    }
    return Roles::ink.base;
}

// Tries the variant's kinds in turn. The link is taken last with std::get, which throws for any
// other kind, so a new kind of part needs its own branch above it.
QWidget* part(const AuditPanePart& p, const std::function<void(Destination)>& onGo) {
    if (const auto* people = std::get_if<AuditPanePeople>(&p))
        return peopleCards(*people);
    if (const auto* section = std::get_if<AuditPaneSection>(&p))
        return new ModalSection(section->title, section->first);
    if (const auto* r = std::get_if<AuditPaneRow>(&p)) {
        ModalKeyValueOptions options;
        options.last = r->last;
        options.mono = r->figures;
        options.ltr = r->ltr;
        // A row without a tone leaves the colour option untouched, unlike Tone::plain, which sets
        // the ink colour explicitly.
        if (r->tone)
            options.color = toneInk(*r->tone);
        return new ModalKeyValue(r->label, r->value, options);
    }
    if (const auto* values = std::get_if<AuditPaneBeforeAfter>(&p))
        return beforeAfter(*values);
    if (const auto* box = std::get_if<AuditPaneBox>(&p))
        return warmBox(*box);
    if (const auto* note = std::get_if<AuditPaneNote>(&p)) {
        auto* n = new ModalNote(note->text, note->tone, note->icon);
        n->setObjectName(QStringLiteral("auditDetailNote"));
        return n;
    }
    if (const auto* t = std::get_if<AuditPaneText>(&p)) {
        auto* block = text(t->text, t->muted ? AppText::sans(12.5).withColor(Roles::quiet.base)
                                             : AppText::sans(13.5).withColor(Roles::ink.base));
        block->setObjectName(QStringLiteral("auditDetailText"));
        return block;
    }
    return link(std::get<AuditPaneLink>(p), onGo);
}

}  // namespace

// Keeps the view's order, since a section title and the rows under it are tied by position alone.
// `onGo` may be empty; a link copies it and tests it on each click.
QWidget* auditDetailPane(const AuditDetailView& view, std::function<void(Destination)> onGo) {
    QList<QWidget*> parts;
    for (const AuditPanePart& p : view.parts)
        parts.append(part(p, onGo));
    PosModalOptions options;
    options.subtitle = view.subtitle;
    options.tone = view.tone;
    options.size = PosModalSize::sm;
    auto* modal = new PosModal(view.title, view.icon, parts, nullptr, options);
    modal->setObjectName(QStringLiteral("auditDetail"));
    return modal;
}

OverlayRoute* showAuditDetail(QWidget* context, ProviderContainer& container,
                              const AuditEvent& event) {
    // Worded before the modal opens, so the builder below works from a finished value and needs
    // neither the event nor the clock.
    const AuditDetailView view = auditDetailView(event, container.read(clockProvider)->now());
    ProviderContainer* shell = &container;
    return showPosModal<bool>(
        context,
        [view, shell](OverlayRoute& route) {
            // The link is clicked after this builder has returned, so its callback keeps the
            // route's address.
            OverlayRoute* own = &route;
            return auditDetailPane(view, [own, shell](Destination to) {
                // Dismisses first, so the new screen is selected with the pane already told to
                // close.
                own->dismiss();
                shell->read(activeDestinationProvider).select(to);
            });
        },
        [](std::optional<bool>) {});
}

}  // namespace velora
