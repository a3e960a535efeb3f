/*
 * Builds the widgets and text helpers that show a voided document: a list of the void's effects, a
 * tag, a banner saying who voided it and why, a button that starts a void, and the log of edits.
 * Strings flow through small helpers that escape markup and keep dates and figures in
 * left-to-right order inside Arabic text. The edit log listens to a provider, turns the edits into
 * a plain view through document_edit_log::of, and rebuilds its labels from that view. Boxes, tiles
 * and rules are painted by the parent widgets, which find some children by object name, so those
 * names are part of the drawing.
 */
#include "features/documents/application/void_parts.h"

#include "core/providers/provider_container.h"
#include "data/purchasing/purchase_edit_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/sale/batch_number.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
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

#include <algorithm>

namespace velora {

namespace {

// Left-to-right isolate and its closing mark. They go in pairs around a run, so its digits and
// signs keep their order within a right-to-left paragraph without disturbing the text beside it.
constexpr QChar kVoidLri(0x2066);
constexpr QChar kVoidPdi(0x2069);

// The block is returned without a parent; the layout it is added to has to take it over.
TextBlock* voidPartsText(const QString& text, qreal size, const QColor& colour, int weight = 600) {
    auto* block = new TextBlock(
        text, AppText::sans(size).withColor(colour).withWeight(weight).withLineHeight(1.5));
    return block;
}

// Opens its own painter on the widget and ends it on return, so it must be called from a paint
// event, and before the caller opens a painter of its own on the same widget.
void voidPartsRoundedBox(QWidget* widget, const QColor& fill, const QColor& border, qreal radius) {
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the outline inside the widget: at a width of 100 the path runs
    // from 0.5 to 99.5, so a stroke one pixel wide covers 0 to 100 and isn't clipped at the edges.
    QPainterPath box;
    box.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(radius),
                       dp(radius));
    p.fillPath(box, fill);
    p.setPen(QPen(border, dp(1)));
    p.drawPath(box);
}

// The start of a void: the danger label on white in a light danger outline;
// under the pointer the tint fills it and the outline takes the full colour.
// Inert, it keeps its rest look.
const ButtonStyle& voidButtonStyle() {
    // Built on the first call and shared from then on, so the mixed outline colour is worked out
    // once, and not during static initialisation.
    static const ButtonStyle style{
        .height = 42,
        .padding = 16,
        .tone = Roles::danger,
        .outlined = true,
        .inset = 0.5,
        .dims = false,
        .restFill = Roles::surface.base,
        .hoverFill = Roles::danger.soft,
        .restInk = Roles::danger.base,
        .hoverInk = Roles::danger.base,
        .restBorder = T::mix(Roles::danger.soft, Roles::danger.base, 0.3),
        .hoverBorder = Roles::danger.base};
    return style;
}

// The history's "عرض الكل" / "أقل": a brand text link without a fill.
const ButtonStyle& editLogLinkStyle() {
    static const ButtonStyle style{.height = 26,
                                   .padding = 4,
                                   .textSize = 12,
                                   .tone = Roles::accent,
                                   .dims = false,
                                   .restFill = Roles::none(),
                                   .restInk = Roles::accent.base,
                                   .hoverInk = Roles::accent.strong};
    return style;
}

}  // namespace

// For plain text that will be joined into rich text, such as a name inside an effect's line;
// without it a "<" or "&" would be read as markup.
QString voidEscaped(const QString& plain) {
    return plain.toHtmlEscaped();
}

QString voidFigure(const QString& formatted) {
    // The argument is plain text and is escaped here, so passing it through voidEscaped first
    // would show the entities themselves. The result is markup and belongs in a rich-text label
    // only.
    return QStringLiteral("<b style=\"font-family:'JetBrains Mono'\">") + kVoidLri +
           formatted.toHtmlEscaped() + kVoidPdi + QStringLiteral("</b>");
}

// Day and month are written without padding while the time keeps two digits: 5 March 2026 at seven
// past nine gives "5/3/2026 · 09:07", in the local time zone. The result holds no direction marks,
// so callers isolate it.
QString voidMoment(const QDateTime& at) {
    const QDateTime local = at.toLocalTime();
    const QDate d = local.date();
    return QString::number(d.day()) + QLatin1Char('/') + QString::number(d.month()) +
           QLatin1Char('/') + QString::number(d.year()) + QStringLiteral(" · ") +
           local.toString(QStringLiteral("HH:mm"));
}

