/*
 * Lists the kits on a page and opens an editor for a new kit or a tapped one. The data comes from
 * m_kits: when it signals a change, or when the layout crosses the phone limit, rebuild() throws
 * the content away and lays it out again from the current state. A tap goes the other way, through
 * edit() to showKitEditor(), and the result that comes back is used here just to word a notice.
 * The notice pill is a child of the page and not of the rebuilt content, so it outlives a rebuild.
 * The constructor needs the body, the pill and m_layout in place before its first rebuild(), which
 * uses all three.
 */
#include "features/kits/presentation/kits_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/kits/application/kit_editor_view.h"
#include "features/kits/application/kit_notifiers.h"
#include "features/kits/presentation/kit_editor.h"
#include "features/kits/presentation/kit_parts.h"
#include "features/kits/presentation/kits_button.h"
#include "kit/catalogue/product_name.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_pill.h"
#include "kit/page/page_table_head.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

constexpr std::int64_t kNoticeMs = 3000;

// Shared by the table head and the rows, so both split their width alike. The numbers are shares
// of 62 in total: the name column gets 22/62, about 35% of what the spacing leaves. kitRow() pairs
// these entries with its cells by index, so a column added or moved here must change there too.
const PageTableColumns& kitColumns() {
    static const PageTableColumns columns{
        {22, QStringLiteral("الاسم")},
        {11, QStringLiteral("الأصناف")},
        {15, QStringLiteral("السعر الحالي")},
        {11, QStringLiteral("الحالة")},
        {3, QString()},
    };
    return columns;
}

// The dark pill of a notice: a white check and the text.
class NoticePill : public QWidget {
public:
    explicit NoticePill(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("kitsNotice"));
        // The pill lies over the list, so taps must pass through it to the rows below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(dpi(16), dpi(10), dpi(16), dpi(10));
        row->setSpacing(dpi(8));
        row->addWidget(new Ic(PosIcon::check, 16, T::white));
        text = new TextBlock({}, AppText::sans(13).withWeight(700).withColor(T::white), this);
        text->setObjectName(QStringLiteral("kitsNoticeText"));
        text->setMaxLines(2);
        row->addWidget(text, 1);
    }
    TextBlock* text;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(T::ink);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

QWidget* cell(QWidget* parent) {
    auto* box = new QWidget(parent);
    // Ignored makes the row layout disregard the width of the content. Without it a long name
    // would widen its own column, and the cells would no longer line up from row to row or with
    // the head.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dpi(3));
    return box;
}

TextBlock* warnLine(const QString& text, QWidget* parent) {
    auto* line = new TextBlock(QStringLiteral("⚠ ") + text,
                               AppText::sans(11).withWeight(700).withColor(T::noteWarnInk), parent);
    line->setSingleLine(true);
    return line;
}

