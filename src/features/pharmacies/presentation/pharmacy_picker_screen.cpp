/*
 * Builds two right-to-left pages around the same centred card: a list of pharmacies to choose
 * from, and a spinner shown while one is being opened. chrome() sets up the page and returns the
 * card's column; the column's parentWidget() is the card, which the constructors use as parent for
 * what they add. The picker stacks a heading, an optional error banner and one tile for each entry
 * that tilesOf returns. A pressed tile only passes its pharmacy id to the `choose` callback, so
 * opening the database and replacing the screen are left to the caller.
 */
#include "features/pharmacies/presentation/pharmacy_picker_screen.h"

#include "features/pharmacies/application/sync_age.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/layout/clear_scroll_area.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velora {

namespace {

constexpr qreal kCardWidth = 460;
// Space around the visible card for its shadow. The widget is larger than the card by this room,
// so painting, margins and maximum width all have to count it.
constexpr qreal kShadowRoom = 20;

// Gives the colour of a tile's sync age. Only warn and danger stand out; plain, accent and ok fall
// through to the muted colour. There is no default label, so a compiler that checks switches can
// point out a newly added tone.
QColor toneColour(Tone tone) {
    switch (tone) {
        case Tone::muted:
            return T::muted;
        case Tone::warn:
            return T::noteWarnInk;
        case Tone::danger:
            return T::danger;
        case Tone::plain:
        case Tone::accent:
        case Tone::ok:
            break;
    }
    return T::muted;
}

// The white card of both screens.
class Card : public QWidget {
public:
    explicit Card(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pharmacyChromeCard"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal room = dp(kShadowRoom);
        // The shadow needs more space below than above. With a room of 20 the box is inset 20 at
        // the sides, 10 at the top and 30 at the bottom. The column margins set in chrome() use
        // the same split, so a change here must be made there too.
        const QRectF box = QRectF(rect()).adjusted(room, room / 2, -room, -room * 1.5);
        paintShadows(painter, box, dp(18), T::lift(T::shadowBase, 24, 0x12, 8));
        QPainterPath path;
        // The outline is one unit wide and centred on its path, so the half-unit inset keeps it
        // inside the box and sharp on its straight edges.
        path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), dp(18), dp(18));
        painter.fillPath(path, T::white);
        painter.setPen(QPen(T::line, 1));
        painter.drawPath(path);
    }
};

// The frame of both screens: the plain page, a centred card at most 460 wide
// inside a scrollable area, right to left. Returns the card's column.
QVBoxLayout* chrome(QWidget* screen) {
    screen->setLayoutDirection(Qt::RightToLeft);
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, T::page);
    screen->setPalette(palette);
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = clearScrollArea(screen, QStringLiteral("pharmacyPickerScroll"));
    outer->addWidget(scroll);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* card = new Card(content);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The large stretch gives the card nearly all the width on a narrow window. Once it reaches
    // its maximum width, the two side stretches share the rest equally and keep it centred.
    row->addWidget(card, 1000);
    row->addStretch(1);
    page->addLayout(row);
    page->addStretch(1);
    scroll->setWidget(content);
    // setWidget turns the content's filling on; the screen shows through.
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(0);
    // The column is installed before this hook because the callback reaches it through
    // card->layout(). At scale 1 the maximum width is 460 + 2 * 20 = 500, and the margins are 42
    // left and right, 34 above and 52 below: the shadow room plus the card's own padding.
    onDisplayScale(card, [card] {
        const int room = dpi(kShadowRoom);
        card->setMaximumWidth(dpi(kCardWidth) + 2 * room);
        card->layout()->setContentsMargins(room + dpi(22), room / 2 + dpi(24), room + dpi(22),
                                           room * 3 / 2 + dpi(22));
    });
    return column;
}

TextBlock* pickerScreenCentred(const QString& text, const TextStyle& style, QWidget* parent) {
    auto* block = new TextBlock(text, style, parent);
    block->setAlign(TextBlock::Align::center);
    return block;
}

// The error banner: alert icon, red.
QWidget* banner(const QString& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("pharmacyPickerError"));
    // A plain QWidget child does not paint its palette's window colour unless filling is turned
    // on.
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, T::noteDangerFill);
    box->setPalette(palette);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
    row->setSpacing(dpi(8));
    // Aligned to the top so that the icon stays beside the first line when the message wraps.
    row->addWidget(new Ic(PosIcon::alert, 18, T::noteDangerInk, box), 0, Qt::AlignTop);
    auto* words = new TextBlock(
        text, AppText::sans(12.5).withColor(T::noteDangerInk).withLineHeight(1.6), box);
    words->setObjectName(QStringLiteral("pharmacyPickerErrorText"));
    row->addWidget(words, 1);
    return box;
}