// Goes the other way from voidEscaped and voidFigure: tags are dropped and entities decoded, so
// "<b>A</b> &amp; B" becomes "A & B".
QString voidPlainText(const QString& rich) {
    return QTextDocumentFragment::fromHtml(rich).toPlainText();
}

// ---- VoidEffects ----------------------------------------------------------

VoidEffects::VoidEffects(QList<VoidEffect> effects, QWidget* parent)
    : QWidget(parent), m_effects(std::move(effects)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(dpi(14), dpi(12), dpi(14), dpi(12));
    column->setSpacing(dpi(8));
    int index = 0;
    for (const VoidEffect& e : m_effects) {
        auto* row = new QHBoxLayout;
        row->setSpacing(dpi(10));
        // Tile and label are made without a parent; they become children of this widget when the
        // row joins the column layout. paintEvent relies on that, both to find the tiles and to
        // read their geometry in its own coordinates.
        auto* tile = new QWidget;
        tile->setObjectName(QStringLiteral("voidEffectTile"));
        tile->setFixedSize(dpi(26), dpi(26));
        // The tile paints nothing itself, so the white square drawn by the parent shows behind the
        // icon.
        tile->setAutoFillBackground(false);
        auto* tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(new Ic(e.icon, 14, Roles::danger.base), 0, Qt::AlignCenter);
        row->addWidget(tile, 0, Qt::AlignTop);
        auto* text = new QLabel;
        text->setObjectName(QStringLiteral("voidEffect%1").arg(index++));
        // The effect's text is always read as markup, so whoever fills it must escape the plain
        // pieces, with voidEscaped or voidFigure.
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
    // The tinted box comes first, since the tiles lie on top of it. Its painter has ended by the
    // time the one below opens; two painters may not be active on one widget.
    voidPartsRoundedBox(this, T::dangerSoft, T::line, 12);
    // The icon tiles: white rounded squares on the tint.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Roles::surface.base);
    // The name must match the one set in the constructor, otherwise the icons would stand on the
    // bare tint.
    for (const QWidget* tile : findChildren<QWidget*>(QStringLiteral("voidEffectTile"))) {
        p.drawRoundedRect(QRectF(tile->geometry()), dp(7), dp(7));
    }
}

// ---- VoidTag --------------------------------------------------------------

VoidTag::VoidTag(QWidget* parent) : QWidget(parent) {
    // With both directions fixed, a layout gives the tag exactly its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The words are painted and not held in a label, so a screen reader gets them from here.
    setAccessibleName(text());
}

QSize VoidTag::sizeHint() const {
    // Must be the same font as in paintEvent, or the measured width no longer fits the drawn
    // words. The added 14 leaves about 7 on either side.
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
    // Attaching the column is what gives the three text blocks their parent, as it had no widget
    // of its own until now.
    row->addLayout(column, 1);
}

QString VoidBanner::byLine(const DocumentVoid& info) {
    // The moment is isolated left to right because its slashes and dot are neutral characters,
    // which the Arabic around them could otherwise reorder.
    return QStringLiteral("ألغاه ") + info.voidedBy + QStringLiteral(" · ") +
           isolate(voidMoment(info.voidedAt), {.leftToRight = true});
}

QString VoidBanner::reasonLine(const DocumentVoid& info) {
    return QStringLiteral("السبب: ") + info.reason;
}

void VoidBanner::paintEvent(QPaintEvent*) {
    // Fill and outline share one colour, so the banner shows no visible border, unlike the effects
    // box.
    voidPartsRoundedBox(this, T::dangerSoft, T::dangerSoft, 12);
}

// ---- VoidButton -----------------------------------------------------------

VoidButton::VoidButton(const QString& label, std::function<void()> action, bool fullWidth,
                       QWidget* parent)
    : Button(voidButtonStyle(),
             ButtonOptions{.label = label,
                           .icon = PosIcon::close,
                           .onTap = std::move(action),
                           .expand = fullWidth,
                           .name = QStringLiteral("voidButton")},
             parent) {
    // Expanding lets the button take the whole row; Maximum stops it growing past its size hint,
    // so it stays as wide as its label needs.
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// ---- DocumentEditLog ------------------------------------------------------

namespace document_edit_log {

namespace {
constexpr int kFewRows = 3;
}  // namespace

// Maps a stored field key to its Arabic label. The keys must match those in the edit records
// exactly, as the comparison is case-sensitive.
QString fieldLabel(const QString& field) {
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("supplier_doc_no"), QStringLiteral("رقم القائمة")},
        {QStringLiteral("supplier"), QStringLiteral("المذخر")},
        {QStringLiteral("batch_number"), QStringLiteral("رقم الوجبة")},
        {QStringLiteral("expiry_date"), QStringLiteral("تاريخ الصلاحية")},
        {QStringLiteral("reason"), QStringLiteral("السبب")},
        {QStringLiteral("note"), QStringLiteral("الملاحظة")},
        {QStringLiteral("void"), QStringLiteral("الحالة")},
        {QStringLiteral("ext_no"), QStringLiteral("رقم وصل المذخر")},
    };
    for (const auto& [key, label] : labels) {
        if (key == field)
            return label;
    }
    // An unknown key is shown as it is, so an edit to a field without a label still appears in the
    // log.
    return field;
}

QString value(const QString& field, const std::optional<QString>& stored) {
    // Missing and empty values look the same, so setting a field for the first time reads as a
    // dash followed by the new value.
    if (!stored || stored->isEmpty())
        return QStringLiteral("—");
    // Turns a year-first date into month and year: "2027-03-01" gives "03" from position 5 and
    // "2027" from the start, so "03/2027". Anything shorter than seven characters has no full
    // month to cut out and falls through to be shown as stored.
    if (field == QStringLiteral("expiry_date") && stored->size() > 6)
        return stored->mid(5, 2) + QLatin1Char('/') + stored->left(4);
    if (field == QStringLiteral("batch_number"))
        return displayBatchNumber(*stored);
    return *stored;
}

// The initialisers are positional and mostly strings, so swapping two would still compile; keep
// them in the order of the struct's members. Both values go through the same field rule, so before
// and after are formatted alike.
DocumentHistoryRow rowOf(const DocumentEdit& e) {
    return DocumentHistoryRow{e.editorName,
                              fieldLabel(e.field),
                              e.lineName,
                              value(e.field, e.oldValue),
                              value(e.field, e.newValue),
                              voidMoment(e.occurredAt)};
}

// Builds the view without touching widgets. No edits gives nullopt, which hides the log; otherwise
// rows keep the order of the list, so the collapsed log shows its first three entries.
std::optional<DocumentEditLogView> of(const QList<DocumentEdit>& edits, bool showAll) {
    if (edits.isEmpty())
        return std::nullopt;
    DocumentEditLogView v;
    v.header = QStringLiteral("سجل التعديلات · ");
    const qsizetype shown = showAll ? edits.size() : std::min<qsizetype>(edits.size(), kFewRows);
    for (qsizetype i = 0; i < shown; ++i)
        v.rows.append(rowOf(edits[i]));
    // Judged by the full count and not by the rows shown, so an expanded log can still be
    // collapsed. Three edits give no toggle; four give three rows and a toggle.
    if (edits.size() > kFewRows)
        v.toggle = showAll ? QStringLiteral("أقل") : QStringLiteral("عرض الكل");
    return v;
}

}  // namespace document_edit_log

