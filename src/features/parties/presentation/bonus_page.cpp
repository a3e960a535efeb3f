#include "features/parties/presentation/bonus_page.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "data/parties/rep_bonus_providers.h"
#include "data/parties/rep_bonus_repository.h"
#include "data/parties/rep_providers.h"
#include "domain/sale/sale_failure.h"
#include "features/parties/presentation/bonus_dialogs.h"
#include "kit/layout/flow_layout.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/nav/page_search_field.h"
#include "kit/overlay/floating_message.h"
#include "kit/page/page_button.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_icon_button.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/picker/date_picker.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velora {

namespace {

const Logger& bonusPageLog() {
    static const Logger logger(QStringLiteral("rep-bonus"));
    return logger;
}

TextBlock* bonusPageText(const QString& text, qreal size, const QColor& color, int weight = 600) {
    return new TextBlock(text, AppText::sans(size).withColor(color).withWeight(weight));
}

QColor bonusPageAgeInk(BonusAge age) {
    switch (age) {
        case BonusAge::late:
            return T::danger;
        case BonusAge::dueSoon:
            return T::orange;
        case BonusAge::onTime:
            break;
    }
    return T::muted;
}

}  // namespace

BonusPage::BonusPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* inner = new QWidget;
    scroll->setWidget(inner);
    m_body = new QVBoxLayout(inner);
    m_body->setContentsMargins(dpi(20), dpi(16), dpi(20), dpi(16));
    m_body->setSpacing(dpi(12));

    auto* hero = new PageHero(QStringLiteral("بونص المندوبين"), PosIcon::gift,
                              {PageButtonOptions{.label = QStringLiteral("استلام بونص"),
                                                 .icon = PosIcon::box,
                                                 .onTap = {},
                                                 .kind = PageButtonKind::brand}});
    hero->setObjectName(QStringLiteral("bonusHero"));
    m_body->addWidget(hero);

    auto* statsHolder = new QWidget;
    statsHolder->setObjectName(QStringLiteral("bonusStats"));
    new QVBoxLayout(statsHolder);
    statsHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(statsHolder);

    m_bars = new QWidget;
    auto* bars = new QVBoxLayout(m_bars);
    bars->setContentsMargins(0, 0, 0, 0);
    auto* search = new PageSearchField([this](const QString& text) {
        m_input.search = text;
        refresh();
    });
    search->setObjectName(QStringLiteral("bonusSearch"));
    bars->addWidget(search);
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("bonusChips"));
    // Chips wrap onto a second line on narrow screens instead of shrinking.
    new FlowLayout(chips, dp(8), dp(8));
    bars->addWidget(chips);
    m_body->addWidget(m_bars);

    auto* list = new QWidget;
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(dpi(6));
    m_body->addWidget(list);
    m_body->addStretch(1);

    auto redraw = [this](const auto&) { refresh(); };
    container.listen(openBonusCommitmentsProvider, this, redraw);
    container.listen(bonusWorklistCountsProvider, this, redraw);
    container.listen(bonusTodayProvider, this, redraw);
    container.listen(repsProvider, this, redraw);
    container.listen(canProvider(Permission::writeOffRepBonus), this, redraw);
    refresh();
}

BonusCommitment BonusPage::commitmentOf(const QString& id) const {
    for (const BonusCommitment& c : m_container.read(openBonusCommitmentsProvider).valueOr({}))
        if (c.id == id)
            return c;
    return {};
}