// One kit: name and note (or its products), line count with warnings, price,
// state and a chevron; stacked on phones. A tap opens the editor.
HoverButton* kitRow(const ResolvedKit& kit, bool first, bool phone, std::function<void()> onTap) {
    auto* row = new HoverButton(std::move(onTap));
    row->setObjectName(QStringLiteral("kitsRow"));
    row->setFocusRadius(0);
    // The hover strength scales the tint's alpha, so 0.5 gives int(127.5) = 127. Each row but the
    // first draws the divider on its own top edge, which leaves no line above the list or below
    // it.
    row->setPainter([first](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        if (look.hover > 0)
            p.fillRect(r, T::withAlpha(T::hoverTint, int(255 * look.hover)));
        if (!first)
            p.fillRect(QRectF(r.left(), r.top(), r.width(), dp(1)), T::line);
    });
    const bool active = kit.kit.isActive;
    auto* name = cell(row);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(dpi(10));
    auto* tile = new KitTile(PosIcon::kit, DosageForm::tablet, active, 36, name);
    tile->setObjectName(QStringLiteral("kitsRowTile"));
    nameRow->addWidget(tile, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(dpi(2));
    auto* title = new ProductName(
        kit.name(), AppText::sans(14).withWeight(700).withColor(active ? T::ink : T::muted));
    title->setObjectName(QStringLiteral("kitsRowName"));
    names->addWidget(title);
    QStringList productNames;
    for (const ResolvedKitLine& line : kit.lines)
        productNames.append(line.name());
    // A note takes the place of the product names; the two are not shown together.
    auto* under = new TextBlock(kit.kit.note ? *kit.kit.note : joinIsolated(productNames),
                                AppText::sans(12).withColor(T::muted));
    under->setObjectName(QStringLiteral("kitsRowUnder"));
    under->setSingleLine(true);
    names->addWidget(under);
    nameRow->addLayout(names, 1);
    // QLayout has no addLayout(), hence the cast. It holds because cell() gives its box a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(name->layout())->addLayout(nameRow);

    auto* items = cell(row);
    auto* count = new TextBlock(Iqd::format(kit.lines.size()), AppText::sans(14).withWeight(700));
    count->setObjectName(QStringLiteral("kitsRowCount"));
    items->layout()->addWidget(count);
    // The two warnings are counted apart and each shows only above zero. A kit of 5 lines with 2
    // out of stock and 1 gone reads 5, with both warnings beneath.
    if (const auto out = kit.outOfStock().size(); out > 0) {
        auto* w = warnLine(Iqd::format(out) + QStringLiteral(" غير متوفر"), items);
        w->setObjectName(QStringLiteral("kitsRowOut"));
        items->layout()->addWidget(w);
    }
    if (const auto gone = kit.gone().size(); gone > 0) {
        auto* w = warnLine(Iqd::format(gone) + QStringLiteral(" محذوفة"), items);
        w->setObjectName(QStringLiteral("kitsRowGone"));
        items->layout()->addWidget(w);
    }

    auto* price = cell(row);
    auto* amount = new TextBlock(Iqd::format(kit.priceIqd()) + QStringLiteral(" د.ع"),
                                 AppText::sans(14).withWeight(700));
    amount->setObjectName(QStringLiteral("kitsRowPrice"));
    price->layout()->addWidget(amount);
    price->layout()->addWidget(
        new TextBlock(QStringLiteral("بأسعار اليوم"), AppText::sans(11).withColor(T::muted)));

    auto* state = cell(row);
    auto* pill = new PagePill(
        PagePillOptions{active ? QStringLiteral("نشطة") : QStringLiteral("موقوفة"),
                        active ? T::greenDark : T::muted, active ? T::greenSoft : T::soft});
    pill->setObjectName(QStringLiteral("kitsRowState"));
    state->layout()->addWidget(pill);
    // With an alignment set, the pill keeps its own width instead of stretching across the cell,
    // and sits at the side where the layout direction starts.
    state->layout()->setAlignment(pill, Qt::AlignLeading);

    auto* chevron = new Ic(PosIcon::chevR, 16, T::muted, row);
    // On phones the name has a line to itself beside the chevron, and items, price and state share
    // the line below in equal thirds. Wider layouts put all the cells on one line with the head's
    // shares.
    if (phone) {
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(dpi(14), dpi(12), dpi(14), dpi(12));
        column->setSpacing(dpi(8));
        auto* top = new QHBoxLayout;
        top->addWidget(name, 1);
        top->addWidget(chevron, 0, Qt::AlignVCenter);
        column->addLayout(top);
        auto* bottom = new QHBoxLayout;
        bottom->setSpacing(dpi(16));
        bottom->addWidget(items, 1);
        bottom->addWidget(price, 1);
        bottom->addWidget(state, 1);
        column->addLayout(bottom);
    } else {
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(dpi(16), dpi(12), dpi(16), dpi(12));
        line->setSpacing(dpi(12));
        auto* end = cell(row);
        end->layout()->addWidget(chevron);
        const auto& columns = kitColumns();
        QWidget* cells[] = {name, items, price, state, end};
        for (int i = 0; i < 5; ++i)
            line->addWidget(cells[i], columns[i].flex, Qt::AlignVCenter);
    }
    return row;
}

}  // namespace

KitsPage::KitsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_kits(new KitListingHolder(container, this)) {
    setObjectName(QStringLiteral("kitsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody(this);
    layout->addWidget(m_body);
    auto* pill = new NoticePill(this);
    m_noticePill = pill;
    m_noticeText = pill->text;
    m_noticePill->hide();
    m_watch = new LayoutWatch(this, [this](const PosLayout& l) {
        // Compared before m_layout is overwritten, and stored before rebuild() reads it. Changes
        // that stay on one side of the phone limit are stored without rebuilding the rows.
        const bool same = l.isPhone() == m_layout.isPhone();
        m_layout = l;
        if (!same)
            rebuild();
    });
    m_layout = m_watch->layout();
    connect(m_kits, &StateHolderBase::changed, this, [this] { rebuild(); });
    rebuild();
    // After the first frame: a new kit the sell screens asked for.
    QPointer<KitsPage> self(this);
    // A zero delay runs this once control is back in the event loop. Visibility is tested before
    // take(), so a page that is not on screen does not take the request.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible() && self->m_container.read(pendingNewKitProvider).take())
            self->edit(std::nullopt);
    });
}

KitsPage::~KitsPage() = default;

