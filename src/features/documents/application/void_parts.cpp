#include "features/documents/application/void_parts.h"

#include "core/providers/provider_container.h"
#include "data/purchasing/purchase_edit_providers.h"
#include "domain/common/bidi_text.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/page/page_button.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace velora {

namespace {

constexpr QChar kVoidLri(0x2066);
constexpr QChar kVoidPdi(0x2069);

TextBlock* voidPartsText(const QString& text, qreal size, const QColor& colour, int weight = 600) {
    auto* block = new TextBlock(
        text, AppText::sans(size).withColor(colour).withWeight(weight).withLineHeight(1.5));
    return block;
}

void voidPartsRoundedBox(QWidget* widget, const QColor& fill, const QColor& border, qreal radius) {
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(radius),
                       dp(radius));
    p.fillPath(box, fill);
    p.setPen(QPen(border, dp(1)));
    p.drawPath(box);
}

}  // namespace

QString voidEscaped(const QString& plain) {
    return plain.toHtmlEscaped();
}

QString voidFigure(const QString& formatted) {
    return QStringLiteral("<b style=\"font-family:'JetBrains Mono'\">") + kVoidLri +
           formatted.toHtmlEscaped() + kVoidPdi + QStringLiteral("</b>");
}

QString voidPlainText(const QString& rich) {
    return QTextDocumentFragment::fromHtml(rich).toPlainText();
}

// ---- VoidEffects ----------------------------------------------------------

VoidEffects::VoidEffects(QList<VoidEffect> effects, QWidget* parent)
    : QWidget(parent), m_effects(std::move(effects)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(dpi(14), dpi(12), dpi(14), dpi(12));
    column->setSpacing(dpi(10));
    int index = 0;
    for (const VoidEffect& e : m_effects) {
        auto* row = new QHBoxLayout;
        row->setSpacing(dpi(10));
        auto* tile = new Ic(e.icon, 16, T::danger);
        tile->setFixedSize(dpi(30), dpi(30));
        row->addWidget(tile, 0, Qt::AlignTop);
        auto* text = new QLabel;
        text->setObjectName(QStringLiteral("voidEffect%1").arg(index++));
        text->setTextFormat(Qt::RichText);
        text->setWordWrap(true);
        text->setFont(AppText::sans(13).withWeight(500).font());
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, T::ink2);
        text->setPalette(palette);
        text->setText(e.text);
        row->addWidget(text, 1);
        column->addLayout(row);
    }
}

void VoidEffects::paintEvent(QPaintEvent*) {
    voidPartsRoundedBox(this, T::dangerSoft, T::line, 12);
}

// ---- VoidTag --------------------------------------------------------------

VoidTag::VoidTag(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

QSize VoidTag::sizeHint() const {
    const QFontMetricsF metrics(AppText::sans(11).withWeight(700).font());
    return QSize(static_cast<int>(metrics.horizontalAdvance(text()) + dp(14)), dpi(20));
}

void VoidTag::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(T::dangerSoft);
    p.drawRoundedRect(QRectF(rect()), dp(6), dp(6));
    p.setFont(AppText::sans(11).withWeight(700).font());
    p.setPen(T::danger);
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- VoidBanner -----------------------------------------------------------

VoidBanner::VoidBanner(const QString& title, const DocumentVoid& info, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
    row->setSpacing(dpi(10));
    row->addWidget(new Ic(PosIcon::alert, 18, T::danger), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(dpi(2));
    auto* head = voidPartsText(title, 13.5, T::danger, 800);
    head->setObjectName(QStringLiteral("voidBannerTitle"));
    column->addWidget(head);
    auto* by = voidPartsText(byLine(info), 12, T::ink2, 600);
    by->setObjectName(QStringLiteral("voidBannerBy"));
    column->addWidget(by);
    auto* why = voidPartsText(reasonLine(info), 12, T::ink2, 600);
    why->setObjectName(QStringLiteral("voidBannerWhy"));
    column->addWidget(why);
    row->addLayout(column, 1);
}

QString VoidBanner::byLine(const DocumentVoid& info) {
    return QStringLiteral("ألغاه ") + info.voidedBy + QStringLiteral(" · ") +
           isolate(info.voidedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                   {.leftToRight = true});
}

QString VoidBanner::reasonLine(const DocumentVoid& info) {
    return QStringLiteral("السبب: ") + info.reason;
}

void VoidBanner::paintEvent(QPaintEvent*) {
    voidPartsRoundedBox(this, T::dangerSoft, T::dangerSoft, 12);
}

// ---- VoidButton -----------------------------------------------------------

QWidget* makeVoidButton(const QString& label, std::function<void()> action, QWidget* parent) {
    PageButtonOptions options;
    options.label = label;
    options.icon = PosIcon::close;
    options.kind = Tone::warn;
    options.onTap = std::move(action);
    options.expand = true;
    auto* button = new PageButton(options);
    button->setParent(parent);
    return button;
}

// ---- DocumentEditLog ------------------------------------------------------

namespace document_edit_log {

QString fieldLabel(const QString& field) {
    if (field == QStringLiteral("note"))
        return QStringLiteral("ملاحظة");
    if (field == QStringLiteral("ext_no"))
        return QStringLiteral("رقم وصل المذخر");
    if (field == QStringLiteral("void"))
        return QStringLiteral("الحالة");
    return field;
}

QList<DocumentEditLine> linesOf(const QList<DocumentEdit>& edits) {
    const QString none = QStringLiteral("—");
    QList<DocumentEditLine> lines;
    for (const DocumentEdit& e : edits) {
        DocumentEditLine line;
        line.field = fieldLabel(e.field);
        line.before = e.oldValue && !e.oldValue->isEmpty() ? *e.oldValue : none;
        line.after = e.newValue && !e.newValue->isEmpty() ? *e.newValue : none;
        line.meta = e.editorName + QStringLiteral(" · ") +
                    isolate(e.occurredAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                            {.leftToRight = true});
        lines.append(line);
    }
    return lines;
}

}  // namespace document_edit_log

DocumentEditLog::DocumentEditLog(ProviderContainer& container, const QString& docId,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("documentEditLog"));
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(dpi(6));
    setVisible(false);
    container.listen(purchaseEditsProvider(docId), this,
                     [this](const AsyncValue<QList<DocumentEdit>>& edits) {
                         if (const auto* held = edits.valueOrNull())
                             show(document_edit_log::linesOf(*held));
                     },
                     {.fireImmediately = true});
}

void DocumentEditLog::show(const QList<DocumentEditLine>& lines) {
    if (lines == m_lines && !m_rows->isEmpty())
        return;
    m_lines = lines;
    clearLayout(m_rows);
    setVisible(!lines.isEmpty());
    if (lines.isEmpty())
        return;
    m_rows->addWidget(voidPartsText(QStringLiteral("سجل التعديلات"), 12.5, T::muted, 700));
    for (const DocumentEditLine& line : lines) {
        auto* title = voidPartsText(line.field, 12.5, T::ink, 700);
        m_rows->addWidget(title);
        auto* change =
            voidPartsText(line.before + QStringLiteral(" ← ") + line.after, 12, T::ink2, 500);
        change->setObjectName(QStringLiteral("documentEditChange"));
        m_rows->addWidget(change);
        m_rows->addWidget(voidPartsText(line.meta, 11, T::muted, 500));
    }
}

}  // namespace velora
