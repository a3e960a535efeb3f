#include "features/shifts/presentation/day_summary_screen.h"

#include "core/providers/provider_container.h"
#include "core/utils/ready_task.h"
#include "domain/common/iqd.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/shifts/application/day_summary_view.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/tokens.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace velora {

namespace {

using Layout = DaySummaryLayout;

QColor daySummaryColour(DaySummaryTone tone, bool dark) {
    switch (tone) {
        case DaySummaryTone::white:
            return T::white;
        case DaySummaryTone::brand:
            return T::brand;
        case DaySummaryTone::green:
            return T::greenDeep;
        case DaySummaryTone::red:
            return T::danger;
        case DaySummaryTone::orange:
            return T::orange;
        case DaySummaryTone::grey:
            return dark ? T::white : T::ink2;
        case DaySummaryTone::paleRed:
            return T::dangerSoft;
        case DaySummaryTone::paleGreen:
            return T::greenSoft;
        case DaySummaryTone::plain:
            break;
    }
    return dark ? T::white : T::ink;
}

QLabel* daySummaryLabel(const QString& text, const TextStyle& style, QWidget* parent,
                        bool wrap = true) {
    auto* l = new QLabel(text, parent);
    l->setFont(style.font());
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, style.color);
    l->setPalette(p);
    l->setWordWrap(wrap);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A bar chart standing on a common baseline; a zero value is a 3-pixel stub.
class DaySummaryBarsWidget : public QWidget {
public:
    DaySummaryBarsWidget(DaySummaryBars bars, int height, QWidget* parent)
        : QWidget(parent), m_bars(std::move(bars)) {
        setFixedHeight(height);
        setMinimumWidth(200);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int n = static_cast<int>(m_bars.values.size());
        if (n == 0)
            return;
        const qreal gap = 6;
        const qreal w = (width() - gap * (n - 1)) / n;
        std::int64_t peak = 1;
        for (std::int64_t v : m_bars.values)
            peak = std::max(peak, v);
        for (int i = 0; i < n; ++i) {
            const std::int64_t v = std::max<std::int64_t>(0, m_bars.values[i]);
            const qreal h = std::clamp<qreal>(static_cast<qreal>(v) * height() / peak, 3, height());
            const int slot = m_bars.rightToLeft ? n - 1 - i : i;
            const QRectF r(slot * (w + gap), height() - h, w, h);
            const bool hi = m_bars.highlighted == i;
            const QColor c =
                m_bars.green ? (hi ? T::green : T::greenSoft) : (hi ? T::brand : T::brandSoft);
            QPainterPath path;
            path.addRoundedRect(r, std::min<qreal>(6, w / 2), std::min<qreal>(6, w / 2));
            p.fillPath(path, c);
        }
    }

private:
    DaySummaryBars m_bars;
};

// One card: its lines, and the visual beside (wide) or below them.
QWidget* daySummaryCardWidget(const DaySummaryCard& card, const DaySummaryView& view, int index,
                              bool wide, QWidget* parent, const std::function<void()>& restart,
                              QWidget* printControl) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("daySummaryCard%1").arg(index));
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, card.dark ? T::brandDeep : T::white);
    w->setPalette(pal);
    const bool dark = card.dark;
    const QColor ink = dark ? T::white : T::ink;
    const QColor muted = dark ? T::withAlpha(T::white, 0xB3) : T::muted;

    auto* outer = new QBoxLayout(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, w);
    outer->setDirection(wide ? QBoxLayout::RightToLeft : QBoxLayout::TopToBottom);
    if (wide)
        outer->setContentsMargins(110, 90, 110, 90);
    else
        outer->setContentsMargins(28, 92, 28, 64);
    outer->setSpacing(wide ? 56 : 18);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(10);
    outer->addLayout(lines, 1);

    if (index == 0) {
        lines->addWidget(daySummaryLabel(QStringLiteral("ملخص يومك"),
                                         AppText::sans(17).withWeight(800).withColor(T::white), w));
        lines->addWidget(daySummaryLabel(view.dayLabel, AppText::sans(13).withColor(muted), w));
        lines->addSpacing(wide ? 60 : 80);
    }
    if (index == 7) {
        lines->addSpacing(wide ? 0 : 40);
        auto* title = daySummaryLabel(card.headline, AppText::sans(30).withWeight(800), w);
        title->setAlignment(Qt::AlignCenter);
        lines->addWidget(title);
        auto* sentence = daySummaryLabel(view.closingSentence,
                                         AppText::sans(wide ? 20 : 17).withColor(T::ink2), w);
        sentence->setAlignment(Qt::AlignCenter);
        sentence->setObjectName(QStringLiteral("daySummaryClosingSentence"));
        lines->addWidget(sentence);
        auto* date = daySummaryLabel(view.dayLabel, AppText::sans(13).withColor(T::muted), w);
        date->setAlignment(Qt::AlignCenter);
        lines->addWidget(date);
        lines->addSpacing(wide ? 36 : 60);
        if (printControl) {
            printControl->setParent(w);
            if (qobject_cast<QLabel*>(printControl))
                lines->addWidget(printControl);
            else
                lines->addWidget(printControl, 0, Qt::AlignHCenter);
        }
        auto* again = new QPushButton(QStringLiteral("من البداية"), w);
        again->setObjectName(QStringLiteral("daySummaryRestart"));
        again->setMinimumHeight(54);
        again->setMinimumWidth(240);
        again->setFont(AppText::sans(16).withWeight(800).font());
        QObject::connect(again, &QPushButton::clicked, w, restart);
        lines->addWidget(again, 0, Qt::AlignHCenter);
        lines->addStretch(1);
        return w;
    }

    if (!card.kick.isEmpty()) {
        auto* kick = daySummaryLabel(card.kick,
                                     AppText::sans(wide ? 18 : 15)
                                         .withWeight(700)
                                         .withColor(daySummaryColour(card.kickTone, dark)),
                                     w);
        kick->setObjectName(QStringLiteral("daySummaryKick%1").arg(index));
        lines->addWidget(kick);
    }
    if (!card.headline.isEmpty()) {
        lines->addWidget(daySummaryLabel(
            card.headline, AppText::sans(wide ? 34 : 30).withWeight(800).withColor(ink), w));
    }
    if (card.big) {
        auto* big = daySummaryLabel(day_summary_view::bigText(*card.big, card.bigPrefix),
                                    AppText::mono(wide ? 72 : 52)
                                        .withWeight(800)
                                        .withColor(daySummaryColour(card.bigTone, dark)),
                                    w, false);
        big->setObjectName(QStringLiteral("daySummaryBig%1").arg(index));
        big->setLayoutDirection(Qt::LeftToRight);
        big->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lines->addWidget(big);
    }
    if (!card.unit.isEmpty())
        lines->addWidget(daySummaryLabel(
            card.unit, AppText::sans(wide ? 21 : 18).withWeight(700).withColor(muted), w));
    if (card.chip) {
        const QString text = (card.chip->up ? QStringLiteral("↑ ") : QString()) + card.chip->text;
        auto* chip = daySummaryLabel(
            text,
            AppText::sans(14).withWeight(700).withColor(
                card.chip->tone == DaySummaryTone::grey ? T::ink2
                                                        : daySummaryColour(card.chip->tone, dark)),
            w, false);
        chip->setObjectName(QStringLiteral("daySummaryChip%1").arg(index));
        lines->addWidget(chip, 0, Qt::AlignLeading);
    }
    if (!card.lead.isEmpty()) {
        auto* lead = daySummaryLabel(card.lead, AppText::sans(wide ? 20 : 17).withColor(ink), w);
        lead->setObjectName(QStringLiteral("daySummaryLead%1").arg(index));
        lines->addWidget(lead);
    }
    lines->addStretch(1);

    auto* visual = new QVBoxLayout;
    visual->setSpacing(8);
    bool hasVisual = false;
    if (card.bars) {
        hasVisual = true;
        visual->addStretch(1);
        visual->addWidget(new DaySummaryBarsWidget(*card.bars, wide ? 240 : 150, w));
        auto* axis = new QHBoxLayout;
        QStringList labels = card.bars->labels;
        if (!card.bars->rightToLeft)
            std::reverse(labels.begin(), labels.end());  // laid out from the right
        for (const QString& l : labels) {
            auto* a =
                daySummaryLabel(l, AppText::sans(11).withWeight(700).withColor(T::muted), w, false);
            a->setAlignment(Qt::AlignCenter);
            axis->addWidget(a, 1);
        }
        visual->addLayout(axis);
        if (!card.tiles.isEmpty()) {
            auto* tiles = new QHBoxLayout;
            tiles->setSpacing(10);
            for (const auto& [label, amount] : card.tiles) {
                auto* box = new QVBoxLayout;
                box->addWidget(daySummaryLabel(label, AppText::sans(13).withColor(T::muted), w));
                box->addWidget(daySummaryLabel(amount, AppText::mono(wide ? 26 : 22), w, false));
                tiles->addLayout(box, 1);
            }
            visual->addLayout(tiles);
        }
    }
    const auto addRows = [&](const QList<DaySummaryRow>& rows) {
        for (const DaySummaryRow& r : rows) {
            auto* line = new QHBoxLayout;
            if (r.rank)
                line->addWidget(daySummaryLabel(
                    QString::number(*r.rank),
                    AppText::mono(14).withColor(*r.rank == 1 ? T::orange : T::muted), w, false));
            auto* texts = new QVBoxLayout;
            auto* t = daySummaryLabel(
                r.title, AppText::sans(wide ? 18 : 16).withWeight(700).withColor(ink), w, false);
            texts->addWidget(t);
            if (!r.subtitle.isEmpty())
                texts->addWidget(
                    daySummaryLabel(r.subtitle, AppText::sans(13).withColor(muted), w, false));
            line->addLayout(texts, 1);
            auto* v = daySummaryLabel(r.value,
                                      AppText::mono(wide ? 19 : 16)
                                          .withWeight(800)
                                          .withColor(daySummaryColour(r.valueTone, dark)),
                                      w, false);
            v->setLayoutDirection(Qt::LeftToRight);
            line->addWidget(v);
            visual->addLayout(line);
        }
    };
    if (!card.rows.isEmpty()) {
        hasVisual = true;
        visual->addStretch(1);
        addRows(card.rows);
    }
    for (int i = 0; i < card.todos.size(); ++i) {
        hasVisual = true;
        const DaySummaryTodo& t = card.todos[i];
        auto* tile = new QPushButton(QString::number(t.count) + QStringLiteral("   ") + t.title +
                                         QStringLiteral(" — ") + t.subtitle,
                                     w);
        tile->setObjectName(QStringLiteral("daySummaryTodo%1").arg(i));
        tile->setMinimumHeight(64);
        tile->setFont(AppText::sans(16).withWeight(800).font());
        visual->addWidget(tile);
        auto* sheet = new QWidget(w);
        sheet->setObjectName(QStringLiteral("daySummarySheet%1").arg(i));
        sheet->setVisible(false);
        auto* sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->addWidget(daySummaryLabel(
            t.sheetTitle, AppText::sans(18).withWeight(800).withColor(T::white), sheet));
        QVBoxLayout* keep = visual;
        visual = sheetLayout;
        addRows(t.sheet);
        visual = keep;
        visual->addWidget(sheet);
        QObject::connect(tile, &QPushButton::clicked, sheet,
                         [sheet] { sheet->setVisible(!sheet->isVisible()); });
    }
    if (hasVisual)
        outer->addLayout(visual, 1);
    else
        delete visual;
    return w;
}

