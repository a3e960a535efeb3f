/*
 * Connects a settings view state to widgets and keeps two concerns apart: which section's body is
 * shown, and where navigation and body stand. A state change runs show(), which replaces the body
 * only when its key differs; a layout change runs follow(), which rearranges the two only when the
 * sidebar form is entered or left. Both lead to place(), but a body built before the first layout
 * is known just waits in m_body until follow() places it. Taps in the navigation go to the view
 * holder, and the page redraws from the holder's changed signal, not from the tap.
 */
#include "features/settings/presentation/settings_page.h"

#include "features/navigation/presentation/screen_registry.h"
#include "features/settings/application/settings_page_view.h"
#include "features/settings/presentation/device_sections.h"
#include "features/settings/presentation/pharmacy_section.h"
#include "features/settings/presentation/settings_nav.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/page/page_body.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/settings/setting_controls.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QBoxLayout>
#include <QVBoxLayout>

namespace velora {

namespace {

constexpr int kSettingsSidebarWidth = 262;
constexpr int kSettingsPageGap = 16;

// A section of another area that is not registered yet.
QWidget* settingsPendingCard(const SettingsSection& section) {
    PageCardOptions options;
    options.title = section.title;
    options.icon = section.icon;
    auto* card = new PageCard(options);
    auto* noteBox = new QWidget;
    noteBox->setObjectName(QStringLiteral("settingsPendingNote"));
    auto* noteLayout = new QVBoxLayout(noteBox);
    noteLayout->setContentsMargins(dpi(16), dpi(12), dpi(16), dpi(14));
    noteLayout->addWidget(new TextBlock(QStringLiteral("هذا القسم قيد الإعداد."),
                                        AppText::sans(13).withColor(Roles::quiet.base)));
    card->addChild(noteBox);
    return card;
}

// Adding a part to the layout makes the box its parent, so deleting the box deletes the parts too.
// With a single part there is no gap and no margin, which lets buildBody() use this as a plain
// wrapper.
QWidget* settingsColumn(const QList<QWidget*>& parts) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(kSettingsPageGap));
    for (QWidget* part : parts)
        layout->addWidget(part);
    return box;
}

}  // namespace

