/*
 * Builds the phone screen for entering a purchase and keeps it in step with a view holder. Taps
 * and typing call the holder or open a sheet; the holder's change signal brings the new state to
 * show, which sets the fixed widgets and rebuilds the search results and the line rows. Scans and
 * unknown codes come in through two providers and lead to the same entry sheet or to the
 * unknown-code sheet. One flag, m_sheetOpen, lets only one of the entry, finish and unknown-code
 * sheets open at a time, and their callbacks clear it before acting on the result. Callbacks that
 * may run late hold the screen through a QPointer and stop if it is gone.
 */
#include "features/purchasing/presentation/phone_buy_screen.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "domain/common/bidi_text.h"
#include "features/navigation/presentation/product_form_seam.h"
#include "features/purchasing/application/phone_buy_view.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"
#include "features/purchasing/presentation/buy_submit.h"
#include "features/purchasing/presentation/line_extras_modal.h"
#include "features/purchasing/presentation/phone_buy_parts_p.h"
#include "features/purchasing/presentation/phone_buy_sheets.h"
#include "features/purchasing/presentation/purchase_doc_fields.h"
#include "features/scanner/application/scan_router.h"
#include "features/scanner/application/scan_routing.h"
#include "features/scanner/presentation/scan_banner.h"
#include "kit/catalogue/picker_row.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/text/elide_text.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

namespace velora {

namespace {

// Shared by the timer that drops the highlight and the animation that fades it, so both end
// together.
constexpr int kPhoneBuyLitMs = 1400;

// A white rounded card.
class PhoneBuyCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The box is drawn half a pixel inside each edge: a card of 300 by 100 gets a box of 299 by
    // 99.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(16),
                        Roles::surface.base, Roles::surface.strong);
    }
};

// A small rounded label in its tone.
class PhoneBuyTag : public QWidget {
public:
    // A tag marked ltr is isolated and set in the mono face, so its characters keep their own
    // order inside right-to-left text; other tags use the plain face.
    explicit PhoneBuyTag(const phone_buy_view::Tag& tag) : m_tag(tag) {
        setObjectName(QStringLiteral("phoneBuyTag"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(int(dp(7)), int(dp(1)), int(dp(7)), int(dp(1)));
        auto* text = new TextBlock(tag.ltr ? isolate(tag.text) : tag.text,
                                   (tag.ltr ? AppText::mono(11) : AppText::sans(11))
                                       .withWeight(700)
                                       .withColor(phone_parts::toneInk(tag.tone)));
        text->setSingleLine(true);
        row->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, QRectF(rect()), dp(7), phone_parts::toneFill(m_tag.tone), Roles::none());
    }

private:
    // A copy, since paintEvent needs the tone long after the view state that supplied the tag may
    // have been replaced.
    phone_buy_view::Tag m_tag;
};

}  // namespace

