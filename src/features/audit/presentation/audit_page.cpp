/*
 * Builds the activity log page from three sections in one body: a hero, a block of notes and
 * filters, and a painted list. The hero and the list are made once in the constructor, while
 * everything inside m_top is thrown away and made anew by rebuild(). Chips, selects, banners and
 * sitting headers only call the holder; its changed signal comes back through the event loop and
 * makes rebuild() draw the new state. Taps on events, failed runs and price lines open the detail
 * pane instead.
 */
#include "features/audit/presentation/audit_page.h"

#include "features/audit/application/audit_page_view.h"
#include "features/audit/presentation/audit_detail_pane.h"
#include "features/audit/presentation/audit_list.h"
#include "features/navigation/presentation/screen_registry.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/flow_layout.h"
#include "kit/layout/layout_clearing.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_body.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_hero.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/audit_roles.h"
#include "kit/theme/display_scale.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace velora {

namespace {

// The enum's number is the index, so the names must stand in the order of AuditType and there must
// be one for each kind; a kind beyond the last would read past the array. Value 3 gives "login",
// which makes that chip's object name "auditChip-login".
QString kindName(AuditType type) {
    static const char* const names[] = {"reopen", "price",    "refund",
                                        "login",  "discount", "override"};
    return QString::fromLatin1(names[static_cast<int>(type)]);
}

// _Note: the small items of the strip in a wrapping row.
QWidget* noteStrip(const std::vector<AuditNoteItem>& notes) {
    // Made without a parent: the layout it is added to takes it over, and with it all the items.
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("auditNote"));
    auto* flow = new FlowLayout(strip, dp(18), dp(8));
    flow->setContentsMargins(0, 0, 0, dpi(14));
    for (const AuditNoteItem& note : notes) {
        auto* item = new QWidget;
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(dpi(5));
        const QColor ink = note.warn ? AuditRoles::override.base : Roles::quiet.base;
        row->addWidget(new Ic(note.icon, 13, ink));
        auto* text = new TextBlock(note.text, AppText::sans(12).withWeight(600).withColor(ink));
        text->setSingleLine(true);
        row->addWidget(text);
        flow->addWidget(item);
    }
    return strip;
}

// _FailAlert: one clickable banner.
QWidget* failAlert(const AuditAlertView& alert, int index, std::function<void()> onTap) {
    // The gap beneath the banner belongs to this holder and not to the button, so it is neither
    // painted nor clickable.
    auto* holder = new QWidget;
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(0, 0, 0, dpi(14));
    auto* banner = new HoverButton(std::move(onTap));
    // The index keeps several banners apart, so that rebuild() can give the focus back to the
    // right one: the second is "auditAlert1".
    banner->setObjectName(QStringLiteral("auditAlert%1").arg(index));
    banner->setFocusRadius(dp(12));
    banner->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look&) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(AuditRoles::alertFill);
        // A pen 1 wide is drawn half on each side of the path. Pulling the path in by 0.5 keeps
        // the whole edge inside the button: at a width of 300 the path runs from 0.5 to 299.5 and
        // the edge covers 0 to 300.
        p.setPen(QPen(AuditRoles::failedRowEdge, 1));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), dp(12), dp(12));
    });
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(dpi(14), dpi(11), dpi(14), dpi(11));
    row->setSpacing(dpi(10));
    row->addWidget(new Ic(PosIcon::lock, 18, AuditRoles::alertInk));
    auto* text = new TextBlock(alert.text,
                               AppText::sans(13).withWeight(800).withColor(AuditRoles::alertInk));
    // Takes all the spare width, which pushes the link to the far end of the row.
    row->addWidget(text, 1);
    TextStyle link = AppText::sans(12.5).withWeight(700).withColor(AuditRoles::alertInk);
    auto* show = new TextBlock(QStringLiteral("عرض الدخول"), link);
    show->setSingleLine(true);
    show->setObjectName(QStringLiteral("auditAlertShow"));
    row->addWidget(show);
    outer->addWidget(banner);
    return holder;
}

}  // namespace

