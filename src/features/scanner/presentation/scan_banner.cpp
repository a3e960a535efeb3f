/*
 * Turns provider state into at most one card and builds it anew on each change: rebuild drops the
 * old card and picks the prompt, the notice or nothing. Listeners on the last scan, the waiting
 * code and the product permission lead there, the first by way of outcomeChanged, which also
 * restarts the hide timer. The buttons change providers, call the router or open the product form
 * rather than touch the card, so their effect comes back through the same listeners. The free
 * function at the end words the question asked before a waiting code is linked to a product.
 */
#include "features/scanner/presentation/scan_banner.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "domain/common/bidi_text.h"
#include "features/navigation/presentation/product_form_seam.h"
#include "features/scanner/application/scan_notice.h"
#include "features/scanner/application/scan_router.h"
#include "features/scanner/application/scan_routing.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/page/page_button.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace velora {

namespace {

// A rounded card in one role's colours: its soft fill and its base border.
class ScanBannerCard : public QWidget {
public:
    ScanBannerCard(const ColourRole& role, QWidget* parent) : QWidget(parent), m_role(role) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, QRectF(rect()), dp(12), m_role.soft, m_role.base);
    }

private:
    // A copy, so a later paint does not depend on the role object the caller passed.
    ColourRole m_role;
};

// The painter captures nothing and draws from the look it is handed, so the hover colour needs no
// state here.
HoverButton* scanBannerHideButton(std::function<void()> onTap, QWidget* parent) {
    auto* button = new HoverButton(std::move(onTap), parent);
    button->setObjectName(QStringLiteral("scanBannerHide"));
    button->setTip(QStringLiteral("إخفاء"));
    button->setFixedSize(dpSize(28, 28));
    button->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        const QColor ink = look.hovered ? Roles::warn.base : Roles::ink.soft;
        // Centres the icon: in a 28 by 28 area a side of 16 puts the square's corner at 14 - 8 = 6
        // on both axes.
        const qreal side = dp(16);
        Ic::paint(p, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                  PosIcon::close, ink);
    });
    return button;
}

}  // namespace