// Builds the widgets from top to bottom, then connects the state sources, and calls show last
// because show touches nearly every widget made here. The texts that depend on state start empty
// and get their first content from that call.
PhoneBuyScreen::PhoneBuyScreen(ProviderContainer& container, PhoneBuyScreenOptions options,
                               QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_options(std::move(options)),
      m_view(new PhoneBuyViewHolder(container, this)),
      m_litTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("phoneBuyScreen"));
    m_litTimer->setSingleShot(true);
    // The highlight is not part of the view state, so no change signal follows its end; the rows
    // are rebuilt by hand from the current state.
    connect(m_litTimer, &QTimer::timeout, this, [this] {
        m_lit.reset();
        fillLines(m_view->state());
    });
    // The highlight of a saved line: full for its first 560 ms, then fading
    // evenly to nothing at 1400 ms, when the timer above lets the line go.
    m_litFade = new QVariantAnimation(this);
    m_litFade->setObjectName(QStringLiteral("phoneBuyLitFade"));
    m_litFade->setDuration(kPhoneBuyLitMs);
    m_litFade->setKeyValueAt(0.0, 1.0);
    // 560 / 1400 puts this key at 0.4. From there the value falls in a straight line over 840 ms,
    // so at 980 ms it is 0.5.
    m_litFade->setKeyValueAt(560.0 / kPhoneBuyLitMs, 1.0);
    m_litFade->setKeyValueAt(1.0, 0.0);
    // Connected before m_lineRows exists, so nothing may start the animation until the constructor
    // has made that layout. Each step repaints just the rows marked as lit and rebuilds nothing.
    connect(m_litFade, &QVariantAnimation::valueChanged, this, [this] {
        for (int i = 0; i < m_lineRows->count(); ++i) {
            if (QWidget* row = m_lineRows->itemAt(i)->widget();
                row && row->property("lit").toBool())
                row->update();
        }
    });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("phoneBuyScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(12, 12, 12, 18);
    col->setSpacing(10);
    scroll->setWidget(content);
    // QScrollArea::setWidget turns the content's background filling on, so it can be switched off
    // only after that call.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    // 1. Title row.
    auto* titleRow = new QHBoxLayout;
    m_title = new TextBlock(QString(), AppText::sans(17).withWeight(800));
    m_title->setObjectName(QStringLiteral("phoneBuyTitle"));
    titleRow->addWidget(m_title, 1);
    m_unlisted = phone_parts::link(
        QStringLiteral("مادة غير مسجّلة"), PosIcon::plus, [this] { addUnlisted(std::nullopt); },
        QStringLiteral("phoneBuyUnlisted"));
    titleRow->addWidget(m_unlisted);
    col->addLayout(titleRow);

    // 2. The scan banner; the unknown-code sheet takes the link prompt's place.
    // The banner shows and hides itself; its holder is what leaves it out.
    m_banner = new QWidget;
    m_banner->setObjectName(QStringLiteral("phoneBuyScanBanner"));
    auto* bannerBox = new QVBoxLayout(m_banner);
    bannerBox->setContentsMargins(0, 0, 0, 0);
    bannerBox->addWidget(new ScanBanner(container, false));
    col->addWidget(m_banner);

    // 3. The head card, open or folded.
    m_headOpen = new PhoneBuyCard;
    m_headOpen->setObjectName(QStringLiteral("phoneBuyHeadCard"));
    auto* head = new QVBoxLayout(m_headOpen);
    head->setContentsMargins(14, 14, 14, 14);
    head->setSpacing(10);
    head->addWidget(new PurchaseDocFields(container, PurchaseDocFields::Parts::head));
    m_newSupplier = new QWidget;
    auto* newSupplier = new QHBoxLayout(m_newSupplier);
    newSupplier->setContentsMargins(0, 0, 0, 0);
    newSupplier->setSpacing(0);
    m_balanceLine = new TextBlock(QString(), AppText::sans(12).withColor(Roles::ink.soft));
    m_balanceLine->setObjectName(QStringLiteral("phoneBuyBalanceLine"));
    newSupplier->addWidget(m_balanceLine);
    newSupplier->addWidget(phone_parts::link(
        QStringLiteral("مذخر جديد"), PosIcon::plus,
        [this] {
            // The callback is optional. show hides this whole row when it is not set, and the test
            // here covers the tap itself.
            if (m_options.openSupplierForm)
                m_options.openSupplierForm(this);
        },
        QStringLiteral("phoneBuyNewSupplier")));
    newSupplier->addStretch(1);
    head->addWidget(m_newSupplier);
    auto* proceed =
        new PosModalButton(QStringLiteral("متابعة إلى المواد"), [this] { m_view->foldHead(); });
    proceed->setObjectName(QStringLiteral("phoneBuyProceed"));
    head->addWidget(proceed);
    auto* openingRow = new QHBoxLayout;
    m_openingLink = phone_parts::link(
        QStringLiteral("رصيد افتتاحي"), PosIcon::box, [this] { m_view->startOpening(); },
        QStringLiteral("phoneBuyOpeningLink"));
    openingRow->addStretch(1);
    openingRow->addWidget(m_openingLink);
    openingRow->addStretch(1);
    head->addLayout(openingRow);
    col->addWidget(m_headOpen);

    // The folded form of the head card. Tapping it asks the holder to open the head, the proceed
    // button above asks it to fold, and show makes exactly one of the two visible from headOpen.
    m_headFolded = phone_parts::tapRow([this] { m_view->openHead(); }, 64);
    m_headFolded->setObjectName(QStringLiteral("phoneBuyHeadFolded"));
    m_headFolded->setFocusRadius(16);
    // The painter reads the holder's state each time it draws instead of keeping a copy, so show
    // needs only to call update on this row when the texts change.
    m_headFolded->setPainter([this](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        const phone_buy_view::PhoneBuyView& v = m_view->state();
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, r.adjusted(0.5, 0.5, -0.5, -0.5), dp(16),
                        look.pressed ? Roles::surface.soft : Roles::surface.base,
                        look.hovered ? Roles::accent.base : Roles::surface.strong);
        const PaintDirection dir(p);
        const QRectF inner = r.adjusted(dp(14), 0, -dp(14), 0);
        const QRectF edit = dir.atEnd(inner, dp(44));
        p.setPen(Roles::accent.base);
        p.setFont(AppText::sans(13).withWeight(700).font());
        p.drawText(edit, int(dir.endAlignment()) | Qt::AlignVCenter | Qt::AlignAbsolute,
                   QStringLiteral("تعديل"));
        // Leaves out 52 logical pixels at the end: 44 for the edit word and 8 as a gap, so a long
        // supplier text is elided before it reaches the word.
        const QRectF text = dir.beforeEnd(inner, dp(52));
        const int align = int(dir.startAlignment()) | Qt::AlignVCenter | Qt::AlignAbsolute;
        p.setPen(v.foldedFirstWarn ? Roles::warn.base : Roles::ink.base);
        p.setFont(AppText::sans(14).withWeight(800).font());
        // With a second text the first takes 8 to 34 of the 64 logical pixels of height and the
        // second 34 to 56. Alone, the first is centred over the full height.
        const QRectF first = v.foldedSecond
                                 ? QRectF(text.left(), r.top() + dp(8), text.width(), dp(26))
                                 : QRectF(text.left(), r.top(), text.width(), r.height());
        p.drawText(first, align, elideAtEnd(v.foldedFirst, p.fontMetrics(), int(text.width())));
        if (v.foldedSecond) {
            p.setPen(Roles::ink.soft);
            p.setFont(AppText::sans(12).font());
            p.drawText(QRectF(text.left(), r.top() + dp(34), text.width(), dp(22)), align,
                       elideAtEnd(*v.foldedSecond, p.fontMetrics(), int(text.width())));
        }
    });
    col->addWidget(m_headFolded);

    // 4. The search block.
    auto* searchCard = new PhoneBuyCard;
    searchCard->setObjectName(QStringLiteral("phoneBuySearchBlock"));
    auto* searchCol = new QVBoxLayout(searchCard);
    searchCol->setContentsMargins(10, 10, 10, 10);
    searchCol->setSpacing(8);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(6);
    ModalTextFieldOptions searchOptions;
    searchOptions.hint = QStringLiteral("ابحث بالاسم أو الباركود");
    searchOptions.icon = PosIcon::search;
    searchOptions.onSubmitted = [this](const QString&) { submitSearch(); };
    m_search = new ModalTextField(searchOptions);
    m_search->setObjectName(QStringLiteral("phoneBuySearch"));
    // The filter catches the field's FocusIn, which is what opens the results panel.
    m_search->edit()->installEventFilter(this);
    searchRow->addWidget(m_search, 1);
    m_closeSearch = phone_parts::tapSquare([this] { closeSearch(); }, 40);
    m_closeSearch->setObjectName(QStringLiteral("phoneBuyCloseSearch"));
    m_closeSearch->setTip(QStringLiteral("إغلاق البحث"));
    m_closeSearch->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.setRenderHint(QPainter::Antialiasing);
        if (look.hovered || look.pressed)
            paintRoundedBox(p, r, dp(10), Roles::surface.soft, Roles::none());
        Ic::paint(p, QRectF(r.center().x() - dp(9), r.center().y() - dp(9), dp(18), dp(18)),
                  PosIcon::close, Roles::ink.soft);
    });
    searchRow->addWidget(m_closeSearch);
    searchCol->addLayout(searchRow);
    // Only the user's typing may reach the holder. While show writes the query into the field, the
    // flag is set and the signal is ignored, so a state change does not feed itself back.
    connect(m_search->edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_settingSearch)
            m_view->setQuery(text);
    });
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("phoneBuySearchPanel"));
    m_panelRows = new QVBoxLayout(m_panel);
    m_panelRows->setContentsMargins(0, 0, 0, 0);
    m_panelRows->setSpacing(6);
    searchCol->addWidget(m_panel);
    // Pinned: the block scrolls with the page until it reaches the top of
    // the viewport, and stays there while the rest scrolls under it. It
    // floats over the viewport; its slot in the column keeps its room.
    m_searchSlot = new QWidget;
    m_searchSlot->setObjectName(QStringLiteral("phoneBuySearchSlot"));
    col->addWidget(m_searchSlot);
    m_searchCard = searchCard;
    m_scroll = scroll;
    // Taken into the viewport rather than the column, so that scrolling does not move it by
    // itself. Setting a new parent hides a widget, hence the explicit show.
    searchCard->setParent(scroll->viewport());
    searchCard->show();
    // Both are watched because either can change the place: the slot moves and widens with the
    // page, while the card grows and shrinks with its results. m_searchCard, m_searchSlot and
    // m_scroll are already set here, as placeSearch reads all three.
    searchCard->installEventFilter(this);
    m_searchSlot->installEventFilter(this);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { placeSearch(); });

    // 5. The lines.
    auto* lines = new PhoneBuyCard;
    lines->setObjectName(QStringLiteral("phoneBuyLines"));
    auto* linesCol = new QVBoxLayout(lines);
    linesCol->setContentsMargins(12, 12, 12, 12);
    linesCol->setSpacing(6);
    // Shown in place of the heading and the rows while the purchase has no lines; fillLines
    // switches between them.
    m_empty = new QWidget;
    auto* emptyCol = new QVBoxLayout(m_empty);
    emptyCol->setSpacing(6);
    auto* emptyIcon = new Ic(PosIcon::barcode, 30, Roles::ink.soft);
    emptyCol->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    auto* emptyTitle =
        new TextBlock(QStringLiteral("لا توجد مواد بعد"), AppText::sans(14).withWeight(800));
    emptyTitle->setAlign(TextBlock::Align::center);
    emptyCol->addWidget(emptyTitle);
    auto* emptyText = new TextBlock(
        QStringLiteral("امسح باركود المادة، أو اكتب اسمها في البحث أعلاه، ثم أدخل العدد والسعر "
                       "والصلاحية."),
        AppText::sans(12.5).withColor(Roles::ink.soft));
    emptyText->setAlign(TextBlock::Align::center);
    emptyText->setMaxLines(4);
    emptyCol->addWidget(emptyText);
    linesCol->addWidget(m_empty);
    m_linesHead = new QWidget;
    auto* linesHead = new QHBoxLayout(m_linesHead);
    linesHead->setContentsMargins(0, 0, 0, 0);
    m_linesHeading = new TextBlock(QString(), AppText::sans(14).withWeight(800));
    m_linesHeading->setObjectName(QStringLiteral("phoneBuyLinesHeading"));
    m_units = new TextBlock(QString(), AppText::sans(12.5).withColor(Roles::ink.soft));
    m_units->setObjectName(QStringLiteral("phoneBuyUnits"));
    linesHead->addWidget(m_linesHeading, 1);
    linesHead->addWidget(m_units);
    linesCol->addWidget(m_linesHead);
    // Holds nothing but the line rows, because fillLines clears it whole and the fade walks it
    // item by item.
    m_lineRows = new QVBoxLayout;
    m_lineRows->setSpacing(4);
    linesCol->addLayout(m_lineRows);
    col->addWidget(lines);
    col->addStretch(1);

    // 7. The total bar.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("phoneBuyTotalBar"));
    auto* barCol = new QVBoxLayout(bar);
    barCol->setContentsMargins(12, 8, 12, 10);
    m_barOpen = new QWidget;
    auto* barRow = new QHBoxLayout(m_barOpen);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(10);
    auto* fold = phone_parts::tapSquare([this] { m_view->setBarFold(true); }, 34);
    fold->setObjectName(QStringLiteral("phoneBuyFoldBar"));
    fold->setTip(QStringLiteral("طيّ شريط الإجمالي"));
    fold->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look&) {
        Ic::paint(p, QRectF(r.center().x() - dp(9), r.center().y() - dp(9), dp(18), dp(18)),
                  PosIcon::chevD, Roles::ink.soft);
    });
    barRow->addWidget(fold);
    auto* totalCol = new QVBoxLayout;
    totalCol->setSpacing(0);
    totalCol->addWidget(new TextBlock(QStringLiteral("إجمالي القائمة"),
                                      AppText::sans(11.5).withColor(Roles::ink.soft)));
    m_total = new TextBlock(QString(), AppText::mono(18).withWeight(800));
    m_total->setObjectName(QStringLiteral("phoneBuyTotal"));
    totalCol->addWidget(m_total);
    barRow->addLayout(totalCol, 1);
    // Starts without a label or an action; show supplies both from the state.
    m_main = new PosModalButton(QString(), {});
    m_main->setObjectName(QStringLiteral("phoneBuyMain"));
    barRow->addWidget(m_main);
    barCol->addWidget(m_barOpen);
    // The small form of the bar. Both forms live in the same column and show makes one of them
    // visible, so the total stays on screen either way.
    m_barFolded = new HoverButton([this] { m_view->setBarFold(false); });
    m_barFolded->setObjectName(QStringLiteral("phoneBuyBarFolded"));
    m_barFolded->setTip(QStringLiteral("إظهار شريط الإجمالي"));
    auto* foldedRow = new QHBoxLayout(m_barFolded);
    foldedRow->setContentsMargins(4, 0, 4, 0);
    foldedRow->addWidget(new TextBlock(QStringLiteral("إجمالي القائمة"),
                                       AppText::sans(12).withColor(Roles::ink.soft)));
    m_foldedTotal = new TextBlock(QString(), AppText::mono(13).withWeight(800));
    foldedRow->addWidget(m_foldedTotal);
    foldedRow->addWidget(
        new TextBlock(QStringLiteral("د.ع"), AppText::sans(12).withColor(Roles::ink.soft)));
    foldedRow->addStretch(1);
    foldedRow->addWidget(new Ic(PosIcon::chevD, 16, Roles::ink.soft));
    barCol->addWidget(m_barFolded);
    outer->addWidget(bar);

    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    connect(&container.read(lastScanProvider), &StateHolderBase::changed, this,
            [this] { scanArrived(); });
    connect(&container.read(pendingBarcodeLinkProvider), &StateHolderBase::changed, this,
            [this] { pendingArrived(); });
    // Remembers the scan that was already there when the screen opened, so that scanArrived does
    // not take it for a new one and open a sheet for it.
    m_lastScan = container.read(lastScanProvider).state();
    show(m_view->state());
}