class DaySummaryScreen : public QWidget {
public:
    DaySummaryScreen(QWidget* window, ProviderContainer& container, const QString& date)
        : QWidget(window), m_container(container) {
        setObjectName(QStringLiteral("daySummary"));
        setLayoutDirection(Qt::RightToLeft);
        setFocusPolicy(Qt::StrongFocus);
        m_holder = new DaySummaryViewHolder(container, date, this);
        m_panel = new QWidget(this);
        m_panel->setObjectName(QStringLiteral("daySummaryPanel"));
        m_panel->setAutoFillBackground(true);
        m_pager = new QWidget(m_panel);
        m_pager->setObjectName(QStringLiteral("daySummaryPager"));
        m_message = daySummaryLabel({}, AppText::sans(15).withColor(T::muted), m_panel);
        m_message->setObjectName(QStringLiteral("daySummaryMessage"));
        m_message->setAlignment(Qt::AlignCenter);
        m_close = new QPushButton(QStringLiteral("✕"), m_panel);
        m_close->setObjectName(QStringLiteral("daySummaryClose"));
        m_close->setToolTip(QStringLiteral("إغلاق"));
        m_close->setFixedSize(32, 32);
        m_close->setFocusPolicy(Qt::NoFocus);
        connect(m_close, &QPushButton::clicked, this, [this] { dismiss(); });
        m_prev = new QPushButton(QStringLiteral("›"), m_panel);
        m_prev->setObjectName(QStringLiteral("daySummaryPrev"));
        m_prev->setToolTip(QStringLiteral("السابق"));
        m_prev->setFixedSize(56, 56);
        m_prev->setFocusPolicy(Qt::NoFocus);
        connect(m_prev, &QPushButton::clicked, this, [this] { go(m_holder->state().index - 1); });
        m_next = new QPushButton(QStringLiteral("‹"), m_panel);
        m_next->setObjectName(QStringLiteral("daySummaryNext"));
        m_next->setToolTip(QStringLiteral("التالي"));
        m_next->setFixedSize(56, 56);
        m_next->setFocusPolicy(Qt::NoFocus);
        connect(m_next, &QPushButton::clicked, this, [this] { go(m_holder->state().index + 1); });
        m_hint =
            daySummaryLabel(QStringLiteral("الأسهم للتنقل · Esc للإغلاق"),
                            AppText::sans(13).withWeight(700).withColor(T::muted), m_panel, false);
        m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
        for (int i = 0; i < day_summary_view::kCards; ++i) {
            auto* seg = new QPushButton(m_panel);
            seg->setObjectName(QStringLiteral("daySummarySegment%1").arg(i));
            seg->setFlat(true);
            seg->setFocusPolicy(Qt::NoFocus);
            connect(seg, &QPushButton::clicked, this, [this, i] { go(i); });
            m_segments.append(seg);
        }
        m_slide = new QVariantAnimation(this);
        m_slide->setDuration(380);
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_slide, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { placeCards(v.toReal()); });
        connect(m_holder, &StateHolderBase::changed, this, [this] { present(m_holder->state()); });
        window->installEventFilter(this);
        setGeometry(window->rect());
        relayout();
        present(m_holder->state());
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            relayout();
        }
        return QWidget::eventFilter(watched, event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            dismiss();
            return;
        }
        const auto target = day_summary_view::cardForKey(event->key(), m_holder->state().index,
                                                         m_layout == Layout::wide);
        if (!target) {
            QWidget::keyPressEvent(event);
            return;
        }
        go(*target);
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (m_layout == Layout::framed && !m_panel->geometry().contains(event->pos()))
            dismiss();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), m_layout == Layout::framed ? T::modalBarrier : T::white);
    }

    void resizeEvent(QResizeEvent*) override { relayout(); }