// The order of construction matters: show() at the end writes into the layout of m_note and
// selects in m_nav, so both must exist by then. The arrangement inside m_main is left open here,
// because it depends on a layout found only through findScope().
SettingsPage::SettingsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_view(new SettingsPageViewHolder(container, this)) {
    setObjectName(QStringLiteral("settingsPage"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_page = new PageBody;
    m_page->addSection(new PageHero(QStringLiteral("إعدادات النظام"), PosIcon::settings));
    m_note = new QWidget;
    auto* noteLayout = new QVBoxLayout(m_note);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    m_page->addSection(m_note);
    m_main = new QWidget;
    m_main->setObjectName(QStringLiteral("settingsMain"));
    m_page->addSection(m_main);
    root->addWidget(m_page);

    // The callback lives in the navigation and holds a guarded pointer, so a tap after the view
    // holder is destroyed does nothing.
    QPointer<SettingsPageViewHolder> holder(m_view);
    m_nav =
        new SettingsNav(settingsSections(), m_view->state().selected, [holder](const QString& id) {
            if (holder)
                holder->select(id);
        });
    // Connecting does not deliver the state already held, so the first fill is done by hand right
    // after it.
    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    show(m_view->state());
}

// The nearest scope depends on the ancestors, which the page may not have yet in its constructor
// and which change when it is moved. Both events therefore repeat the lookup, and the base class
// still handles the event.
bool SettingsPage::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        findScope();
    return QWidget::event(event);
}

void SettingsPage::findScope() {
    PosLayoutScope* scope = PosLayoutScope::nearest(this);
    if (scope != m_scope) {
        // Only one scope may drive the page, so the old one is cut off before the new one is
        // connected. A scope that was destroyed already reads as null here and needs no
        // disconnect.
        if (m_scope)
            disconnect(m_scope, nullptr, this, nullptr);
        m_scope = scope;
        if (scope) {
            connect(scope, &PosLayoutScope::changed, this,
                    [this](const PosLayout& layout) { follow(layout); });
        }
    }
    // Runs even when the scope is unchanged or missing: the layout is resolved from the page
    // itself, and this call also triggers the very first placing.
    follow(PosLayout::resolve(this));
}

void SettingsPage::follow(const PosLayout& layout) {
    const bool sidebar = layout.settingsNavForm() == SettingsNavForm::sidebar;
    // m_placed covers the first call. m_sidebar starts as false, so if the first form were the
    // chip row the comparison alone would see no change, and navigation and body would never be
    // placed.
    if (!m_placed || sidebar != m_sidebar) {
        m_sidebar = sidebar;
        place();
    }
    // Passed on each time, since the navigation has changes of its own to follow, such as another
    // column count, while the page keeps its arrangement.
    m_nav->follow(layout);
}

void SettingsPage::place() {
    m_placed = true;
    // A widget that still has a layout does not accept a second one, so the old one must go first.
    // Deleting a layout leaves its widgets alive as children of m_main, ready to be added again
    // below.
    delete m_main->layout();
    QBoxLayout* layout = nullptr;
    if (m_sidebar) {
        layout = new QHBoxLayout(m_main);
        m_nav->setFixedWidth(dpi(kSettingsSidebarWidth));
        layout->addWidget(m_nav, 0, Qt::AlignTop);
        layout->addSpacing(dpi(kSettingsPageGap));
        if (m_body)
            layout->addWidget(m_body, 1, Qt::AlignTop);
    } else {
        layout = new QVBoxLayout(m_main);
        // Undoes the fixed width of the sidebar form. setFixedWidth() sets both bounds, so both
        // must be released or the navigation would stay at the sidebar's width.
        m_nav->setMinimumWidth(0);
        m_nav->setMaximumWidth(QWIDGETSIZE_MAX);
        layout->addWidget(m_nav);
        layout->addSpacing(dpi(kSettingsPageGap));
        if (m_body)
            layout->addWidget(m_body);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void SettingsPage::show(const SettingsPageView& v) {
    // The note is rebuilt only when its text changes, including a change between some text and
    // none. Its visibility is set separately below, which also hides the empty box on the first
    // call, when both texts are absent.
    if (v.readOnlyNote != m_noteText) {
        m_noteText = v.readOnlyNote;
        clearLayout(m_note->layout());
        if (v.readOnlyNote) {
            auto* note = new SettingNote(*v.readOnlyNote, PosIcon::alert, Tone::warn);
            note->setObjectName(QStringLiteral("settingsReadOnlyNote"));
            m_note->layout()->addWidget(note);
        }
    }
    m_note->setVisible(v.readOnlyNote.has_value());
    m_nav->setSelected(v.selected);
    QString key;
    switch (v.body) {
        case SettingsBody::other:
            // The section id is part of the key because these bodies share one enum value: going
            // from "users" to "about" changes "other-users" to "other-about" and so rebuilds the
            // body.
            key = QStringLiteral("other-") + v.selected;
            break;
        case SettingsBody::noProfile:
            key = QStringLiteral("empty");
            break;
        default:
            key = v.bodyKey;
            break;
    }
    // An equal key keeps the existing widgets, along with whatever state they hold. The check on
    // m_body forces a build when there is none, as on the first call.
    if (key == m_bodyKey && m_body)
        return;
    m_bodyKey = key;
    if (m_body) {
        // The old body goes once control returns to the event loop; until
        // then it is hidden and keeps no names, so a lookup finds the new one.
        m_body->hide();
        for (QObject* old : m_body->findChildren<QObject*>())
            old->setObjectName(QString());
        m_body->setObjectName(QString());
        m_body->setParent(nullptr);
        // The state change may have been started by a control inside the old body, and deleting
        // that at once would destroy a widget whose handler is still running.
        m_body->deleteLater();
    }
    m_body = buildBody(v);
    m_body->setProperty("settingsSection", v.selected);
    // The new body is in no layout yet, so the arrangement is rebuilt around it. Before the first
    // placing this is skipped, and follow() picks the body up later.
    if (m_placed)
        place();
}

QWidget* SettingsPage::ownSection(const QString& id) {
    if (id == QLatin1String("catalogue"))
        return new CatalogueSection(m_container);
    if (id == QLatin1String("devices")) {
        // The section itself is built here, but its hardware part comes from the registry; without
        // a registered builder the section is given null for that part.
        const ScreenFactory hardware = settingsSectionBuilder(id);
        return new DevicesSection(hardware ? hardware(m_container) : nullptr);
    }
    if (id == QLatin1String("users"))
        return new UsersSection(m_container);
    if (id == QLatin1String("setup"))
        return new SetupSection(m_container);
    if (id == QLatin1String("about"))
        return new AboutSection(m_container);
    return nullptr;
}

QWidget* SettingsPage::buildBody(const SettingsPageView& v) {
    const auto& sections = settingsSections();
    const auto it = std::find_if(sections.begin(), sections.end(),
                                 [&v](const SettingsSection& s) { return s.id == v.selected; });
    // An id that matches no section falls back to the first one, so the section list must never be
    // empty.
    const SettingsSection section = it != sections.end() ? *it : sections.front();
    QWidget* body = nullptr;
    switch (v.body) {
        case SettingsBody::noProfile: {
            auto* card = new PageCard;
            card->addChild(new PageEmpty(PosIcon::building,
                                         QStringLiteral("لم تصل بيانات الصيدلية بعد"),
                                         QStringLiteral("ستظهر هنا بعد اكتمال أول مزامنة")));
            card->setObjectName(QStringLiteral("settingsNoProfile"));
            // This device's till display does not wait for the pharmacy row.
            body = section.id == QLatin1String("sale")
                       ? settingsColumn({card, new TillDisplayCard(m_container)})
                       : card;
            break;
        }
        case SettingsBody::identity:
            body = new PharmacySection(m_container, PharmacySectionKind::identity);
            break;
        case SettingsBody::money:
            body = new PharmacySection(m_container, PharmacySectionKind::money);
            break;
        case SettingsBody::selling:
            body = settingsColumn({new PharmacySection(m_container, PharmacySectionKind::selling),
                                   new TillDisplayCard(m_container)});
            break;
        case SettingsBody::alerts:
            body = new PharmacySection(m_container, PharmacySectionKind::alerts);
            break;
        case SettingsBody::other: {
            QList<QWidget*> parts;
            // Sources are tried in order: a section built here, then a registered builder, then
            // the pending card. A section found here therefore wins over a builder registered
            // under the same id.
            if (QWidget* own = ownSection(section.id)) {
                body = own;
                break;
            }
            if (const ScreenFactory build = settingsSectionBuilder(section.id))
                parts.append(build(m_container));
            else
                parts.append(settingsPendingCard(section));
            // The owner's notifications stand under the sync section.
            if (section.id == QLatin1String("sync")) {
                // An optional extra: without a registered builder nothing is added, not even a
                // pending card.
                if (const ScreenFactory push = settingsSectionBuilder(QStringLiteral("push")))
                    parts.append(push(m_container));
            }
            body = parts.size() == 1 ? parts.front() : settingsColumn(parts);
            break;
        }
    }
    // The outer box carries the section's name, so a name the body already has, such as
    // "settingsNoProfile", is not overwritten.
    auto* wrapper = settingsColumn({body});
    wrapper->setObjectName(QStringLiteral("settingsBody-") + section.id);
    return wrapper;
}

}  // namespace velora