PhoneBuyScreen::~PhoneBuyScreen() = default;

// Brings every state-dependent widget in line with the given state. It runs on each change of the
// holder, so it has to give the same result when repeated and must not trigger actions of its own.
void PhoneBuyScreen::show(const phone_buy_view::PhoneBuyView& v) {
    m_title->setText(v.title);
    m_unlisted->setVisible(v.mayCreateProducts);
    // Read from the provider and not from the view state. pendingArrived applies the same rule
    // when the pending code changes, so keep the two alike.
    m_banner->setVisible(!m_container.read(pendingBarcodeLinkProvider).state().has_value());
    m_headOpen->setVisible(v.headOpen);
    m_headFolded->setVisible(!v.headOpen);
    m_headFolded->update();
    m_openingLink->setVisible(v.offerOpening);
    // Needs all three: an ordinary purchase and not an opening balance, the right to manage
    // parties, and a form to open. The balance text sits inside this row, so it disappears with
    // it.
    m_newSupplier->setVisible(!v.opening && v.mayManageParties && m_options.openSupplierForm);
    m_balanceLine->setVisible(v.balanceLine.has_value());
    m_balanceLine->setText(v.balanceLine.value_or(QString()));
    // Written only when the two differ, so while the user types and the holder already has the
    // same text the field is left alone. The flag must be lowered right after setText, or later
    // typing would no longer reach the holder.
    if (m_search->text() != v.query) {
        m_settingSearch = true;
        m_search->setText(v.query);
        m_settingSearch = false;
    }
    // Stays available while there is text to clear or a panel to close, even if only one of the
    // two holds.
    m_closeSearch->setVisible(!v.query.isEmpty() || v.searchOpen);
    fillPanel(v);
    fillLines(v);
    m_barOpen->setVisible(!v.barFolded);
    m_barFolded->setVisible(v.barFolded);
    m_total->setText(v.total + QStringLiteral(" د.ع"));
    m_foldedTotal->setText(v.total);
    m_main->setLabel(v.mainLabel);
    // When the main action is not enabled the button gets an empty function, so a tap cannot reach
    // finish.
    m_main->setAction(v.mainEnabled ? std::function<void()>([this] { finish(); })
                                    : std::function<void()>{});
}