AuditPage::AuditPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_holder(new AuditPageHolder(container, this)),
      m_body(new PageBody),
      m_list(new AuditList) {
    setObjectName(QStringLiteral("auditPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body);

    PageButtonOptions exportButton;
    exportButton.label = QStringLiteral("تصدير");
    exportButton.icon = PosIcon::download;
    exportButton.kind = Tone::plain;
    exportButton.phone = PagePhoneButton::icon;
    // Becomes null when the page is destroyed; the callbacks below test it, so a late call does
    // nothing.
    QPointer<AuditPage> self(this);
    exportButton.onTap = [self] {
        if (self)
            showReportExportModal(self, self->m_container, ReportKind::audit,
                                  QStringLiteral("تصدير سجل النشاط"));
    };
    auto* hero = new PageHero(QStringLiteral("سجل النشاط"), PosIcon::eye, {exportButton});
    hero->setObjectName(QStringLiteral("auditHero"));
    m_body->addSection(hero);

    // An empty column for rebuild() to fill. Its place between the hero and the list is fixed
    // here, so only its content has to change later.
    m_top = new QWidget;
    auto* top = new QVBoxLayout(m_top);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    m_body->addSection(m_top);
    m_body->addSection(m_list);

    m_list->setOnTap([self](const AuditListItem& item) {
        if (!self)
            return;
        // The first kind that matches decides; an item of any other kind does nothing. A failed
        // run is shown by its newest event. A sitting's header opens no pane: it changes the
        // holder, and the list gets its new items through rebuild().
        if (const auto* e = std::get_if<AuditEventItem>(&item))
            showAuditDetail(self, self->m_container, e->event);
        else if (const auto* run = std::get_if<AuditFailRunItem>(&item))
            showAuditDetail(self, self->m_container, AuditEvent(run->newest));
        else if (const auto* sitting = std::get_if<AuditSittingItem>(&item))
            self->m_holder->toggleSitting(sitting->id);
        else if (const auto* line = std::get_if<AuditPriceLineItem>(&item))
            showAuditDetail(self, self->m_container, AuditEvent(line->event));
    });
    connect(m_list, &AuditList::currentMoved, this, [this](const QRect& rect) {
        // The rect is in the list's coordinates, but the scroll area works in those of its
        // content. The margin of half the height plus 8 brings the whole item into sight: with the
        // list at 1000, an item at 400 that is 60 high has its centre at 1429 and a margin of 38,
        // so 1391 to 1467 is shown.
        const QPoint centre = m_list->mapTo(m_body->content(), rect.center());
        m_body->scrollArea()->ensureVisible(centre.x(), centre.y(), 0, rect.height() / 2 + 8);
    });
    // After the tap that changed it has returned: a rebuild replaces the
    // chip, select or banner that was tapped.
    connect(
        m_holder, &StateHolderBase::changed, this, [this] { rebuild(); }, Qt::QueuedConnection);
    // Fills the page at once from the state the holder already has, without waiting for a change.
    rebuild();
}

void AuditPage::rebuild() {
    const AuditPageView& view = m_holder->state();
    // The part that has the focus is made anew: give it back by its name.
    QString focused;
    // Focus in the list is left alone, since the list outlives the rebuild. A focused part without
    // a name leaves the string empty, and then nothing is restored.
    if (QWidget* f = QApplication::focusWidget(); f && m_top->isAncestorOf(f))
        focused = f->objectName();

    auto* top = static_cast<QVBoxLayout*>(m_top->layout());
    // The old parts go later: their names go now, so that only the new
    // ones answer to them.
    for (QWidget* old : m_top->findChildren<QWidget*>())
        old->setObjectName({});
    clearLayout(top);
    top->addWidget(noteStrip(view.notes));

    QList<QWidget*> chips;
    for (const AuditChipView& chip : view.chips) {
        PageChipOptions options;
        options.label = chip.label;
        options.selected = chip.selected;
        options.icon = chip.icon;
        options.count = static_cast<int>(chip.count);
        // Copied for the callback, which runs long after this loop and must not refer to the
        // chip's view.
        const AuditType kind = chip.kind;
        options.onTap = [this, kind] { m_holder->toggle(kind); };
        auto* c = new PageChip(options);
        c->setObjectName(QStringLiteral("auditChip-") + kindName(kind));
        chips.append(c);
    }
    PageSelectItems ranges;
    // The select deals in variants, so a range travels as its number and is cast back to the enum
    // in the callback.
    for (AuditRange range : audit_range::all)
        ranges.append({QVariant(static_cast<int>(range)), audit_range::label(range)});
    auto* range = new PageSelect(
        QVariant(static_cast<int>(view.range)), ranges,
        [this](const QVariant& v) { m_holder->setRange(static_cast<AuditRange>(v.toInt())); });
    range->setObjectName(QStringLiteral("auditRange"));
    QList<PageFilterItem> people;
    for (const AuditNamed& person : view.people)
        people.append(PageFilterItem(person.id, person.name));
    auto* person = new PageFilterSelect(
        PosIcon::user, QStringLiteral("كل الأشخاص"),
        view.person ? std::optional<QVariant>(*view.person) : std::nullopt, people,
        [this](const std::optional<QVariant>& v) {
            // No value means that all people are shown, so the holder's person filter is cleared;
            // otherwise the variant holds the person's id.
            m_holder->setPerson(v ? std::optional<QString>(v->toString()) : std::nullopt);
        });
    person->setObjectName(QStringLiteral("auditPerson"));
    QList<PageFilterItem> tills;
    for (const AuditNamed& till : view.tills)
        tills.append(PageFilterItem(till.id, till.name));
    auto* till = new PageFilterSelect(
        PosIcon::sell, QStringLiteral("كل الأجهزة"),
        view.till ? std::optional<QVariant>(*view.till) : std::nullopt, tills,
        [this](const std::optional<QVariant>& v) {
            // Works as the person select does: no value clears the filter, and a value is the
            // till's id.
            m_holder->setTill(v ? std::optional<QString>(v->toString()) : std::nullopt);
        });
    till->setObjectName(QStringLiteral("auditTill"));
    // The chips, then the range, person and till selects, wrapping onto as
    // many lines as the width needs.
    QList<QWidget*> controls = chips;
    controls << range << person << till;
    auto* bar = new FilterBar(controls);
    bar->setObjectName(QStringLiteral("auditFilters"));
    auto* barHolder = new QWidget;
    auto* barLayout = new QVBoxLayout(barHolder);
    barLayout->setContentsMargins(0, 0, 0, dpi(14));
    barLayout->addWidget(bar);
    top->addWidget(barHolder);

    for (std::size_t i = 0; i < view.alerts.size(); ++i) {
        // A banner makes the same call as the login chip, so both act on one filter and cannot
        // disagree.
        top->addWidget(failAlert(view.alerts[i], static_cast<int>(i),
                                 [this] { m_holder->toggle(AuditType::login); }));
    }
    if (view.empty) {
        auto* empty = new PageEmpty(PosIcon::eye, view.empty->title, view.empty->subtitle);
        empty->setObjectName(QStringLiteral("auditEmpty"));
        top->addWidget(empty);
    }
    m_list->setItems(view.items);
    // Hidden when it has no items, so that it takes neither room in the body nor a stop in the tab
    // order.
    m_list->setVisible(!view.items.empty());

    if (!focused.isEmpty()) {
        // Once the new parts are shown.
        QPointer<QWidget> holder(m_top);
        // With m_top as its context the call is dropped if m_top goes first. The search can only
        // meet the new parts, because the old ones lost their names above. If no new part bears
        // the name, as when a banner has gone, the focus is not set.
        QTimer::singleShot(0, m_top, [holder, focused] {
            if (auto* w = holder ? holder->findChild<QWidget*>(focused) : nullptr)
                w->setFocus(Qt::TabFocusReason);
        });
    }
}

}  // namespace velora