void KitsPage::edit(std::optional<Kit> kit) {
    QPointer<KitsPage> self(this);
    // The answer can arrive after the page is gone, hence the guarded pointer. An empty result
    // means there is nothing to announce.
    showKitEditor(this, m_container, std::move(kit), [self](std::optional<KitEditResult> result) {
        if (!self || !result)
            return;
        switch (result->outcome) {
            case KitEditOutcome::created:
                self->showNotice(QStringLiteral("أُنشئت ") + result->name);
                break;
            case KitEditOutcome::saved:
                self->showNotice(QStringLiteral("حُفظت ") + result->name);
                break;
            case KitEditOutcome::deleted:
                self->showNotice(QStringLiteral("حُذفت ") + result->name);
                break;
        }
    });
}

void KitsPage::showNotice(const QString& text) {
    // The earlier notice's timer is dropped before the text changes, and a full one starts below.
    // A notice at 0 ms replaced at 2000 ms therefore has its end counted from the second, at 5000
    // ms.
    m_noticeTimer.reset();
    m_notice = text;
    m_noticeText->setText(text);
    m_noticePill->show();
    m_noticePill->raise();
    // Comes after the new text is set, since the pill's size is worked out from it.
    placeNotice();
    QPointer<KitsPage> self(this);
    m_noticeTimer = m_container.read(clockProvider)->callAfter(kNoticeMs, this, [self] {
        if (!self)
            return;
        self->m_notice.reset();
        self->m_noticePill->hide();
    });
}

// Centres the pill near the bottom edge, at its preferred width or the page's width less the
// margins, whichever is smaller. At a scale of 1, a 400 by 600 page leaves 368, so a pill that
// would like 500 gets 368 and starts at x = 16. A narrower pill may wrap its text, so the height
// is asked for again at that width; if it is 52, y is 600 - 24 - 52 = 524. The lower bound of 0
// keeps a very narrow page from giving a negative width.
void KitsPage::placeNotice() {
    const int room = std::max(0, width() - 2 * dpi(16));
    const QSize hint = m_noticePill->sizeHint();
    const int w = std::min(room, hint.width());
    const int h = m_noticePill->layout()->hasHeightForWidth()
                      ? m_noticePill->layout()->heightForWidth(w)
                      : hint.height();
    m_noticePill->setGeometry((width() - w) / 2, height() - dpi(24) - h, w, h);
}

void KitsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout holds the pill, so it has to be placed by hand at each new size.
    placeNotice();
}

void KitsPage::rebuild() {
    delete m_content;
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("kitsContent"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dpi(16));
    const auto kits = m_kits->state().all;
    QPointer<KitsPage> self(this);
    auto openNew = [self] {
        if (self)
            self->edit(std::nullopt);
    };
    QList<PageButtonOptions> actions;
    // With no kits the hero has no button, because the empty card below offers the same action.
    if (!kits.isEmpty())
        actions.append(PageButtonOptions{
            .label = QStringLiteral("مجموعة جديدة"), .icon = PosIcon::plus, .onTap = openNew});
    auto* hero = new PageHero(QStringLiteral("المجموعات"), PosIcon::kit, actions, m_content);
    if (!hero->buttons().isEmpty())
        hero->buttons().first()->setObjectName(QStringLiteral("kitsNew"));
    column->addWidget(hero);
    auto* card = new PageCard({}, m_content);
    card->setObjectName(QStringLiteral("kitsCard"));
    if (kits.isEmpty()) {
        auto* empty = new PageEmpty(
            PosIcon::kit, QStringLiteral("لا توجد مجموعات بعد"),
            QStringLiteral("اجمع المواد التي تُطلب معاً دائماً — مثل مضاد حيوي وريدي مع المغذي "
                           "والكانيولا والسرنجات — لتضيفها للسلة بضغطة واحدة."),
            PageButtonOptions{
                .label = QStringLiteral("مجموعة جديدة"), .icon = PosIcon::plus, .onTap = openNew},
            card);
        empty->setObjectName(QStringLiteral("kitsEmpty"));
        if (auto* button = empty->findChild<PageButton*>())
            button->setObjectName(QStringLiteral("kitsEmptyNew"));
        card->addChild(empty);
    } else {
        const bool phone = m_layout.isPhone();
        // Phone rows are stacked, so column headings would have nothing to line up with.
        if (!phone) {
            auto* head = new PageTableHead(kitColumns(), card);
            head->setObjectName(QStringLiteral("kitsHead"));
            card->addChild(head);
        }
        for (qsizetype i = 0; i < kits.size(); ++i) {
            // Copied into the tap callback because the list is local to this call, while the row
            // lives on until the next rebuild. The editor thus gets the kit as it was when the row
            // was built.
            const Kit kit = kits[i].kit;
            card->addChild(kitRow(kits[i], i == 0, phone, [self, kit] {
                if (self)
                    self->edit(kit);
            }));
        }
    }
    column->addWidget(card);
    column->addStretch(1);
    m_body->addSection(m_content);
    // A notice may be up while the list is rebuilt, so the pill is put back on top of the page's
    // other children.
    m_noticePill->raise();
}

}  // namespace velora
