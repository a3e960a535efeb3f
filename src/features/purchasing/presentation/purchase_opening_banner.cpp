/*
 * Shows the opening stock banner: fixed explanations, a panel with what is saved so far, and
 * buttons to go back to a purchase or finish. What varies comes from an OpeningBannerViewHolder;
 * each time it signals a change, show() copies its state into the widgets. The buttons change
 * nothing here themselves but call the holder, finishing only after a confirmation.
 */
#include "features/purchasing/presentation/purchase_opening_banner.h"

#include "core/utils/async.h"
#include "features/purchasing/application/opening_banner_view.h"
#include "kit/icon/ic.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/page/page_button.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

// The holder is a child of the banner, so the `this` captured by the connection and the buttons
// lives as long as they can call it.
PurchaseOpeningBanner::PurchaseOpeningBanner(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_view(new OpeningBannerViewHolder(container, this)) {
    setObjectName(QStringLiteral("openingBanner"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new Ic(PosIcon::box, 18, Roles::accent.base));
    title->addWidget(new TextBlock(QStringLiteral("رصيد افتتاحي"), AppText::sectionTitle()), 1);
    column->addLayout(title);

    const TextStyle body = AppText::sans(12.5).withColor(Roles::ink.soft).withLineHeight(1.5);
    auto* what = new TextBlock(
        QStringLiteral("البضاعة الموجودة على الرفوف قبل النظام. تُسجَّل الدفعات والكميات فقط — "
                       "بلا مذخر، بلا دين، ولا يُخصم من الصندوق."),
        body);
    auto* how = new TextBlock(
        QStringLiteral("لا يلزم إدخال كل شيء مرة واحدة: احفظ ما أدخلته متى شئت، فيُضاف إلى المخزون "
                       "ويصبح متاحاً للبيع فوراً، ثم تابع من حيث توقفت — اليوم أو في يوم آخر."),
        body);
    // Allows the text to wrap up to six lines on a narrow banner.
    what->setMaxLines(6);
    how->setMaxLines(6);
    column->addWidget(what);
    column->addWidget(how);

    // The caption, progress and last save share one widget, so show() can hide them together with
    // a single call.
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("openingProgressPanel"));
    auto* panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(0, 4, 0, 4);
    panel->setSpacing(2);
    panel->addWidget(new TextBlock(QStringLiteral("محفوظ حتى الآن"),
                                   AppText::sans(11.5).withColor(Roles::ink.soft)));
    m_progress = new TextBlock(QString(), AppText::sans(13).withWeight(700));
    m_progress->setObjectName(QStringLiteral("openingProgressText"));
    m_lastSave = new TextBlock(QString(), AppText::sans(11.5).withColor(Roles::ink.soft));
    m_lastSave->setObjectName(QStringLiteral("openingLastSave"));
    panel->addWidget(m_progress);
    panel->addWidget(m_lastSave);
    column->addWidget(m_panel);

    auto* back = new PageButton(PageButtonOptions{
        QStringLiteral("العودة إلى قائمة شراء"), PosIcon::truck,
        [this] { m_view->backToPurchase(); }, Tone::plain, false, PagePhoneButton::stretch, true});
    back->setObjectName(QStringLiteral("openingBannerBack"));
    column->addWidget(back);
    // Kept in a member, unlike the back button, because show() hides it when the view does not
    // offer finishing.
    m_finish = new PageButton(PageButtonOptions{QStringLiteral("إنهاء الرصيد الافتتاحي"),
                                                PosIcon::check, [this] { finish(); }, Tone::plain,
                                                false, PagePhoneButton::stretch, true});
    m_finish->setObjectName(QStringLiteral("openingBannerFinish"));
    column->addWidget(m_finish);

    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    // The signal reports only later changes, so the first state is shown by hand. Both lines come
    // after the widgets are built, since show() writes to them.
    show(m_view->state());
}

void PurchaseOpeningBanner::show(const OpeningBannerView& view) {
    m_panel->setVisible(view.panelShown);
    m_progress->setText(view.progressText);
    // Without a last save the line is hidden and also emptied, so no earlier text remains in it.
    m_lastSave->setVisible(view.lastSave.has_value());
    m_lastSave->setText(view.lastSave.value_or(QString()));
    m_finish->setVisible(view.finishShown);
}

// Takes the prompt as it stands at the click and asks for confirmation. The answer comes through a
// callback, possibly after the banner is gone, hence the QPointer; warnOnly is copied because
// `prompt` ends with this method.
void PurchaseOpeningBanner::finish() {
    const OpeningFinishPrompt prompt = m_view->finishPrompt();
    PosConfirmOptions options;
    options.tone = Tone::accent;
    // A prompt without a consequence passes an empty text.
    options.consequence = prompt.consequence.value_or(QString());
    QPointer<PurchaseOpeningBanner> self(this);
    const bool warnOnly = prompt.warnOnly;
    showPosConfirm(this, prompt.message, prompt.confirm, prompt.title, options,
                   [self, warnOnly](std::optional<bool> answer) {
                       // Unsaved lines: the answer changes nothing.
                       if (!self || warnOnly || answer != true)
                           return;
                       self->m_view->finish();
                   });
}

void PurchaseOpeningBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Roles::accent.base, 1));
    p.setBrush(Roles::info.soft);
    // A pen 1 wide is centred on the outline, so an outline at 0.5 covers the pixel from 0 to 1.
    // Drawn on the bare rect, half the line would fall outside the widget and be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

}  // namespace velora
