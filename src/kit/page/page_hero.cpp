/*
 * Builds a page's title row with its action buttons, in one form for phones and another for wider
 * layouts. A LayoutWatch reports layouts to rebuild(), which replaces the whole body when the
 * phone state flips. The title, icon and actions are kept as data for this, so widgets from
 * buttons() last only until the next rebuild. afterEachHeroRebuild() lets other code act again on
 * the new widgets.
 */
#include "kit/page/page_hero.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kit/icon/ic.h"
#include "kit/page/layout_watch_p.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"

namespace velora {

PageHero::PageHero(QString title, PosIcon icon, QList<PageButtonOptions> actions, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_icon(icon), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("pageHero"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) { rebuild(layout); });
    rebuild(m_watch->layout());
}

QList<PageButton*> PageHero::buttons() const {
    return m_body ? m_body->findChildren<PageButton*>() : QList<PageButton*>{};
}

void PageHero::rebuild(const PosLayout& layout) {
    const bool phone = layout.isPhone();
    // Layout changes that keep the same form leave the widgets alone. m_built lets the first call
    // through, when m_phone does not yet describe a body.
    if (m_built && phone == m_phone) {
        return;
    }
    m_built = true;
    m_phone = phone;
    if (m_body) {
        // The old body is hidden at once so that the layout gives it no room, but deleted later,
        // since the change may arrive while one of its widgets is still handling an event.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    static_cast<QVBoxLayout*>(this->layout())->addWidget(m_body);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, dpi(18));
    column->setSpacing(dpi(12));

    auto* first = new QHBoxLayout;
    first->setSpacing(0);
    auto* icon = new Ic(m_icon, 20, T::brand);
    first->addWidget(icon, 0, Qt::AlignTop);
    first->addSpacing(dpi(10));
    auto* title = new TextBlock(m_title, AppText::pageTitle());
    title->setObjectName(QStringLiteral("pageHeroTitle"));
    first->addWidget(title, 1);
    // Joining the column makes the icon and title children of m_body; buttons added to this row
    // afterwards get that parent directly, which is how buttons() finds them.
    column->addLayout(first);

    QList<PageButtonOptions> icons;
    QList<PageButtonOptions> stretches;
    // Off the phone this split is not used: the branch below walks m_actions itself and keeps
    // their order.
    for (const PageButtonOptions& a : m_actions) {
        (phone && a.phone == PagePhoneButton::icon ? icons : stretches).append(a);
    }
    if (!phone) {
        if (!m_actions.isEmpty()) {
            first->addSpacing(dpi(16));
        }
        for (int i = 0; i < m_actions.size(); ++i) {
            if (i > 0) {
                first->addSpacing(dpi(8));
            }
            first->addWidget(new PageButton(m_actions[i]), 0, Qt::AlignVCenter);
        }
        return;
    }
    if (!icons.isEmpty()) {
        first->addSpacing(dpi(12));
        for (int i = 0; i < icons.size(); ++i) {
            if (i > 0) {
                first->addSpacing(dpi(8));
            }
            first->addWidget(PageButton::onPhone(icons[i]), 0, Qt::AlignVCenter);
        }
    }
    if (!stretches.isEmpty()) {
        auto* second = new QHBoxLayout;
        second->setSpacing(dpi(8));
        // Taken by value, so `expand` is set on a copy and the stored actions stay fit for the
        // wide form.
        for (PageButtonOptions options : stretches) {
            options.expand = true;
            auto* b = new PageButton(options);
            b->setMinimumWidth(0);
            // The equal stretch shares the row: two buttons in 328 with a gap of 8 get 160 each,
            // as far as their minimum widths allow.
            second->addWidget(b, 1);
        }
        column->addLayout(second);
    }
}

namespace {

class HeroRebuildWatch : public QObject {
public:
    HeroRebuildWatch(QWidget* hero, std::function<void()> run)
        : QObject(hero), m_run(std::move(run)) {
        hero->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // rebuild() adds the new body to the hero before filling it, so the callback is queued and
        // runs once the body is complete. Any other direct child added to the hero triggers it
        // too.
        if (event->type() == QEvent::ChildAdded)
            QMetaObject::invokeMethod(this, m_run, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> m_run;
};

}  // namespace

void afterEachHeroRebuild(QWidget* hero, std::function<void()> run) {
    // The hero owns the watch, which ends with it. A body built before this call does not trigger
    // `run`.
    new HeroRebuildWatch(hero, std::move(run));
}

}  // namespace velora