// Rebuilds the results from the state. A closed panel is emptied as well as hidden, so the card
// shrinks to the field alone and its slot gives the room back to the lines.
void PhoneBuyScreen::fillPanel(const phone_buy_view::PhoneBuyView& v) {
    clearLayout(m_panelRows);
    m_panel->setVisible(v.searchOpen);
    if (!v.searchOpen)
        return;
    auto* heading = new TextBlock(v.panel.heading,
                                  AppText::sans(12).withWeight(700).withColor(Roles::ink.soft));
    heading->setObjectName(QStringLiteral("phoneBuyPanelHeading"));
    heading->setMaxLines(2);
    m_panelRows->addWidget(heading);
    for (const PickerItem& item : v.panel.items) {
        const QString id = item.id;
        // Each row keeps only the id and looks the product up when tapped. If the holder no longer
        // knows that id, the tap does nothing.
        auto* row = new PickerRow(item, [this, id] {
            if (const auto found = m_view->itemOf(id))
                openItem(*found);
        });
        row->setObjectName(QStringLiteral("phoneBuyResult"));
        m_panelRows->addWidget(row);
    }
    if (v.panel.offerUnlisted) {
        auto* row = new QHBoxLayout;
        row->addWidget(phone_parts::link(
            QStringLiteral("المادة غير موجودة؟ أضفها"), PosIcon::plus,
            [this] { addUnlisted(phone_buy_view::unlistedBarcode(m_search->text())); },
            QStringLiteral("phoneBuyAddMissing")));
        row->addStretch(1);
        m_panelRows->addLayout(row);
    }
}

