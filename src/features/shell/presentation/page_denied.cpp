/*
 * Lays out, once in the constructor, a scrollable page naming a destination and the permission
 * missing for it. The lock tile, the gaps and the centred texts go into a width-capped column
 * inside m_content, which the scroll area then owns. After that the code here alters only
 * measurements: sizes are set through onDisplayScale, and applyPadding refits the margins on each
 * resize.
 */
#include "features/shell/presentation/page_denied.h"

#include "kit/icon/ic.h"
#include "kit/layout/pos_layout.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QPainter>

#include <QVBoxLayout>

namespace velora {

namespace {

// The 72 × 72 tile holding the lock.
class LockTile : public QWidget {
public:
    explicit LockTile(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("pageDeniedTile"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new Ic(PosIcon::lock, 32, T::muted), 0, Qt::AlignCenter);
    }
    QSize sizeHint() const override { return {dpi(72), dpi(72)}; }
    // Equal to the size hint, so the column's layout cannot squeeze the tile below its full size.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(T::soft);
        painter.drawRoundedRect(QRectF(rect()), dp(18), dp(18));
    }
};

// The spacer has no parent here; the layout it is added to adopts it.
QWidget* pageDeniedGap(qreal height) {
    auto* spacer = new QWidget;
    onDisplayScale(spacer, [spacer, height] { spacer->setFixedHeight(dpi(height)); });
    return spacer;
}

TextBlock* pageDeniedCentred(const QString& text, const TextStyle& style, const char* name) {
    auto* block = new TextBlock(text, style);
    block->setAlign(TextBlock::Align::center);
    block->setObjectName(QString::fromLatin1(name));
    return block;
}

}  // namespace

PageDenied::PageDenied(Destination destination, Permission missing, QWidget* parent)
    : QScrollArea(parent), m_destination(destination), m_missing(missing) {
    setObjectName(QStringLiteral("pageDenied"));
    setFocusPolicy(Qt::NoFocus);  // its contents take the focus
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(m_content);
    auto* row = new QHBoxLayout;
    outer->addLayout(row);
    // Takes the spare height, keeping the column at the top when the page is taller than its
    // content.
    outer->addStretch(1);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("pageDeniedColumn"));
    onDisplayScale(column, [column] { column->setMaximumWidth(dpi(420)); });
    // Stretches of 1, 100 and 1 give the column nearly the full width while it is under its cap:
    // about 353 of 360. Once the cap holds it at 420, the outer two share the rest equally, so at
    // a scale of 1 a width of 1000 leaves about 290 on each side.
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pageDeniedGap(48));
    layout->addWidget(new LockTile, 0, Qt::AlignHCenter);
    layout->addWidget(pageDeniedGap(18));
    layout->addWidget(pageDeniedCentred(destinations::info(destination).pageTitle,
                                        AppText::sans(17).withWeight(800).withLineHeight(1.6),
                                        "pageDeniedTitle"));
    layout->addWidget(pageDeniedGap(8));
    layout->addWidget(pageDeniedCentred(
        QStringLiteral("هذه الشاشة تحتاج صلاحية «") + permissions::label(missing) +
            QStringLiteral("»، وهي غير ممنوحة لك."),
        AppText::sans(13).withColor(T::ink2).withLineHeight(1.6), "pageDeniedMessage"));
    layout->addWidget(pageDeniedGap(6));
    layout->addWidget(pageDeniedCentred(QStringLiteral("يمنحها صاحب الصيدلية من صفحة المستخدمون."),
                                        AppText::sans(12.5).withColor(T::muted).withLineHeight(1.6),
                                        "pageDeniedHint"));
    layout->addWidget(pageDeniedGap(48));
    setWidget(m_content);
    // Comes last because applyPadding reaches through m_content to its layout, and both must exist
    // by then.
    onDisplayScale(this, [this] { applyPadding(); });
}

void PageDenied::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    applyPadding();
}

// Sets the margins on m_content's own layout, so the padding scrolls with the content.
void PageDenied::applyPadding() {
    const QMarginsF padding = PosLayout::resolve(this).contentPadding();
    m_content->layout()->setContentsMargins(dpi(padding.left()), dpi(padding.top()),
                                            dpi(padding.right()), dpi(padding.bottom()));
}

}  // namespace velora
