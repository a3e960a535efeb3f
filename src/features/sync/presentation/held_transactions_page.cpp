#include "features/sync/presentation/held_transactions_page.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "domain/common/iqd.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/sync/application/held_review.h"
#include "kit/export/show_export_result.h"
#include "kit/icon/ic.h"
#include "kit/layout/flow_layout.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/pos_layout.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_pill.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/settings/setting_controls.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velora {

namespace {

PosIcon heldPageIcon(HeldGlyph glyph) {
    switch (glyph) {
        case HeldGlyph::refresh:
            return PosIcon::refresh;
        case HeldGlyph::lock:
            return PosIcon::lock;
        case HeldGlyph::settings:
            return PosIcon::settings;
        case HeldGlyph::cash:
            return PosIcon::cash;
        case HeldGlyph::flow:
            return PosIcon::flow;
        case HeldGlyph::phone:
            return PosIcon::phone;
        case HeldGlyph::receipt:
            return PosIcon::receipt;
        case HeldGlyph::trash:
            return PosIcon::trash;
        case HeldGlyph::close:
            return PosIcon::close;
    }
    return PosIcon::refresh;
}

Tone heldPageKind(Tone look) {
    switch (look) {
        case Tone::accent:
            return Tone::accent;
        case Tone::warn:
            return Tone::warn;
        case Tone::plain:
        case Tone::ok:
        case Tone::danger:
        case Tone::muted:
            break;
    }
    return Tone::plain;
}

QString heldPageActionName(HeldAction action) {
    static const char* const names[] = {
        "retry",   "reopenDay", "permissions", "settings", "sessions", "latePost",   "sendFirst",
        "support", "details",   "cancel",      "discard",  "retryAll", "latePostAll"};
    return QString::fromLatin1(names[static_cast<int>(action)]);
}

TextBlock* heldPageText(const QString& text, const TextStyle& style, const QString& name = {}) {
    auto* block = new TextBlock(text, style);
    if (!name.isEmpty())
        block->setObjectName(name);
    return block;
}

PagePill* heldPagePill(const QString& text, const QColor& ink, const QColor& fill) {
    PagePillOptions options;
    options.label = text;
    options.color = ink;
    options.background = fill;
    return new PagePill(options);
}

// The row id, the document and the cause of the page's card or dialog.
std::optional<sync::QuarantinedTransaction> heldPageFind(HeldReview* review, const QString& id) {
    return review ? review->find(id) : std::nullopt;
}

QString heldPageSubtitle(const sync::QuarantinedTransaction& txn) {
    return txn.docNo().value_or(txn.targetId.value_or(QString()));
}

void heldPageDiscard(QPointer<HeldTransactionsPage> page, QPointer<HeldReview> review, QString id) {
    const std::optional<sync::QuarantinedTransaction> txn = heldPageFind(review, id);
    if (!page || !txn)
        return;
    PosConfirmOptions options;
    options.subtitle = heldPageSubtitle(*txn);
    options.consequence = QStringLiteral(
        "إن كانت فاتورة بيع فعلية فسيبقى أثرها المالي غير مسجّل على الخادم — تأكد قبل المتابعة.");
    options.tone = Tone::danger;
    auto asking = showPosConfirm(
        page,
        QStringLiteral("لن تُرفع هذه العملية إلى الخادم أبداً. لا يُحذف شيء — يبقى السجل على "
                       "الجهاز بحالة «مُلغاة»، لأن عملية بدأت ثم تُركت هي بالضبط ما يحتاج "
                       "التدقيق أن يراه. المتروك هو الرفع وحده."),
        QStringLiteral("اترك الرفع"), QStringLiteral("ترك رفع هذه العملية"), options);
    review->discardOnceConfirmed(id, std::move(asking));
}

void heldPageCancel(QPointer<HeldTransactionsPage> page, QPointer<HeldReview> review, QString id) {
    const std::optional<sync::QuarantinedTransaction> txn = heldPageFind(review, id);
    if (!page || !txn)
        return;
    PosConfirmOptions options;
    options.subtitle = heldPageSubtitle(*txn);
    options.consequence = QStringLiteral(
        "إن كانت قد حدثت فعلاً — بيع سُلّم أو بضاعة استُلمت — فأعد إدخالها الآن بشكل "
        "صحيح.");
    options.tone = Tone::danger;
    auto asking = showPosConfirm(
        page,
        QStringLiteral("تُحذف هذه العملية من هذا الجهاز كأنها لم تُسجَّل: يرجع مخزونها ونقدها "
                       "وديونها كما كانت، فيتطابق الجهاز مع الخادم. سجلّها المرفوض يبقى بحالة "
                       "«مُلغاة» للتدقيق."),
        QStringLiteral("ألغِها"), QStringLiteral("إلغاء العملية"), options);
    review->cancelOnceConfirmed(id, std::move(asking));
}

void heldPageLatePost(QPointer<HeldTransactionsPage> page, QPointer<HeldReview> review, QString key,
                      QStringList ids) {
    if (!page || !review || ids.isEmpty())
        return;
    const bool one = ids.size() == 1;
    const std::optional<sync::QuarantinedTransaction> txn =
        one ? heldPageFind(review, ids.front()) : std::nullopt;
    PosConfirmOptions options;
    options.tone = Tone::warn;
    options.consequence = QStringLiteral(
        "إن كان يومها مختوماً فيرفضها الخادم حتى يُعاد فتح اليوم، وتظهر هنا بسببها الجديد.");
    if (txn)
        options.subtitle = heldPageSubtitle(*txn);
    const QString title = one ? QStringLiteral("ترحيل إلى جلستها")
                              : QStringLiteral("ترحيل ") + QString::number(ids.size()) +
                                    QStringLiteral(" عمليات إلى جلساتها");
    const QString message =
        QStringLiteral("تُدخل ") + (one ? QStringLiteral("العملية") : QStringLiteral("كل عملية")) +
        QStringLiteral(" في الجلسة النقدية التي سُجّلت فيها") +
        (txn && txn->shiftNo ? QStringLiteral(" (") + *txn->shiftNo + QLatin1Char(')')
                             : QString()) +
        QStringLiteral(
            "، كما سُجّلت. حساب الجلسة على هذا الجهاز يشملها أصلاً، فلا يتغيّر نقد أي "
            "جلسة أخرى. يُسجَّل الترحيل على الخادم باسمك.");
    auto asking = showPosConfirm(page, message, QStringLiteral("رحّل"), title, options);
    review->latePostOnceConfirmed(key, ids, std::move(asking));
}

void heldPageReopen(QPointer<HeldTransactionsPage> page, QPointer<HeldReview> review,
                    ProviderContainer* container, QString key, QString day, QStringList ids) {
    const ReopenDayDialog dialog = reopenDayDialog();
    if (!page || !review || !dialog)
        return;
    auto asking = dialog(page, *container, day, QStringLiteral("Z-") + day);
    review->reopenAndResendOnceGiven(key, day, ids, std::move(asking));
}

QWidget* heldPageDetails(OverlayRoute& route, const sync::QuarantinedTransaction& txn,
                         const HeldCardView& card, bool canReview, QPointer<HeldReview> review) {
    QList<QWidget*> parts;
    const QString kind = sync::quarantined_kind::label(txn.kind());
    QList<std::pair<QString, QString>> rows{
        {QStringLiteral("النوع"), kind},
        {QStringLiteral("وقت الفشل"), card.heldLine.section(QStringLiteral(" · "), 0, 1)}};
    if (txn.reporterName)
        rows.append({QStringLiteral("المستخدم"), *txn.reporterName});
    rows.append({QStringLiteral("عدد المحاولات"), QString::number(txn.attempts)});
    if (const auto amount = txn.amountIqd())
        rows.append({QStringLiteral("القيمة"), Iqd::withSymbol(*amount)});
    rows.append({QStringLiteral("رمز الخطأ"),
                 txn.sqlstate && !txn.sqlstate->isEmpty() ? *txn.sqlstate : QStringLiteral("—")});
    rows.append({QStringLiteral("أُبلغ الخادم"),
                 txn.reported ? QStringLiteral("نعم") : QStringLiteral("لا")});
    for (int i = 0; i < rows.size(); ++i) {
        ModalKeyValueOptions options;
        options.last = i == rows.size() - 1;
        parts.append(new ModalKeyValue(rows[i].first, rows[i].second, options));
    }
    parts.append(heldPageText(
        QStringLiteral("محتوى العملية — ") + Iqd::format(txn.opCount()) + QStringLiteral(" سطر"),
        AppText::sans(13).withWeight(800).withColor(Roles::ink.base),
        QStringLiteral("heldDetailsOpsHead")));
    QStringList lines;
    for (const auto& op : txn.ops) {
        const auto text = [&op](const char* k) {
            return op.contains(k) && op[k].is_string()
                       ? QString::fromStdString(op[k].get<std::string>())
                       : QString();
        };
        lines.append(text("table") + QStringLiteral(" · ") + text("op") + QStringLiteral(" · ") +
                     text("pk"));
    }
    auto* ops =
        heldPageText(lines.join(QLatin1Char('\n')), AppText::mono(11.5).withColor(Roles::ink.soft),
                     QStringLiteral("heldDetailsOps"));
    ops->setLtr(true);
    parts.append(ops);
    if (txn.message && !txn.message->isEmpty())
        parts.append(new ModalNote(*txn.message, Tone::warn, PosIcon::alert));
    QList<QWidget*> buttons;
    auto* close = new PosModalButton(
        QStringLiteral("إغلاق"), [&route] { route.dismiss(); }, Tone::plain);
    close->setObjectName(QStringLiteral("heldDetailsClose"));
    buttons.append(close);
    if (canReview) {
        const QString id = txn.id;
        auto* retry = new PosModalButton(
            QStringLiteral("إعادة المحاولة"),
            [&route, review, id] {
                if (review)
                    runUnawaited(review->retry(QStringLiteral("details:") + id, {id}));
                route.dismiss();
            },
            Tone::accent, PosIcon::refresh);
        retry->setObjectName(QStringLiteral("heldDetailsRetry"));
        buttons.append(retry);
    }
    PosModalOptions options;
    options.subtitle = kind;
    options.size = PosModalSize::sm;
    options.ltr = true;
    auto* modal =
        new PosModal(card.title, PosIcon::receipt, parts, new PosModalFooter(buttons), options);
    modal->setObjectName(QStringLiteral("heldDetailsDialog"));
    return modal;
}

}  // namespace