private:
    // Closes the summary; it goes with the next turn of the event loop.
    void dismiss() {
        hide();
        deleteLater();
    }

    void go(int index) {
        const int target = std::clamp(index, 0, day_summary_view::kCards - 1);
        m_slide->stop();
        m_slide->setStartValue(m_offset);
        m_slide->setEndValue(static_cast<qreal>(target));
        m_holder->go(target);
        m_slide->start();
    }

    void relayout() {
        const Layout layout = day_summary_view::layoutFor(width());
        const bool changed = layout != m_layout;
        m_layout = layout;
        if (layout == Layout::framed) {
            const int w = std::min(width(), 402);
            const int h = std::min(height(), 860);
            m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
        } else {
            m_panel->setGeometry(rect());
        }
        m_pager->setGeometry(m_panel->rect());
        m_message->setGeometry(m_panel->rect());
        if (changed)
            m_holder->setWide(layout == Layout::wide);
        placeChrome();
        placeCards(m_offset);
    }

    void placeChrome() {
        const bool wide = m_layout == Layout::wide;
        const int pw = m_panel->width();
        const int inset = wide ? pw * 9 / 100 : 16;
        const int top = wide ? 28 : 58;
        const int closeW = 32;
        const int avail = pw - 2 * inset - closeW - 10;
        const int segW =
            std::max(4, (avail - 4 * (day_summary_view::kCards - 1)) / day_summary_view::kCards);
        // From the right: the segments, then the close button at the left end.
        for (int i = 0; i < m_segments.size(); ++i) {
            const int x = pw - inset - (i + 1) * segW - i * 4;
            m_segments[i]->setGeometry(x, top - 8, segW, 19);
        }
        m_close->move(inset, top - 14);
        m_prev->move(pw - 28 - 56, m_panel->height() / 2 - 28);
        m_next->move(28, m_panel->height() / 2 - 28);
        m_hint->adjustSize();
        m_hint->move((pw - m_hint->width()) / 2, m_panel->height() - 26 - m_hint->height());
        for (QWidget* w : {static_cast<QWidget*>(m_close), static_cast<QWidget*>(m_prev),
                           static_cast<QWidget*>(m_next), static_cast<QWidget*>(m_hint)})
            w->raise();
        for (QWidget* s : m_segments)
            s->raise();
    }

    void placeCards(qreal offset) {
        m_offset = offset;
        const QSize size = m_pager->size();
        for (int i = 0; i < m_cards.size(); ++i) {
            const qreal d = i - offset;
            if (m_layout == Layout::wide)
                m_cards[i]->setGeometry(static_cast<int>(-d * size.width()), 0, size.width(),
                                        size.height());
            else
                m_cards[i]->setGeometry(0, static_cast<int>(d * size.height()), size.width(),
                                        size.height());
        }
    }

    void build(const DaySummaryView& v) {
        qDeleteAll(m_cards);
        m_cards.clear();
        const bool wide = m_layout == Layout::wide;
        for (int i = 0; i < v.cards.size(); ++i) {
            QWidget* print = nullptr;
            if (i == 7) {
                const PrintActionButtonFactory button = printActionButtonFactory();
                if (v.printOffered && button) {
                    print = button(m_container, QStringLiteral("طباعة تقرير Z"),
                                   [holder = QPointer<DaySummaryViewHolder>(m_holder)] {
                                       return holder ? holder->printZ()
                                                     : readyTask(PrintResult::failure(
                                                           QStringLiteral("تعذّرت الطباعة")));
                                   });
                    print->setObjectName(QStringLiteral("daySummaryPrint"));
                } else {
                    auto* refusal = daySummaryLabel(v.printRefusal,
                                                    AppText::sans(14).withColor(T::ink2), nullptr);
                    refusal->setAlignment(Qt::AlignCenter);
                    refusal->setObjectName(QStringLiteral("daySummaryPrintRefusal"));
                    print = refusal;
                }
            }
            QWidget* card = daySummaryCardWidget(
                v.cards[i], v, i, wide, m_pager, [this] { go(0); }, print);
            card->show();
            m_cards.append(card);
        }
        m_built = v;
        m_builtWide = wide;
    }

    void present(const DaySummaryView& v) {
        const bool cards = v.stage == DaySummaryView::Stage::cards;
        const bool wide = m_layout == Layout::wide;
        QPalette pal = m_panel->palette();
        pal.setColor(QPalette::Window, T::white);
        m_panel->setPalette(pal);
        if (cards && (m_cards.isEmpty() || m_built.cards != v.cards ||
                      m_built.printOffered != v.printOffered || m_builtWide != wide))
            build(v);
        if (!cards) {
            qDeleteAll(m_cards);
            m_cards.clear();
        }
        m_message->setVisible(!cards);
        m_message->setText(v.stage == DaySummaryView::Stage::loading ? QStringLiteral("…")
                                                                     : v.message);
        const bool dark = cards && v.cards.value(v.index).dark;
        for (int i = 0; i < m_segments.size(); ++i) {
            m_segments[i]->setVisible(cards);
            const QColor bright = dark ? T::white : T::brand;
            const QColor dim = dark ? T::withAlpha(T::white, 0x4D) : T::line;
            m_segments[i]->setStyleSheet(
                QStringLiteral("QPushButton{border:none;background:transparent;"
                               "border-top:8px solid transparent;border-bottom:8px solid "
                               "transparent;background-clip:content;background-color:%1;}")
                    .arg((i <= v.index ? bright : dim).name(QColor::HexArgb)));
        }
        m_prev->setVisible(cards && wide && v.index > 0);
        m_next->setVisible(cards && wide && v.index < day_summary_view::kCards - 1);
        m_hint->setVisible(cards && wide);
        placeChrome();
        placeCards(m_slide->state() == QAbstractAnimation::Running ? m_offset : v.index);
    }

    ProviderContainer& m_container;
    DaySummaryViewHolder* m_holder = nullptr;
    QWidget* m_panel = nullptr;
    QWidget* m_pager = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_hint = nullptr;
    QList<QPushButton*> m_segments;
    QList<QWidget*> m_cards;
    QVariantAnimation* m_slide = nullptr;
    DaySummaryView m_built;
    bool m_builtWide = true;
    Layout m_layout = Layout::wide;
    qreal m_offset = 0;
};

}  // namespace

QWidget* showDaySummary(QWidget* host, ProviderContainer& container, const QString& businessDate) {
    QWidget* window = host ? host->window() : nullptr;
    auto* screen = new DaySummaryScreen(window, container, businessDate);
    screen->show();
    screen->raise();
    return screen;
}

}  // namespace velora