ScanBanner::ScanBanner(ProviderContainer& container, bool linkPromptAllowed, QWidget* parent)
    : QWidget(parent), m_container(container), m_linkPromptAllowed(linkPromptAllowed) {
    setObjectName(QStringLiteral("scanBanner"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // A new outcome goes through outcomeChanged because it must restart the hide timer. The two
    // listeners below only rebuild, so a changed code or permission leaves a running countdown
    // alone.
    container.listen(lastScanProvider, this, [this](const LastScan&) { outcomeChanged(); });
    container.listen(pendingBarcodeLinkProvider, this,
                     [this](const PendingBarcodeLink&) { rebuild(); });
    // showPrompt decides on the new product button while it builds, so a changed permission needs
    // a new card.
    container.listen(canProvider(Permission::manageProducts), this, [this](bool) { rebuild(); });
    // Picks up a scan or waiting code that was there before the banner. It must follow the making
    // of the column, since cards are added through layout().
    outcomeChanged();
}

// Defined here because the header only forward-declares ClockTimer, and unique_ptr needs the
// complete type to delete it.
ScanBanner::~ScanBanner() = default;

void ScanBanner::outcomeChanged() {
    const auto& outcome = m_container.read(lastScanProvider).state();
    // Ends the countdown of the previous outcome, so a newer notice gets its full time: with
    // notices at 0 ms and 2000 ms the strip clears at 5000 ms, not at 3000 ms.
    m_timer.reset();
    if (outcome && scanNoticeFor(*outcome)) {
        QPointer<ScanBanner> self(this);
        m_timer = m_container.read(clockProvider)->callAfter(kShowMs, this, [self] {
            if (self)
                self->hideNotice();
        });
    }
    rebuild();
}

// Shared by the timer and the hide button. It clears the provider, not the card: the listener on
// lastScanProvider then runs outcomeChanged, whose rebuild finds no outcome to show.
void ScanBanner::hideNotice() {
    m_timer.reset();
    m_container.read(lastScanProvider).clear();
}

void ScanBanner::rebuild() {
    if (m_content) {
        m_content->hide();
        // Deleted later because a tap on a button inside this card can lead here, and that button
        // must outlive its own handler. Hiding it first keeps the old card from taking room beside
        // the new one.
        m_content->deleteLater();
        m_content = nullptr;
    }
    const auto& pending = m_container.read(pendingBarcodeLinkProvider).state();
    // A waiting code outranks the notice. The notice's timer keeps running behind the prompt, so
    // once it has cleared the last scan, the end of the prompt leaves the strip empty.
    if (m_linkPromptAllowed && pending) {
        showPrompt(*pending);
    } else if (const auto& outcome = m_container.read(lastScanProvider).state()) {
        showNotice(*outcome);
    }
    // The content is still null when there is no outcome or when showNotice found no notice for
    // it; the whole strip hides then.
    setVisible(m_content != nullptr);
    updateGeometry();
}

void ScanBanner::showNotice(const ScanOutcome& outcome) {
    const auto notice = scanNoticeFor(outcome);
    if (!notice)
        return;
    auto* card = new ScanBannerCard(Roles::warn, this);
    card->setObjectName(QStringLiteral("scanBannerNotice"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(dpi(14), dpi(10), dpi(10), dpi(10));
    row->setSpacing(dpi(10));
    row->addWidget(new Ic(notice->icon, 20, Roles::warn.base, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(dpi(2));
    auto* title = new TextBlock(notice->title, AppText::sans(13).withWeight(700), card);
    title->setObjectName(QStringLiteral("scanBannerTitle"));
    auto* detail =
        new TextBlock(notice->detail, AppText::sans(12).withColor(Roles::ink.soft), card);
    detail->setObjectName(QStringLiteral("scanBannerDetail"));
    texts->addWidget(title);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    row->addWidget(scanBannerHideButton([this] { hideNotice(); }, card), 0, Qt::AlignTop);
    layout()->addWidget(card);
    m_content = card;
}

void ScanBanner::showPrompt(const QString& code) {
    auto* card = new ScanBannerCard(Roles::accent, this);
    card->setObjectName(QStringLiteral("scanLinkPrompt"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(dpi(14), dpi(10), dpi(12), dpi(10));
    column->setSpacing(dpi(8));
    auto* row = new QHBoxLayout;
    row->setSpacing(dpi(10));
    row->addWidget(new Ic(PosIcon::barcode, 20, Roles::accent.base, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(dpi(2));
    auto* head = new QHBoxLayout;
    head->setSpacing(dpi(8));
    head->addWidget(
        new TextBlock(QStringLiteral("باركود غير معروف"), AppText::sans(13).withWeight(700), card));
    auto* codeText = new TextBlock(code, AppText::mono(12).withColor(Roles::accent.strong), card);
    codeText->setObjectName(QStringLiteral("scanLinkCode"));
    // Keeps the characters of the code in left-to-right order within the Arabic card.
    codeText->setLtr(true);
    codeText->setSingleLine(true);
    head->addWidget(codeText, 1);
    texts->addLayout(head);
    texts->addWidget(new TextBlock(
        QStringLiteral(
            "في حال كانت المادة متوفرة لديك ابحث عنها واضغط عليها لربط الباركود الجديد بها."),
        AppText::sans(12).withColor(Roles::ink.soft), card));
    row->addLayout(texts, 1);
    column->addLayout(row);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(dpi(8));
    actions->addStretch();
    if (m_container.read(canProvider(Permission::manageProducts))) {
        PageButtonOptions create;
        create.label = QStringLiteral("مادة جديدة");
        create.icon = PosIcon::plus;
        // Captures the code by value: the parameter refers into the provider's state, which can
        // change while the button still exists.
        create.onTap = [this, code] { createProduct(code); };
        auto* button = new PageButton(create, card);
        button->setObjectName(QStringLiteral("scanLinkNew"));
        button->setTip(QStringLiteral("إنشاء مادة بهذا الباركود"));
        actions->addWidget(button);
    }
    PageButtonOptions cancel;
    cancel.label = QStringLiteral("إلغاء");
    cancel.kind = Tone::plain;
    // The card does not remove itself; it goes when the listener on pendingBarcodeLinkProvider
    // rebuilds the strip.
    cancel.onTap = [this] { m_container.read(scanRouterProvider).cancelPendingLink(); };
    auto* cancelButton = new PageButton(cancel, card);
    cancelButton->setObjectName(QStringLiteral("scanLinkCancel"));
    cancelButton->setTip(QStringLiteral("إلغاء"));
    actions->addWidget(cancelButton);
    column->addLayout(actions);
    layout()->addWidget(card);
    m_content = card;
}

void ScanBanner::createProduct(const QString& code) {
    // The callback holds the router and not the banner, so a product saved after the banner is
    // gone can still be linked. If the form ends without a saved product, nothing is linked.
    QPointer<ScanRouter> router = &m_container.read(scanRouterProvider);
    product_form_seam::openNew(this, m_container, code,
                               [router](std::optional<ProductFormResult> saved) {
                                   if (!router || !saved)
                                       return;
                                   scan_routing::linkPendingToId(router, saved->id);
                               });
}

QCoro::Task<std::optional<ScanOutcome>> confirmAndLinkPending(QWidget* screen,
                                                              ProviderContainer& container,
                                                              CatalogueItem item) {
    // Copied before the item is moved into the call below; the dialog shows it in the subtitle and
    // in the sentence.
    const QString name = item.name;
    return scan_routing::confirmAndLinkPending(
        container, QPointer<QObject>(screen), std::move(item),
        [screen, name](const QString& waiting) {
            PosConfirmOptions options;
            options.subtitle = name;
            options.consequence = QStringLiteral("كل علبة تحمل هذا الرمز ستُقرأ كهذه المادة.");
            options.tone = Tone::warn;
            // The code and the name are isolated because Latin letters or digits in them could
            // otherwise reorder the Arabic words and quotation marks around them.
            return showPosConfirm(
                screen,
                QStringLiteral("سيُضاف الرمز ") + isolate(waiting) + QStringLiteral(" إلى «") +
                    isolate(name) + QStringLiteral("»، ثم تُضاف وحدة واحدة."),
                QStringLiteral("ربط"), QStringLiteral("ربط الباركود بهذه المادة؟"), options);
        });
}

}  // namespace velora