// Called by show, by lightUp and when the highlight ends. It replaces all the rows, so no pointer
// to a row may be kept from one call to the next.
void PhoneBuyScreen::fillLines(const phone_buy_view::PhoneBuyView& v) {
    clearLayout(m_lineRows);
    m_empty->setVisible(v.rows.isEmpty());
    m_linesHead->setVisible(!v.rows.isEmpty());
    m_linesHeading->setText(v.linesHeading);
    m_units->setText(v.unitsText);
    for (const phone_buy_view::LineRow& line : v.rows) {
        const int index = line.index;
        // Matched by product and not by position, so if two batches of one product are on the
        // purchase, both rows light up.
        const bool lit = m_lit && *m_lit == line.productId;
        auto* row = new HoverButton([this, index] { openLine(index); });
        row->setObjectName(QStringLiteral("phoneBuyLine"));
        row->setProperty("lit", lit);
        row->setFocusRadius(12);
        // Guarded because the painter belongs to the row and not to the animation; if the
        // animation is gone the row is drawn with strength 0.0.
        QPointer<QVariantAnimation> fade(m_litFade);
        row->setPainter([lit, fade](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
            p.setRenderHint(QPainter::Antialiasing);
            // A press wins over the highlight and gives the full 1.0. Otherwise a lit row follows
            // the fade, for example 0.5 at 980 ms, and an ordinary row stays at 0.0.
            const qreal strength = look.pressed  ? 1.0
                                   : lit && fade ? fade->currentValue().toReal()
                                                 : 0.0;
            paintRoundedBox(p, r, dp(12), T::mix(Roles::surface.soft, Roles::accent.soft, strength),
                            Roles::none());
        });
        auto* rowCol = new QVBoxLayout(row);
        rowCol->setContentsMargins(10, 8, 10, 8);
        rowCol->setSpacing(3);
        auto* top = new QHBoxLayout;
        auto* name = new TextBlock(isolate(line.name), AppText::sans(13.5).withWeight(800));
        name->setMaxLines(2);
        top->addWidget(name, 1);
        auto* value = new TextBlock(line.value, AppText::mono(13.5).withWeight(800));
        value->setObjectName(QStringLiteral("phoneBuyLineValue"));
        top->addWidget(value);
        rowCol->addLayout(top);
        auto* qty = new TextBlock(line.qtyLine, AppText::sans(12).withColor(Roles::ink.soft));
        rowCol->addWidget(qty);
        auto* tags = new QHBoxLayout;
        tags->setSpacing(5);
        for (const phone_buy_view::Tag& tag : line.tags)
            tags->addWidget(new PhoneBuyTag(tag));
        tags->addStretch(1);
        rowCol->addLayout(tags);
        m_lineRows->addWidget(row);
    }
}