HeldTransactionsPage::HeldTransactionsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_review(new HeldReview(container, this)) {
    setObjectName(QStringLiteral("heldPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_body = new PageBody;
    column->addWidget(m_body);
    auto* hero = new PageHero(QStringLiteral("مراجعة الحجر"), PosIcon::warn);
    hero->setObjectName(QStringLiteral("heldHero"));
    m_body->addSection(hero);
    connect(m_review, &StateHolderBase::changed, this, [this] { show(m_review->state()); });
    connect(m_review, &HeldReview::message, this, [this](const HeldMessage& message) {
        FloatingMessenger* messenger = FloatingMessenger::of(this);
        if (!messenger)
            return;
        messenger->clear();
        FloatingMessageOptions options;
        options.text = message.text;
        options.warning = message.warning;
        options.width = message.width;
        options.durationMs = FloatingMessageOptions::kLongMs;
        options.maxLines = 4;
        messenger->show(options);
    });
    connect(m_review, &HeldReview::exported, this, [this](const ExportResult& result) {
        showExportResult(FloatingMessenger::of(this), result);
    });
    show(m_review->state());
}

void HeldTransactionsPage::act(const HeldButtonView& b) {
    if (!b.enabled)
        return;
    QPointer<HeldTransactionsPage> self(this);
    QPointer<HeldReview> review(m_review);
    const QString id = b.ids.isEmpty() ? QString() : b.ids.front();
    switch (b.action) {
        case HeldAction::retry:
        case HeldAction::retryAll:
        case HeldAction::sendFirst:
            runUnawaited(m_review->retry(b.key, b.ids));
            break;
        case HeldAction::latePost:
        case HeldAction::latePostAll:
            heldPageLatePost(self, review, b.key, b.ids);
            break;
        case HeldAction::reopenDay:
            heldPageReopen(self, review, &m_container, b.key, b.day.value_or(QString()), b.ids);
            break;
        case HeldAction::permissions:
        case HeldAction::settings:
        case HeldAction::sessions:
            m_review->go(b.action);
            break;
        case HeldAction::support:
            runUnawaited(m_review->sendToSupport(id));
            break;
        case HeldAction::details: {
            const std::optional<sync::QuarantinedTransaction> txn = m_review->find(id);
            if (!txn)
                break;
            const sync::QuarantinedTransaction copy = *txn;
            HeldCardView card;
            for (const HeldGroupView& g : m_review->state().groups) {
                for (const HeldCardView& c : g.cards) {
                    if (c.id == id)
                        card = c;
                }
            }
            if (const auto& a = m_review->state().abandoned) {
                for (const HeldCardView& c : a->cards) {
                    if (c.id == id)
                        card = c;
                }
            }
            const bool canReview = m_review->state().canReview;
            showPosModal<bool>(
                this,
                [copy, card, canReview, review](OverlayRoute& route) {
                    return heldPageDetails(route, copy, card, canReview, review);
                },
                [](std::optional<bool>) {});
            break;
        }
        case HeldAction::cancel:
            heldPageCancel(self, review, id);
            break;
        case HeldAction::discard:
            heldPageDiscard(self, review, id);
            break;
    }
}

QWidget* HeldTransactionsPage::button(const HeldButtonView& b, const QString& name) {
    PageButtonOptions options;
    options.label = b.label;
    options.icon = heldPageIcon(b.glyph);
    options.kind = heldPageKind(b.look);
    options.phone = PagePhoneButton::stretch;
    if (b.enabled)
        options.onTap = [this, b] { act(b); };
    auto* w = new PageButton(options);
    w->setObjectName(name);
    w->setFocusPolicy(Qt::StrongFocus);
    return w;
}

QWidget* HeldTransactionsPage::groupHeader(const HeldGroupView& g) {
    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("heldGroup:") + g.key);
    // On a phone the action goes under the title, which keeps the width.
    const bool phone = PosLayout::of(this).isPhone();
    auto* row = new QBoxLayout(phone ? QBoxLayout::TopToBottom : QBoxLayout::RightToLeft, head);
    if (!phone && layoutDirection() == Qt::RightToLeft)
        row->setDirection(QBoxLayout::LeftToRight);
    row->setContentsMargins(dpi(4), dpi(14), dpi(4), dpi(4));
    row->setSpacing(dpi(10));
    auto* words = new QVBoxLayout;
    words->setSpacing(dpi(2));
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(dpi(8));
    titleRow->addWidget(heldPageText(g.title,
                                     AppText::sans(16).withWeight(800).withColor(Roles::ink.base),
                                     QStringLiteral("heldGroupTitle:") + g.key));
    if (g.count)
        titleRow->addWidget(heldPagePill(*g.count, Roles::accent.base, Roles::accent.soft));
    titleRow->addStretch(1);
    words->addLayout(titleRow);
    words->addWidget(
        heldPageText(g.tierLine, AppText::sans(12.5).withWeight(600).withColor(Roles::ink.soft)));
    row->addLayout(words, 1);
    if (g.action) {
        row->addWidget(button(*g.action, QStringLiteral("heldGroupAction:") + g.key), 0,
                       phone ? Qt::AlignLeading : Qt::AlignVCenter);
    }
    return head;
}

QWidget* HeldTransactionsPage::card(const HeldCardView& c) {
    const bool wide = !PosLayout::of(this).isPhone();
    auto* card = new PageCard;
    card->setObjectName(QStringLiteral("heldCard:") + c.id);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(dpi(16), dpi(14), dpi(16), dpi(14));
    column->setSpacing(dpi(8));

    // Identity beside an alert icon, with the facts beside it or below.
    auto* top = new QBoxLayout(wide ? QBoxLayout::RightToLeft : QBoxLayout::TopToBottom);
    if (layoutDirection() == Qt::RightToLeft && wide)
        top->setDirection(QBoxLayout::LeftToRight);
    top->setSpacing(dpi(10));
    auto* identity = new QHBoxLayout;
    identity->setSpacing(dpi(10));
    identity->addWidget(new Ic(PosIcon::alert, 20, Roles::warn.base), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(dpi(3));
    auto* title =
        heldPageText(c.title, AppText::mono(14).withWeight(800).withColor(Roles::ink.base),
                     QStringLiteral("heldCardTitle:") + c.id);
    title->setLtr(true);
    title->setSingleLine(true);
    // Left to right inside, beside the icon at the start of the line.
    title->setAlign(layoutDirection() == Qt::RightToLeft ? TextBlock::Align::end
                                                         : TextBlock::Align::start);
    lines->addWidget(title);
    auto* held = heldPageText(c.heldLine, AppText::sans(12).withColor(Roles::ink.soft));
    held->setMaxLines(2);
    lines->addWidget(held);
    if (c.productsLine) {
        auto* products = new QHBoxLayout;
        products->setSpacing(dpi(6));
        products->addWidget(new Ic(PosIcon::box, 14, Roles::ink.soft), 0, Qt::AlignTop);
        auto* names = heldPageText(*c.productsLine, AppText::sans(12).withColor(Roles::ink.soft));
        names->setMaxLines(2);
        products->addWidget(names, 1);
        lines->addLayout(products);
    }
    identity->addLayout(lines, 1);
    top->addLayout(identity, 1);

    auto* factsBox = new QWidget;
    auto* facts = new FlowLayout(factsBox, dpi(6), dpi(6));
    facts->addWidget(heldPagePill(c.kindLabel, Roles::accent.base, Roles::accent.soft));
    if (c.discarded)
        facts->addWidget(heldPagePill(QStringLiteral("مُلغاة — بقي السجل"), Roles::danger.base,
                                      Roles::danger.soft));
    if (c.amountText)
        facts->addWidget(heldPagePill(*c.amountText, Roles::ink.base, Roles::surface.soft));
    auto* attempts =
        heldPagePill(c.attemptsText, c.attemptsWarn ? Roles::warn.strong : Roles::ink.soft,
                     c.attemptsWarn ? Roles::warn.soft : Roles::surface.soft);
    attempts->setObjectName(QStringLiteral("heldAttempts:") + c.id);
    facts->addWidget(attempts);
    top->addWidget(factsBox, 0);
    column->addLayout(top);

    // Why, and what to do.
    column->addWidget(heldPageText(c.causeLine,
                                   AppText::sans(13).withWeight(800).withColor(Roles::ink.base),
                                   QStringLiteral("heldCause:") + c.id));
    column->addWidget(heldPageText(c.explanation,
                                   AppText::sans(12.5).withWeight(500).withColor(Roles::ink.base),
                                   QStringLiteral("heldExplain:") + c.id));
    if (c.supportWarning) {
        column->addWidget(heldPageText(
            *c.supportWarning, AppText::sans(12).withWeight(700).withColor(Roles::warn.strong),
            QStringLiteral("heldSupportWarning:") + c.id));
    }
    PageButtonOptions toggle;
    toggle.label = c.detailsToggle;
    toggle.kind = Tone::plain;
    const QString id = c.id;
    toggle.onTap = [this, id] { m_review->toggleDetails(id); };
    auto* toggleButton = new PageButton(toggle);
    toggleButton->setObjectName(QStringLiteral("heldDetails:") + c.id);
    toggleButton->setFocusPolicy(Qt::StrongFocus);
    auto* toggleRow = new QHBoxLayout;
    toggleRow->addWidget(toggleButton);
    toggleRow->addStretch(1);
    column->addLayout(toggleRow);
    if (c.detailsShown) {
        auto* details = new QWidget;
        details->setObjectName(QStringLiteral("heldSupportDetails:") + c.id);
        auto* d = new QVBoxLayout(details);
        d->setContentsMargins(0, 0, 0, 0);
        d->setSpacing(dpi(6));
        if (c.refusedArea)
            d->addWidget(heldPageText(QStringLiteral("الجزء المرفوض: ") + *c.refusedArea,
                                      AppText::sans(12).withColor(Roles::ink.soft)));
        if (c.codePill) {
            auto* pillRow = new QHBoxLayout;
            pillRow->addWidget(heldPagePill(*c.codePill, Roles::ink.base, Roles::surface.soft));
            pillRow->addStretch(1);
            d->addLayout(pillRow);
        }
        auto* message = heldPageText(c.message, AppText::mono(11.5).withColor(Roles::ink.soft),
                                     QStringLiteral("heldMessage:") + c.id);
        message->setLtr(true);
        d->addWidget(message);
        column->addWidget(details);
    }

    auto* actionsBox = new QWidget;
    auto* actions = new FlowLayout(actionsBox, dpi(8), dpi(8));
    for (const HeldButtonView& b : c.buttons)
        actions->addWidget(button(b, QStringLiteral("heldButton:") + c.id + QLatin1Char(':') +
                                         heldPageActionName(b.action)));
    column->addWidget(actionsBox);
    card->addChild(inner);
    return card;
}

void HeldTransactionsPage::show(const HeldPageView& view) {
    // The keyboard stays on the button it was on across a redraw.
    QWidget* focused = focusWidget();
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("heldContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dpi(10));

    static const char* const statNames[] = {"heldStatOpen", "heldStatSupport", "heldStatValue"};
    QList<StatCard*> stats;
    for (int i = 0; i < view.stats.size(); ++i) {
        const HeldStatView& s = view.stats[i];
        StatCardOptions options;
        options.label = s.label;
        options.value = s.value;
        options.unit = s.unit;
        options.tone = s.warn ? Tone::warn : Tone::plain;
        options.icon = i == 0 ? PosIcon::warn : i == 1 ? PosIcon::phone : PosIcon::wallet;
        auto* stat = new StatCard(options);
        if (i < 3)
            stat->setObjectName(QString::fromLatin1(statNames[i]));
        stats.append(stat);
    }
    auto* grid = new StatGrid(stats);
    grid->setObjectName(QStringLiteral("heldStats"));
    column->addWidget(grid);
    if (view.healedNote) {
        auto* note = new SettingNote(*view.healedNote, PosIcon::check, Tone::accent);
        note->setObjectName(QStringLiteral("heldHealedNote"));
        column->addWidget(note);
    }
    if (view.readOnlyNote) {
        auto* note = new SettingNote(*view.readOnlyNote, PosIcon::lock, Tone::warn);
        note->setObjectName(QStringLiteral("heldReadOnlyNote"));
        column->addWidget(note);
    }
    if (view.empty) {
        auto* empty = new PageEmpty(PosIcon::check, QStringLiteral("لا شيء في الحجر"),
                                    QStringLiteral("كل العمليات مرفوعة إلى الخادم."));
        empty->setObjectName(QStringLiteral("heldEmpty"));
        column->addWidget(empty);
    }
    for (const HeldGroupView& g : view.groups) {
        column->addWidget(groupHeader(g));
        for (const HeldCardView& c : g.cards)
            column->addWidget(card(c));
    }
    if (view.abandoned) {
        column->addWidget(groupHeader(*view.abandoned));
        for (const HeldCardView& c : view.abandoned->cards)
            column->addWidget(card(c));
    }
    m_body->addSection(content);
    m_content = content;
    if (!focusName.isEmpty()) {
        if (auto* again = content->findChild<QWidget*>(focusName))
            again->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace velora