void BonusPage::refresh() {
    const QList<BonusCommitment> open = m_container.read(openBonusCommitmentsProvider).valueOr({});
    const BonusWorklistView v = bonus_worklist_view::of(
        open, m_container.read(bonusWorklistCountsProvider), m_container.read(bonusTodayProvider),
        m_container.read(repsProvider).valueOr({}),
        m_container.read(canProvider(Permission::writeOffRepBonus)), m_input);

    auto* statsHolder = findChild<QWidget*>(QStringLiteral("bonusStats"));
    clearLayout(statsHolder->layout());
    QList<StatCard*> cards;
    const PosIcon icons[] = {PosIcon::users, PosIcon::box, PosIcon::wallet, PosIcon::alert};
    for (int i = 0; i < v.stats.size(); ++i) {
        const BonusStat& s = v.stats[i];
        cards.append(new StatCard(
            {.label = s.label,
             .value = s.value,
             .color = std::nullopt,
             .icon = icons[i],
             .unit = s.unit,
             .tone = s.warn ? StatTone::warn : (i == 1 ? StatTone::teal : StatTone::plain)}));
    }
    statsHolder->layout()->addWidget(new StatGrid(cards));

    m_bars->setVisible(v.barsShown);
    auto* chips = findChild<QWidget*>(QStringLiteral("bonusChips"));
    clearLayout(chips->layout());
    for (const BonusChip& chip : v.chips) {
        const BonusFilter filter = chip.filter;
        auto* c =
            new PageChip({.label = chip.label, .selected = chip.selected, .onTap = [this, filter] {
                              m_input.filter = filter;
                              refresh();
                          }});
        c->setObjectName(QStringLiteral("bonusChip%1").arg(static_cast<int>(filter)));
        chips->layout()->addWidget(c);
    }

    clearLayout(m_list);
    if (v.emptySubtitle) {
        auto* empty =
            new PageEmpty(PosIcon::check, QStringLiteral("لا ذمة مفتوحة"), *v.emptySubtitle);
        empty->setObjectName(QStringLiteral("bonusEmpty"));
        m_list->addWidget(empty);
        return;
    }
    for (const BonusWorklistGroup& g : v.groups) {
        const QString key = g.key;
        auto* header = new PageButton({.label = g.label + QStringLiteral(" · ") + g.count,
                                       .icon = g.collapsed ? PosIcon::chevL : PosIcon::chevD,
                                       .onTap =
                                           [this, key] {
                                               if (m_input.collapsed.contains(key))
                                                   m_input.collapsed.remove(key);
                                               else
                                                   m_input.collapsed.insert(key);
                                               refresh();
                                           },
                                       .kind = PageButtonKind::ghost});
        header->setObjectName(QStringLiteral("bonusGroup:") + key);
        m_list->addWidget(header);
        for (const BonusWorklistRow& r : g.rows) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("bonusRow:") + r.commitmentId);
            // The cells keep a readable width and wrap under each other on a
            // phone.
            auto* line = new FlowLayout(row, dp(12), dp(6));
            const auto cell = [line](QList<TextBlock*> texts) {
                auto* box = new QWidget;
                box->setMinimumWidth(dpi(150));
                auto* column = new QVBoxLayout(box);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(dpi(2));
                for (TextBlock* t : texts)
                    column->addWidget(t);
                line->addWidget(box);
            };
            QList<TextBlock*> name{bonusPageText(r.title, 13, T::ink)};
            if (r.subtitle)
                name.append(bonusPageText(*r.subtitle, 11, T::muted, 500));
            cell(name);
            QList<TextBlock*> owed{bonusPageText(r.owed, 13, T::ink)};
            if (r.progressText)
                owed.append(bonusPageText(*r.progressText, 11, T::muted, 500));
            cell(owed);
            cell({bonusPageText(r.list, 12, T::ink, 500),
                  bonusPageText(r.promised, 11, T::muted, 500)});
            const QColor ink = bonusPageAgeInk(r.badge.age);
            QList<TextBlock*> due{bonusPageText(r.badge.date, 12, ink),
                                  bonusPageText(r.badge.status, 11, ink, 500)};
            if (r.badge.deferred)
                due.append(bonusPageText(*r.badge.deferred, 11, T::muted, 500));
            cell(due);

            const QString id = r.commitmentId;
            PageButtonOptions primary;
            if (r.goods) {
                primary = {.label = QStringLiteral("استلام"), .icon = PosIcon::box, .onTap = {}};
            } else {
                primary = {
                    .label = QStringLiteral("تسجيل"), .icon = PosIcon::wallet, .onTap = [this, id] {
                        showCashBonusModal(this, m_container, commitmentOf(id));
                    }};
            }
            primary.kind = PageButtonKind::ghost;
            auto* act = new PageButton(primary);
            act->setObjectName(QStringLiteral("bonusAct:") + id);
            line->addWidget(act);
            auto* date = new PageIconButton(PosIcon::calendar, {}, QStringLiteral("تعديل الموعد"));
            date->setObjectName(QStringLiteral("bonusDate:") + id);
            QPointer<PageIconButton> anchor(date);
            // Set after construction so the button can anchor the picker.
            date->setOnTap([this, id, anchor] { reschedule(commitmentOf(id), anchor); });
            line->addWidget(date);
            if (r.writeOffShown) {
                auto* off = new PageIconButton(
                    PosIcon::close, [this, id] { writeOff(commitmentOf(id)); },
                    QStringLiteral("شطب الالتزام"), true);
                off->setObjectName(QStringLiteral("bonusWriteOff:") + id);
                line->addWidget(off);
            }
            m_list->addWidget(row);
        }
    }
}