// Watches without consuming: the result is the base class's, so the field, the card and the slot
// still receive their events.
bool PhoneBuyScreen::eventFilter(QObject* watched, QEvent* event) {
    // Focusing the field opens the panel.
    if (watched == m_search->edit() && event->type() == QEvent::FocusIn)
        m_view->openSearch();
    const QEvent::Type type = event->type();
    // Put off to the next turn of the event loop, when the layout pass that sent the event is
    // over. placeSearch resizes these same two widgets and so causes further events; it comes to
    // rest because it changes a size or place only when it differs.
    if ((watched == m_searchSlot || watched == m_searchCard) &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::LayoutRequest ||
         type == QEvent::Show))
        QTimer::singleShot(0, this, [this] { placeSearch(); });
    return QWidget::eventFilter(watched, event);
}

// Gives the slot the card's height and lays the card over it, held at the top edge of the
// viewport. With the slot at y 120 the card sits at 120; scrolled to -40 the card stays at 0 and
// is marked as pinned.
void PhoneBuyScreen::placeSearch() {
    const int width = m_searchSlot->width();
    // A card with wrapping text needs a different height for each width, so the slot's width is
    // asked about first and the size hint serves only when height does not depend on width.
    const int height = m_searchCard->hasHeightForWidth() ? m_searchCard->heightForWidth(width)
                                                         : m_searchCard->sizeHint().height();
    if (m_searchSlot->height() != height)
        m_searchSlot->setFixedHeight(height);
    const QPoint at = m_searchSlot->mapTo(m_scroll->viewport(), QPoint(0, 0));
    const QRect place(at.x(), std::max(0, at.y()), width, height);
    if (m_searchCard->geometry() != place)
        m_searchCard->setGeometry(place);
    // The scrolled content shares the viewport with the card, which must stay on top of it.
    m_searchCard->raise();
    m_searchCard->setProperty("pinned", at.y() < 0);
}

// The focus has to go as well as the panel: the panel opens on FocusIn, and a field that had kept
// its focus would send none on the next tap.
void PhoneBuyScreen::closeSearch() {
    m_search->edit()->clearFocus();
    m_view->closeSearch();
}

// Handles the Enter key. Text that counts as a typed scan takes the same path as a scanned code;
// anything else opens the first result, and with no result nothing happens.
void PhoneBuyScreen::submitSearch() {
    const QString query = m_search->text().trimmed();
    if (phone_buy_view::isTypedScan(query)) {
        closeSearch();
        scan_routing::handle(&m_container.read(scanRouterProvider), query);
        return;
    }
    if (const auto first = m_view->firstRow())
        openItem(*first);
}

// Opens the entry sheet for a chosen product. If the product is already on the purchase its line
// is edited instead of starting a second one. The search runs from the end, so the latest batch is
// found first: with lines A, B, A, choosing A opens index 2.
void PhoneBuyScreen::openItem(const CatalogueItem& item) {
    closeSearch();
    const auto& lines = m_container.read(purchaseFormProvider).state().lines;
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        if (lines[i].productId == item.id) {
            openLine(i);
            return;
        }
    }
    // A new line joins the form only when its sheet saves it.
    QPointer<PhoneBuyScreen> self(this);
    // The cost comes back through a callback, by which time the screen may have closed. A product
    // without an earlier cost arrives as an empty value and is passed on as such.
    phone_buy_view::readLastCost(
        m_container, item.id, this, [self, item](std::optional<UnitCost> cost) {
            if (!self)
                return;
            // The date is taken in local time, because around midnight it differs from the UTC
            // one: 22:30 UTC is already 01:30 of the next day at UTC+3.
            const QDate today = self->m_container.read(clockProvider)->now().toLocalTime().date();
            self->showEntry(
                purchase_form::deliveryLine(item, cost, std::nullopt, std::nullopt, today),
                std::nullopt, false);
        });
}