// One pressable row: icon, name above sync age, and a mark at the end when this pharmacy is the
// open one. The labels are child widgets, while paintButton draws only the background and border
// behind them.
class PickerScreenTile : public HoverButton {
public:
    PickerScreenTile(const pharmacies::PharmacyTile& entry, std::function<void()> onTap,
                     QWidget* parent)
        : HoverButton(std::move(onTap), parent), m_open(entry.open) {
        const bool open = entry.open;
        setObjectName(PharmacyPickerScreen::tileName(entry.pharmacyId));
        setProperty("open", open);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(dpi(14), dpi(12), dpi(14), dpi(12));
        row->setSpacing(dpi(12));
        auto* icon = new Ic(PosIcon::building, 22, open ? T::brand : T::muted, this);
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(dpi(2));
        auto* name =
            new TextBlock(entry.name, AppText::sans(14).withWeight(800).withColor(T::ink), this);
        name->setObjectName(QStringLiteral("pharmacyTileName"));
        name->setSingleLine(true);
        texts->addWidget(name);
        const pharmacies::SyncAge& age = entry.age;
        auto* ageText = new TextBlock(
            age.text, AppText::sans(11.5).withWeight(600).withColor(toneColour(age.tone)), this);
        ageText->setObjectName(QStringLiteral("pharmacyTileAge"));
        ageText->setProperty("tone", static_cast<int>(age.tone));
        texts->addWidget(ageText);
        row->addLayout(texts, 1);
        if (open) {
            auto* mark =
                new TextBlock(QStringLiteral("مفتوحة الآن"),
                              AppText::sans(11.5).withWeight(700).withColor(T::brandDeep), this);
            mark->setObjectName(QStringLiteral("pharmacyTileOpen"));
            row->addWidget(mark, 0, Qt::AlignVCenter);
        }
        // Lets hover and clicks pass through the labels to the tile itself. It has to follow the
        // creation of the children, since findChildren sees only those that already exist.
        for (QWidget* child : findChildren<QWidget*>()) {
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // Makes the tile reachable with Tab as well as by click; paintButton shows the focus
        // through the border colour.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintButton(QPainter& painter, const Look& look) override {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The inset of 1 leaves room for half of the widest pen, 0.75 of 1.5, so the border is not
        // cut off at the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), dp(12), dp(12));
        // Being open wins over hovering, so the open tile keeps its fill under the pointer. Focus
        // changes only the border's colour; the thicker line is kept for the open tile.
        const QColor fill = m_open ? T::brandSoft : (look.hovered ? T::soft : T::white);
        painter.fillPath(path, fill);
        painter.setPen(QPen(m_open || hasFocus() ? T::brand : T::line, m_open ? 1.5 : 1));
        painter.drawPath(path);
    }

private:
    // Set once from the entry, so showing another pharmacy as open takes a new tile.
    bool m_open;
};

}  // namespace

// Builds the whole page once from its arguments and keeps none of them as members. With no entries
// the heading stands without tiles.
PharmacyPickerScreen::PharmacyPickerScreen(std::vector<KnownDatabase> entries,
                                           std::optional<QString> openId,
                                           std::optional<QString> error,
                                           std::function<void(QString)> choose, QDateTime now,
                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pharmacyPicker"));
    QVBoxLayout* column = chrome(this);
    QWidget* card = column->parentWidget();
    column->addWidget(pickerScreenCentred(QStringLiteral("اختر الصيدلية"),
                                          AppText::sans(19).withWeight(800).withColor(T::ink),
                                          card));
    column->addSpacing(dpi(8));
    column->addWidget(pickerScreenCentred(
        QStringLiteral("هذا الجهاز يحتفظ ببيانات أكثر من صيدلية. اختر التي ستعمل فيها الآن — "
                       "ستحتاج إلى كلمة المرور الخاصة بها."),
        AppText::sans(13).withColor(T::muted).withLineHeight(1.6), card));
    column->addSpacing(dpi(16));
    // Tests whether an error was given, not whether it has text: an empty message still shows the
    // banner with its fixed sentence.
    if (error) {
        column->addWidget(banner(QStringLiteral("تعذّر فتح الصيدلية المختارة. حاول مرة أخرى، وإن "
                                                "تكرّر الأمر فراجع الدعم.\n\n") +
                                     *error,
                                 card));
        column->addSpacing(dpi(12));
    }
    // The tiles share one callback instead of each copying it, and it lives as long as any tile's
    // lambda holds it.
    auto shared = std::make_shared<std::function<void(QString)>>(std::move(choose));
    for (const pharmacies::PharmacyTile& entry : pharmacies::tilesOf(entries, openId, now)) {
        // A press comes long after the loop has ended, so the lambda keeps its own copy of the id.
        const QString id = entry.pharmacyId;
        auto* tile = new PickerScreenTile(
            entry, [shared, id] { (*shared)(id); }, card);
        column->addWidget(tile);
        column->addSpacing(dpi(8));
    }
}

// Shows a spinner above a line of text and has no callback, timer or way to cancel, so it stays
// until its owner removes it.
PharmacySwitchingScreen::PharmacySwitchingScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pharmacySwitching"));
    QVBoxLayout* column = chrome(this);
    QWidget* card = column->parentWidget();
    // The alignment keeps the spinner at its own size instead of letting the column stretch it
    // across the card.
    column->addWidget(new PosSpinner(T::brand, 2.6, 26, card), 0, Qt::AlignHCenter);
    column->addSpacing(dpi(12));
    column->addWidget(pickerScreenCentred(QStringLiteral("جارٍ فتح الصيدلية…"),
                                          AppText::sans(15).withWeight(700).withColor(T::ink),
                                          card));
}

}  // namespace velora
