/*
 * Shows an approval as one column: the ask panel, the list of people who may approve, and a code
 * field while somebody is picked. A tap on a tile changes nothing here by itself: it goes out
 * through m_onPick, and the picture changes when setChosen is called with the result. setChosen
 * builds the tiles and the code step anew on each call, so pointers taken earlier from tiles() or
 * codeEdit() must not be kept across it. The tiles draw themselves with a painter, and
 * ApproverGrid places them by hand for the width it gets.
 */
#include "kit/approval/second_person.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "kit/icon/ic.h"
#include "kit/layout/paint_direction.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_field.h"
#include "kit/page/framed_box.h"
#include "kit/page/page_paint_p.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"

namespace velora {

namespace {

// Both sizes are unscaled and go through dpi() where they are used. At a scale of 1, a grid 340
// wide takes two tiles per line and one of 339 takes a single tile.
constexpr qreal kTileGap = 8;
constexpr qreal kTwoPerLine = 340;
const QColor& kWarnInk = T::noteWarnInk;
const QColor& kPanelFill = Roles::warn.soft;
const QColor& kPanelBorder = Roles::warnEdge;
const QColor& kSelectedFill = Roles::info.soft;

// The block of rows under the panel's text, with a faint line along its top.
class RowsBlock : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        // The line is 1 high without dp(), so it stays thin at any display scale; the block's top
        // margin keeps the rows off it.
        QPainter p(this);
        p.fillRect(QRectF(0, 0, width(), 1), Roles::rowsRule());
    }
};

// Builds the numbered caption above a step. The row has no parent yet: the layout it is added to
// takes it over. The number comes as text, so the caller chooses the digits' script.
QWidget* stepRow(const QString& number, const QString& caption) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("secondPersonStep"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(dpi(8));
    auto* badge = new FramedBox(T::brandSoft, Roles::none(), 6);
    badge->setFixedSize(dpSize(18, 18));
    auto* bl = new QVBoxLayout(badge);
    bl->setContentsMargins(0, 0, 0, 0);
    auto* n = new TextBlock(number, AppText::sans(10.5).withWeight(800).withColor(T::brandDeep));
    n->setAlign(TextBlock::Align::center);
    bl->addWidget(n, 0, Qt::AlignCenter);
    h->addWidget(badge);
    auto* c = new TextBlock(caption, AppText::sans(11).withWeight(800).withColor(T::muted));
    c->setObjectName(QStringLiteral("secondPersonStepCaption"));
    h->addWidget(c, 1);
    return row;
}