// The index is checked on each call, because it often comes from a row, a timer or a sheet's
// result, and the lines may have changed since. An index out of range is ignored.
void PhoneBuyScreen::openLine(int index, bool fromScan) {
    const auto& lines = m_container.read(purchaseFormProvider).state().lines;
    if (index < 0 || index >= lines.size())
        return;
    showEntry(lines[index], index, fromScan);
}

// Opens the entry sheet for a line; an empty index means the line is not on the purchase yet.
// While another sheet is open the request is dropped and not queued.
void PhoneBuyScreen::showEntry(const PurchaseDraftLine& line, std::optional<int> index,
                               bool fromScan) {
    if (m_sheetOpen)
        return;
    m_sheetOpen = true;
    QPointer<PhoneBuyScreen> self(this);
    // Noted before the sheet opens; the callback uses it to tell a newly added line from an edited
    // one.
    const bool wasNew = !index.has_value();
    OverlayRoute* route = showPhoneEntrySheet(
        this, m_container, line, index, fromScan,
        [self, wasNew](std::optional<PhoneEntryResult> result) {
            if (!self)
                return;
            // Cleared before the result is looked at, because asking for another batch opens the
            // next sheet from inside this callback, and showEntry would refuse while the flag was
            // set.
            self->m_sheetOpen = false;
            if (!result)
                return;
            switch (result->kind) {
                case PhoneEntryResult::Kind::saved:
                    self->lightUp(result->productId);
                    // After a new line the field takes the focus, which also opens the results
                    // panel, ready for the next product. After an edit the focus is left where it
                    // is.
                    if (wasNew)
                        self->m_search->edit()->setFocus();
                    break;
                // An index points to a line already on the purchase and goes through openLine with
                // its range check; otherwise the result carries a line that is not there yet and
                // it is shown as new.
                case PhoneEntryResult::Kind::anotherBatch:
                    if (result->index)
                        self->openLine(*result->index);
                    else if (result->line)
                        self->showEntry(*result->line, std::nullopt, false);
                    break;
                case PhoneEntryResult::Kind::extras: {
                    // A missing index becomes -1, so the one range check below covers both a
                    // missing and an outdated index.
                    const int at = result->index.value_or(-1);
                    const auto& lines = self->m_container.read(purchaseFormProvider).state().lines;
                    if (at < 0 || at >= lines.size())
                        break;
                    showLineExtras(
                        self, self->m_container, lines[at],
                        [self, at](std::optional<PurchaseDraftLine> edited) {
                            // Cancelling gives no edited line and leaves the form as it was. The
                            // modal itself writes nothing, so the change is stored here, at the
                            // position the line was opened from.
                            if (!self || !edited)
                                return;
                            self->m_container.read(purchaseFormProvider).updateLine(at, *edited);
                            self->lightUp(edited->productId);
                        });
                    break;
                }
            }
        });
    // Without a route there is no sheet whose callback could clear the flag. Left set, it would
    // block every later entry, finish and unknown-code sheet.
    if (!route)
        m_sheetOpen = false;
}

// Marks the lines of a product as just saved. A second call during a running highlight starts the
// full time again for the new product, since only one product is lit at once.
void PhoneBuyScreen::lightUp(const QString& productId) {
    m_lit = productId;
    m_litTimer->start(kPhoneBuyLitMs);
    // Stopped first because start does nothing on an animation that is already running, and the
    // fade would then go on from its middle.
    m_litFade->stop();
    m_litFade->start();
    fillLines(m_view->state());
}

// Opens the finishing sheet under the same flag as the entry sheet. Its result either names a line
// to complete or asks for the purchase to be posted.
void PhoneBuyScreen::finish() {
    if (m_sheetOpen)
        return;
    m_sheetOpen = true;
    QPointer<PhoneBuyScreen> self(this);
    ProviderContainer* container = &m_container;
    OverlayRoute* route = showPhoneFinishSheet(
        this, m_container, [self, container](std::optional<PhoneFinishResult> r) {
            if (!self)
                return;
            self->m_sheetOpen = false;
            if (!r)
                return;
            // A line to complete comes before posting: if the result held both, the line would be
            // opened and nothing submitted. The flag is already clear, so openLine can show its
            // sheet.
            if (r->completeIndex)
                self->openLine(*r->completeIndex);
            else if (r->post)
                runUnawaited(submitPurchase(self, *container));
        });
    if (!route)
        m_sheetOpen = false;
}