namespace {

// One history row as a paragraph of two lines.
QString documentHistoryRowText(const DocumentHistoryRow& row) {
    // Editor, label, item name and values are escaped because they join markup. The moment goes in
    // unescaped, as voidMoment yields only digits and separators.
    QString first = QStringLiteral("<b>") + row.editor.toHtmlEscaped() + QStringLiteral("</b>") +
                    QStringLiteral(" غيّر ") + row.label.toHtmlEscaped();
    // The item name is added only when the edit carries one; an edit to the document itself ends
    // after the label.
    if (row.lineName && !row.lineName->isEmpty())
        first += QStringLiteral(" لـ <b>") + row.lineName->toHtmlEscaped() + QStringLiteral("</b>");
    const QString muted = T::muted.name();
    // The chevron stands in a left-to-right isolate, where it points left.
    const QString second =
        QStringLiteral("<s style=\"color:") + muted + QStringLiteral("\">") +
        isolate(row.before).toHtmlEscaped() + QStringLiteral("</s> <span style=\"color:") + muted +
        QStringLiteral("\">") + kVoidLri + QChar(0x2039) + kVoidPdi + QStringLiteral("</span> ") +
        isolate(row.after).toHtmlEscaped() + QStringLiteral(" <span style=\"color:") + muted +
        QStringLiteral("\">· ") + isolate(row.moment, {.leftToRight = true}) +
        QStringLiteral("</span>");
    return first + QStringLiteral("<br>") + second;
}

}  // namespace