void BonusPage::reschedule(const BonusCommitment& commitment, QWidget* anchor) {
    const QString id = commitment.id;
    QPointer<BonusPage> self(this);
    showPosDayPicker(
        this, anchorRectOf(anchor ? anchor : this), commitment.expectedBy,
        [self, id](std::optional<QDate> day) {
            if (!self || !day)
                return;
            const auto profile =
                self->m_container.read(currentProfileProvider).valueOr(std::nullopt);
            auto repository = self->m_container.read(repBonusRepositoryProvider);
            runUnawaited([](QPointer<BonusPage> page, std::shared_ptr<RepBonusRepository> /*alive*/,
                            QCoro::Task<> task) -> QCoro::Task<> {
                try {
                    co_await std::move(task);
                } catch (...) {
                    if (page)
                        page->refused(std::current_exception());
                }
            }(self, repository,
                                                repository->reschedule(
                                                    id, *day, profile ? profile->id : QString())));
        });
}

void BonusPage::writeOff(const BonusCommitment& commitment) {
    const PostingGate gate = m_container.read(postingGateProvider);
    const auto* context = std::get_if<PostingContext>(&gate);
    if (!context)
        return;
    const PostingContext ctx = *context;
    const QString id = commitment.id;
    QPointer<BonusPage> self(this);
    showPosConfirm(
        this, bonus_worklist_view::writeOffMessage(commitment), QStringLiteral("شطب"),
        QStringLiteral("شطب الالتزام"),
        {.subtitle = {},
         .consequence = QStringLiteral("الشطب قرار يُسجَّل باسمك ولا يُحذف — التصحيح قيد معاكس."),
         .tone = PosModalTone::danger},
        [self, id, ctx](std::optional<bool> confirmed) {
            if (!self || !confirmed.value_or(false))
                return;
            auto repository = self->m_container.read(repBonusRepositoryProvider);
            runUnawaited([](QPointer<BonusPage> page, std::shared_ptr<RepBonusRepository> /*alive*/,
                            QCoro::Task<> task) -> QCoro::Task<> {
                try {
                    co_await std::move(task);
                } catch (...) {
                    if (page)
                        page->refused(std::current_exception());
                }
            }(self, repository, repository->close(id, ctx)));
        });
}

void BonusPage::refused(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SaleFailure&) {
    } catch (...) {
        bonusPageLog().severe(QStringLiteral("A bonus commitment could not be changed"), failure);
    }
    if (auto* messenger = FloatingMessenger::of(this)) {
        FloatingMessageOptions options;
        options.text = bonus_views::failureText(failure);
        options.warning = true;
        options.durationMs = FloatingMessageOptions::kLongMs;
        options.maxLines = 3;
        messenger->show(options);
    }
}

}  // namespace velora