// Opens the product form for something not in the catalogue, then puts the created product on the
// delivery and opens its line. A cancelled form ends the chain with nothing added.
void PhoneBuyScreen::addUnlisted(std::optional<QString> barcode) {
    closeSearch();
    QPointer<PhoneBuyScreen> self(this);
    ProviderContainer* container = &m_container;
    auto done = [self, container](std::optional<ProductFormResult> result) {
        if (!self || !result)
            return;
        const QString id = result->id;
        // The line is looked for only in this callback, once the router has dealt with the
        // product. The search from the end picks the newest line if the product has several, and
        // finds nothing if no line was added.
        scan_routing::putOnDelivery(
            &container->read(scanRouterProvider), id, result->costIqd, [self, container, id] {
                if (!self)
                    return;
                const auto& lines = container->read(purchaseFormProvider).state().lines;
                for (int i = int(lines.size()) - 1; i >= 0; --i) {
                    if (lines[i].productId == id) {
                        self->openLine(i);
                        return;
                    }
                }
            });
    };
    // A known barcode goes into the new product's form; without one the form opens with neither a
    // product nor a code.
    if (barcode)
        product_form_seam::openNew(this, m_container, *barcode, done);
    else
        product_form_seam::open(this, m_container, std::nullopt, done);
}

// Asks what to do with a code that matches no product. The user can pick an existing product to
// link, create a new one, or close the sheet; the first two lead to a link and the last cancels
// the waiting code.
void PhoneBuyScreen::unknown(const QString& code) {
    if (m_sheetOpen)
        return;
    m_sheetOpen = true;
    QPointer<PhoneBuyScreen> self(this);
    ProviderContainer* container = &m_container;
    OverlayRoute* route = showPhoneUnknownSheet(
        this, m_container, code, [self, container, code](std::optional<PhoneUnknownResult> r) {
            if (!self)
                return;
            self->m_sheetOpen = false;
            // Held separately from the screen, because the product form may finish after the
            // screen has closed and the waiting code still has to be linked or cancelled.
            QPointer<ScanRouter> router(&container->read(scanRouterProvider));
            if (r && r->item) {
                scan_routing::linkPendingTo(router, *r->item);
            } else if (r && r->create) {
                product_form_seam::openNew(self, *container, code,
                                           [router](std::optional<ProductFormResult> made) {
                                               if (!router)
                                                   return;
                                               // Leaving the form without a product counts as
                                               // giving up the link, just like closing the sheet.
                                               if (made)
                                                   scan_routing::linkPendingToId(router, made->id);
                                               else
                                                   router->cancelPendingLink();
                                           });
            } else if (router) {
                router->cancelPendingLink();
            }
        });
    if (!route)
        m_sheetOpen = false;
}

// Opens the entry sheet for a product that a scan has just put on the purchase. Other scan
// outcomes are left alone, as is a scan that arrives while a sheet is open.
void PhoneBuyScreen::scanArrived() {
    const std::optional<ScanOutcome> now = m_container.read(lastScanProvider).state();
    // The exchange comes before any return, so a scan ignored because of an open sheet is still
    // remembered and is not taken for a new one later.
    const std::optional<ScanOutcome> before = std::exchange(m_lastScan, now);
    if (!now || now == before || m_sheetOpen)
        return;
    const auto* added = std::get_if<ScanAddedToList>(&*now);
    if (!added)
        return;
    PurchaseForm& form = m_container.read(purchaseFormProvider);
    const auto& lines = form.state().lines;
    std::optional<int> at;
    if (const auto carton = form.cartonLine();
        carton && *carton < lines.size() && lines[*carton].productId == added->item.id)
        at = carton;
    for (int i = int(lines.size()) - 1; !at && i >= 0; --i)
        if (lines[i].productId == added->item.id)
            at = i;
    if (!at)
        return;
    closeSearch();
    const int index = *at;
    // Opens the sheet only after the current change signal has reached its other listeners. With
    // the screen as context the call is dropped if the screen is destroyed first, and openLine
    // checks the index again.
    QTimer::singleShot(0, this, [this, index] { openLine(index, true); });
}

// Follows the code that waits for a link. The banner is updated even when the code has been
// cleared, which is how it comes back, while the sheet opens only for a code that differs from the
// last one.
void PhoneBuyScreen::pendingArrived() {
    const std::optional<QString> now = m_container.read(pendingBarcodeLinkProvider).state();
    const std::optional<QString> before = std::exchange(m_lastPending, now);
    m_banner->setVisible(!now.has_value());
    if (!now || now == before)
        return;
    closeSearch();
    const QString code = *now;
    // Deferred for the same reason as in scanArrived; the lambda has its own copy of the code, so
    // a later change of the provider does not affect it.
    QTimer::singleShot(0, this, [this, code] { unknown(code); });
}

// The screen is created without a parent, so the caller has to place it in a widget or delete it.
QWidget* makePhoneBuyScreen(ProviderContainer& container, PhoneBuyScreenOptions options) {
    return new PhoneBuyScreen(container, std::move(options));
}

}  // namespace velora