DocumentEditLog::DocumentEditLog(ProviderContainer& container, const QString& docId,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("documentEditLog"));
    // Kept as a member because redraw empties and refills this layout for every new view. It has
    // to exist before listen is called, since the first callback is asked for at once.
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, dpi(12), 0, 0);
    m_rows->setSpacing(dpi(8));
    // Hidden until there are edits, so an empty log takes no room in the parent's layout.
    setVisible(false);
    container.listen(purchaseEditsProvider(docId), this,
                     [this](const AsyncValue<QList<DocumentEdit>>& edits) {
                         // A state without a value counts as no edits, and so does an error that
                         // still carries an older value; either way the log hides instead of
                         // showing stale rows.
                         const auto* held = edits.valueOrNull();
                         m_edits = held && !edits.hasError() ? *held : QList<DocumentEdit>{};
                         redraw();
                     },
                     {.fireImmediately = true});
}

void DocumentEditLog::toggleShowAll() {
    // The choice lives in the widget and not in the view, so an expanded log stays expanded when
    // new edits arrive.
    m_showAll = !m_showAll;
    redraw();
}

void DocumentEditLog::redraw() {
    const std::optional<DocumentEditLogView> view = document_edit_log::of(m_edits, m_showAll);
    // m_drawn lets the first pass through even if its view equals the initial m_view.
    if (m_drawn && view == m_view)
        return;
    m_drawn = true;
    m_view = view;
    clearLayout(m_rows);
    // Hiding the whole widget also removes its top margin and the line painted along its upper
    // edge.
    setVisible(view.has_value());
    if (!view)
        return;
    auto* head = new QHBoxLayout;
    head->setSpacing(dpi(8));
    auto* title = new QLabel;
    title->setObjectName(QStringLiteral("documentEditHeader"));
    title->setTextFormat(Qt::RichText);
    title->setFont(AppText::sans(12.5).withWeight(700).font());
    title->setText(view->header.toHtmlEscaped() +
                   QStringLiteral("<span style=\"font-family:'JetBrains Mono'\">") +
                   QString::number(m_edits.size()) + QStringLiteral("</span>"));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, T::muted);
    title->setPalette(titlePalette);
    head->addWidget(title, 1);
    if (view->toggle) {
        auto* link = new Button(editLogLinkStyle(),
                                ButtonOptions{.label = *view->toggle,
                                              .onTap = [this] { toggleShowAll(); },
                                              .name = QStringLiteral("documentEditToggle")});
        link->setObjectName(QStringLiteral("documentEditToggle"));
        head->addWidget(link, 0);
    }
    m_rows->addLayout(head);
    int index = 0;
    for (const DocumentHistoryRow& row : view->rows) {
        auto* text = new QLabel;
        text->setObjectName(QStringLiteral("documentEditRow%1").arg(index));
        text->setTextFormat(Qt::RichText);
        text->setWordWrap(true);
        text->setFont(AppText::sans(12.5).withWeight(500).font());
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, T::ink2);
        text->setPalette(palette);
        text->setText(documentHistoryRowText(row));
        m_rows->addWidget(text);
        // The index is raised before the test, so a rule follows each row but the last: with three
        // rows it becomes 1 and 2, which add a rule, then 3, which doesn't.
        if (++index < view->rows.size()) {
            auto* rule = new QWidget;
            // An empty one-pixel widget that only holds the place of a line; paintEvent finds it
            // by this name and draws there, so the two names must change together.
            rule->setObjectName(QStringLiteral("documentEditRule"));
            rule->setFixedHeight(1);
            m_rows->addWidget(rule);
        }
    }
}

void DocumentEditLog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(T::line, 1));
    // The line along the top edge parts the log from what stands above it; the layout's top margin
    // of 12 keeps the header clear of it.
    p.drawLine(0, 0, width(), 0);
    for (const QWidget* rule : findChildren<QWidget*>(QStringLiteral("documentEditRule")))
        p.drawLine(rule->geometry().left(), rule->geometry().top(), rule->geometry().right(),
                   rule->geometry().top());
}

}  // namespace velora