// Builds the panel from top to bottom. It takes over the widgets in ask.rows, so one
// SecondPersonAsk can fill only one panel.
QWidget* askPanel(const SecondPersonAsk& ask, const QString& requesterName) {
    auto* panel = new FramedBox(kPanelFill, kPanelBorder, 13);
    panel->setObjectName(QStringLiteral("secondPersonAsk"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(dpMargins(14, 12, 14, 12));
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(dpi(8));
    auto* icon = new Ic(PosIcon::alert, 17, kWarnInk);
    icon->setContentsMargins(0, dpi(1), 0, 0);
    // Aligned to the top, the icon stays beside the first line when a long title wraps.
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* title = new TextBlock(
        ask.title, AppText::sans(14).withWeight(800).withColor(kWarnInk).withLineHeight(1.4));
    title->setObjectName(QStringLiteral("secondPersonAskTitle"));
    top->addWidget(title, 1);
    column->addLayout(top);
    column->addSpacing(dpi(6));
    auto* body =
        new TextBlock(ask.body, AppText::sans(12.5).withColor(T::ink2).withLineHeight(1.6));
    column->addWidget(body);
    // With neither rows nor a requester's name the whole block is left out, and with it the faint
    // line under the body.
    if (!ask.rows.isEmpty() || !requesterName.isEmpty()) {
        column->addSpacing(dpi(9));
        auto* block = new RowsBlock;
        block->setObjectName(QStringLiteral("secondPersonRequester"));
        auto* rows = new QVBoxLayout(block);
        rows->setContentsMargins(0, dpi(4), 0, 0);
        rows->setSpacing(0);
        for (QWidget* r : ask.rows) {
            rows->addWidget(r);
        }
        ModalKeyValueOptions o;
        o.mono = true;
        rows->addWidget(new ModalKeyValue(QStringLiteral("طلبها"), requesterName, o));
        column->addWidget(block);
    }
    return panel;
}

// One approver: avatar, name, role or the no-code warning, and a check when
// chosen. Faded and inert without a code on this device.
HoverButton* approverTile(const Approver& a, const QColor& avatar, bool selected,
                          std::function<void()> onTap) {
    auto* tile = new HoverButton;
    tile->setObjectName(QStringLiteral("secondPersonTile"));
    tile->setAccessibleName(a.name);
    tile->setFocusRadius(12);
    tile->setProperty("approverId", a.id);
    tile->setProperty("selected", selected);
    const bool tappable = a.hasCode;
    // SecondPersonHost::pick also turns down an approver without a code, so the host does not
    // depend on the tile being inert.
    if (tappable) {
        tile->setOnTap(std::move(onTap));
    }
    const TextStyle nameStyle = AppText::sans(13).withWeight(800);
    const TextStyle subStyle = a.hasCode ? AppText::sans(11).withColor(T::muted)
                                         : AppText::sans(11).withWeight(700).withColor(kWarnInk);
    const QString sub = a.hasCode ? a.roleLabel : QStringLiteral("لا يملك رمزاً على هذا الجهاز");
    // The tile has no layout to measure its text, so its height is worked out here: the taller of
    // the avatar and the two text lines, plus 10 above and below. With a scale of 1 and line
    // heights of 20 and 17, the text needs 38, more than the avatar's 30, and the tile is 58 high.
    // Rounding up keeps a fraction from cutting the text.
    const qreal textH =
        ShapedText::lineHeight(nameStyle) + dp(1) + ShapedText::lineHeight(subStyle);
    tile->setFixedHeight(static_cast<int>(std::ceil(std::max(dp(30), textH) + 2 * dp(10))));
    // The painter runs long after this function has returned, so it holds copies of everything it
    // draws. The tile pointer needs no guard, because the painter belongs to that tile.
    tile->setPainter([tile, a, avatar, selected, tappable, nameStyle, subStyle, sub](
                         QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        // A missing code comes before selection: such a tile keeps the page colour and gets no
        // ring, even under the mouse.
        const QColor fill = !tappable ? T::page : selected ? kSelectedFill : T::white;
        const bool ring = tappable && (selected || look.hovered);
        paintRoundedBox(p, r, dp(12), fill, ring ? T::brand : T::line, ring ? 1.5 : 1);
        p.save();
        // Set after the box is painted, so only the avatar and the texts fade while the fill and
        // the border keep their full strength.
        p.setOpacity(tappable ? 1.0 : 0.55);
        const PaintDirection dir(tile);
        const QRectF inner = r.adjusted(dp(12), dp(10), -dp(12), -dp(10));
        const qreal side = dp(30);
        // Avatar and text are taken in turn from the leading side, which lets the tile mirror
        // itself in a right-to-left layout.
        auto run = dir.from(inner);
        const QRectF av = run.take(side, side, dp(10));
        paintRoundedBox(p, av, dp(10), avatar);
        // The empty name has to be tested first, since at(0) needs at least one character.
        const QString initial = a.name.isEmpty() ? QStringLiteral("؟") : QString(a.name.at(0));
        fitLine(p, initial, AppText::sans(12.5).withWeight(800).withColor(T::white), av,
                Qt::AlignHCenter);
        // A selected tile gives up room at its far end for the check, 16 plus a gap of 10. With an
        // inner width of 200 at a scale of 1, the text gets 160, or 134 when selected. The width
        // is held at zero or more for very narrow tiles.
        qreal end = selected ? dp(16) + dp(10) : 0;
        const qreal textW = std::max<qreal>(0, inner.width() - side - dp(10) - end);
        const qreal tx = run.take(textW, 0).left();
        const qreal nh = ShapedText::lineHeight(nameStyle);
        const qreal sh = ShapedText::lineHeight(subStyle);
        // The two lines and the 1 between them are centred as one block, beside the avatar.
        const qreal ty = inner.center().y() - (nh + dp(1) + sh) / 2;
        elidedLine(p, a.name, nameStyle, QRectF(tx, ty, textW, nh), Qt::AlignLeading);
        elidedLine(p, sub, subStyle, QRectF(tx, ty + nh + dp(1), textW, sh), Qt::AlignLeading);
        if (selected) {
            const qreal c = dp(16);
            Ic::paint(p, dir.from(dir.atEnd(inner, c)).take(c, c), PosIcon::check, T::brand);
        }
        p.restore();
    });
    return tile;
}

// The tiles two per line from 340 wide, one per line below, 8 apart.
class ApproverGrid : public QWidget {
public:
    explicit ApproverGrid(QList<HoverButton*> tiles) : m_tiles(std::move(tiles)) {
        setObjectName(QStringLiteral("secondPersonGrid"));
        // As children the tiles are deleted with the grid. They are in no layout; resizeEvent sets
        // their geometry.
        for (HoverButton* t : m_tiles) {
            t->setParent(this);
        }
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }
    // heightForWidth, resizeEvent and tilesPerLine all ask here, so the height the grid requests
    // fits the lines it then lays out.
    int perLine(int width) const { return width >= dpi(kTwoPerLine) ? 2 : 1; }
    bool hasHeightForWidth() const override { return true; }
    // Adds up one tile per line, the first, and so relies on the tiles of a line being equally
    // tall. Five tiles of 58 with a gap of 8 need 3 * 58 + 2 * 8 = 190 at two per line and 5 * 58
    // + 4 * 8 = 322 at one.
    int heightForWidth(int width) const override {
        const int n = perLine(width);
        int h = 0;
        for (int i = 0; i < m_tiles.size(); i += n) {
            h += m_tiles[i]->height() + (i > 0 ? dpi(kTileGap) : 0);
        }
        return h;
    }
    QSize sizeHint() const override { return {dpi(480), heightForWidth(dpi(480))}; }
    const QList<HoverButton*>& tiles() const { return m_tiles; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int n = perLine(width());
        const int gap = dpi(kTileGap);
        // At a width of 400 and a gap of 8 each of two tiles is 196 wide. The columns start at x 0
        // and 204, or at 204 and 0 when the layout runs right to left.
        const int w = n == 2 ? (width() - gap) / 2 : width();
        int y = 0;
        const PaintDirection dir(this);
        const QRectF row(0, 0, width(), height());
        for (int i = 0; i < m_tiles.size(); ++i) {
            const int col = i % n;
            const int x = int(dir.atStart(dir.afterStart(row, col * (w + gap)), w).left());
            m_tiles[i]->setGeometry(x, y, w, m_tiles[i]->height());
            // y moves on only when a line is complete, or after the last tile if that line is half
            // full.
            if (col == n - 1 || i == m_tiles.size() - 1) {
                y += m_tiles[i]->height() + gap;
            }
        }
    }

private:
    QList<HoverButton*> m_tiles;
};

}  // namespace

// People without a code on this device pass this filter too; approverTile shows them, but they
// cannot be tapped.
QList<Approver> SecondPerson::eligible(const QList<Approver>& approvers,
                                       const QString& requesterId) {
    QList<Approver> out;
    for (const Approver& a : approvers) {
        if (a.id != requesterId) {
            out.append(a);
        }
    }
    return out;
}

// The colours repeat when the list is used up: with six of them, index 6 gets the first again. The
// index must not be negative. It is the place in the eligible list, so a person's colour can
// change when that list does.
QColor SecondPerson::avatarColor(int index) {
    const QList<QColor>& colors = Roles::personChoices;
    return colors[index % colors.size()];
}

SecondPerson::SecondPerson(SecondPersonOptions options,
                           std::function<void(std::optional<Approver>)> onPick, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_onPick(std::move(onPick)) {
    setObjectName(QStringLiteral("secondPerson"));
    // Read from m_options, because the `options` parameter has already been moved from.
    m_eligible = eligible(m_options.approvers, m_options.requesterId);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(askPanel(m_options.ask, m_options.requesterName));
    m_column->addSpacing(dpi(14));
    m_column->addWidget(stepRow(QStringLiteral("١"), m_options.pickCaption));
    m_column->addSpacing(dpi(8));
    // In this branch m_grid stays null, which setChosen, tiles() and tilesPerLine() each test for.
    if (m_eligible.isEmpty()) {
        auto* nobody = new FramedBox(Roles::none(), T::line, 12);
        nobody->setObjectName(QStringLiteral("secondPersonNobody"));
        auto* l = new QVBoxLayout(nobody);
        l->setContentsMargins(dpMargins(14, 12, 14, 12));
        l->addWidget(new TextBlock(
            QStringLiteral(
                "لا يوجد شخص آخر مخوّل حاضر الآن. لا يمكن إتمام هذا الإجراء حتى يسجّل مخوّل آخر "
                "دخوله على الجهاز."),
            AppText::sans(12.5).withColor(T::muted).withLineHeight(1.6)));
        m_column->addWidget(nobody);
    } else {
        m_grid = new QWidget;  // replaced by setChosen
        m_column->addWidget(m_grid);
    }
    // The place right after the list, before the spacing and the footnote. Five items stand above
    // it (panel, gap, caption, gap, list), so step 2 goes in at index 5. Adding an item above this
    // line moves the index along with it.
    m_step2At = m_column->count();
    m_column->addSpacing(dpi(14));
    m_column->addWidget(new ModalNote(m_options.footnote, Tone::accent, PosIcon::alert));
    // Must run before anyone calls tiles() or tilesPerLine(): it swaps the placeholder for a real
    // ApproverGrid, the type both of them cast to.
    setChosen(std::nullopt);
}

// Each call makes a new, empty code field, even for the approver already chosen, so calling it
// again loses what was typed.
void SecondPerson::setChosen(const std::optional<Approver>& chosen) {
    m_chosen = chosen;
    if (m_grid) {
        QList<HoverButton*> tiles;
        for (int i = 0; i < m_eligible.size(); ++i) {
            const Approver a = m_eligible[i];
            const bool selected = chosen && chosen->id == a.id;
            tiles.append(approverTile(a, avatarColor(i), selected, [this, a, selected] {
                // The callback may lead straight back into setChosen, or to the end of this
                // widget, so a copy is run and not the member.
                auto onPick = m_onPick;
                if (onPick) {
                    // Tapping the chosen tile again reports no approver, which takes the choice
                    // back.
                    onPick(selected ? std::nullopt : std::optional<Approver>(a));
                }
            }));
        }
        // The new grid takes the old one's index in the column, so m_step2At still holds.
        auto* grid = new ApproverGrid(tiles);
        // The layout hands back the old item, which is ours to delete.
        delete m_column->replaceWidget(m_grid, grid);
        // The call may come from a tap on one of the old grid's tiles. Deleting the grid at once
        // would destroy that tile while its handler is still running, so it is hidden now and
        // deleted from the event loop.
        m_grid->hide();
        m_grid->deleteLater();
        m_grid = grid;
    }
    if (m_step2) {
        m_step2->hide();
        m_step2->deleteLater();
        m_step2 = nullptr;
        // The field is a child of m_step2 and goes with it; null makes codeEdit() say that there
        // is none.
        m_code = nullptr;
    }
    if (!chosen) {
        return;
    }
    m_step2 = new QWidget;
    m_step2->setObjectName(QStringLiteral("secondPersonCode"));
    auto* l = new QVBoxLayout(m_step2);
    // The gap above step 2 is its own margin and not a spacing in the column, so it disappears
    // together with the step.
    l->setContentsMargins(0, dpi(14), 0, 0);
    l->setSpacing(dpi(8));
    l->addWidget(stepRow(QStringLiteral("٢"), QStringLiteral("رمز ") + chosen->name));
    ModalTextFieldOptions o;
    o.hint = QStringLiteral("••••");
    o.icon = PosIcon::lock;
    o.mono = true;
    // Only a hint to on-screen keyboards; it does not keep other characters out of the field.
    o.keyboardType = Qt::ImhDigitsOnly;
    o.obscure = true;
    o.autofocus = true;
    m_code = new ModalTextField(o);
    l->addWidget(new ModalField(
        m_code,
        ModalFieldOptions{.help = QStringLiteral("يدخله بنفسه على هذا الجهاز — لا يُقال لأحد")}));
    m_column->insertWidget(m_step2At, m_step2);
    // When the widget is already on screen, the new field is focused here, so the approver can
    // type right after the tap.
    if (isVisible()) {
        m_code->edit()->setFocus(Qt::OtherFocusReason);
    }
}

// The line edit is a different one after each setChosen with an approver, so connections to it
// have to be made again.
QLineEdit* SecondPerson::codeEdit() const {
    return m_code ? m_code->edit() : nullptr;
}

// The cast holds because the constructor ends with setChosen. The header keeps a plain QWidget,
// since ApproverGrid is known only in this file.
QList<HoverButton*> SecondPerson::tiles() const {
    return m_grid ? static_cast<ApproverGrid*>(m_grid)->tiles() : QList<HoverButton*>{};
}

int SecondPerson::tilesPerLine() const {
    return m_grid ? static_cast<ApproverGrid*>(m_grid)->perLine(m_grid->width()) : 0;
}

}  // namespace velora
