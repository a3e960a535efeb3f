/*
 * Assembles and paints a single error card from a message and an optional list of actions. The
 * constructor does nearly all the work: a scroll area holds a page, the page paints the card's box
 * and shadow, and the card widget on it holds badge, title, text and buttons. The text's height
 * follows from its width, so the layouts ask for it again as the window is resized. Later changes
 * come from the button callbacks, which open a confirmation field and unlock its button when the
 * typed word matches.
 */
#include "app/startup/startup_error_app.h"

#include "kit/auth/auth_button.h"
#include "kit/auth/auth_field.h"
#include "kit/auth/auth_line_edit.h"
#include "kit/icon/ic.h"
#include "kit/layout/clear_scroll_area.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"
#include "kit/theme/tokens.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace velora {

namespace {

// Design units, turned into pixels by dp(), dpi() and their relatives. The text column is at most
// 480 - 2 × 28 = 424 units wide.
constexpr qreal kCardMaxWidth = 480;
constexpr qreal kOuterMargin = 24;
constexpr qreal kCardPadding = 28;
constexpr qreal kCardRadius = 18;
constexpr qreal kBadgeSide = 56;
constexpr qreal kBadgeRadius = 14;
constexpr qreal kGearSize = 28;

QList<BoxShadow> cardShadow() {
    return T::lift(T::shadowBase, 28, T::shadowAlphaSoft, 8);
}

// One Arabic letter is enough, so a path with an Arabic folder name counts as Arabic. Digits and
// punctuation do not count, and an empty line gives false, which is why the caller tests for that
// separately.
bool hasArabicLetter(const QString& line) {
    for (const QChar c : line) {
        if (c.isLetter() && (c.script() == QChar::Script_Arabic)) {
            return true;
        }
    }
    return false;
}

// The pale orange square with the gear.
class GearBadge : public QWidget {
public:
    explicit GearBadge(QWidget* parent) : QWidget(parent) {
        setFixedSize(dpSize(kBadgeSide, kBadgeSide));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(T::orangeSoft);
        p.drawRoundedRect(QRectF(rect()), dp(kBadgeRadius), dp(kBadgeRadius));
        const qreal side = dp(kGearSize);
        // Centres the icon: at scale 1 the margin is (56 - 28) / 2 = 14 on each side.
        const QRectF icon((width() - side) / 2, (height() - side) / 2, side, side);
        Ic::paint(p, icon, PosIcon::settings, T::orange);
    }
};

// The message: one centred paragraph per line, line height 1.7, long paths
// broken anywhere rather than overflowing the card.
class MessageText : public QWidget {
public:
    // Builds the document once; afterwards just its text width changes, with the widget's.
    MessageText(const QString& message, QWidget* parent) : QWidget(parent) {
        // The default margin would add height and narrow the lines beyond the card's own padding.
        m_doc.setDocumentMargin(0);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(Qt::RightToLeft);
        m_doc.setDefaultTextOption(option);
        const TextStyle style = AppText::sans(13.5).withColor(T::ink2);
        m_doc.setDefaultFont(style.font());
        QTextCursor cursor(&m_doc);
        QTextCharFormat chars;
        chars.setForeground(style.color);
        const QStringList lines = message.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            QTextBlockFormat block;
            block.setAlignment(Qt::AlignHCenter);
            // 13.5 × 1.7 = 22.95 units for every line, whatever font ends up supplying its glyphs,
            // so Arabic and Latin lines keep an even rhythm.
            block.setLineHeight(dp(13.5 * 1.7), QTextBlockFormat::FixedHeight);
            block.setLayoutDirection(hasArabicLetter(lines[i]) || lines[i].isEmpty()
                                         ? Qt::RightToLeft
                                         : Qt::LeftToRight);
            // A new document already has one empty block. The first line formats that one;
            // inserting another would leave a blank paragraph on top.
            if (i == 0) {
                cursor.setBlockFormat(block);
            } else {
                cursor.insertBlock(block);
            }
            cursor.insertText(lines[i], chars);
        }
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Without this flag the layout would not ask heightForWidth(), and wrapped lines could be
        // cut off.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Wraps the text at the asked width and rounds the height up, so that a fraction of a pixel
    // does not clip the last line.
    int heightForWidth(int width) const override {
        m_doc.setTextWidth(width);
        return qCeil(m_doc.size().height());
    }
    // The preferred width is the full text column, 424 units, with the height the text needs
    // there.
    QSize sizeHint() const override {
        const int w = dpi(kCardMaxWidth - 2 * kCardPadding);
        return {w, heightForWidth(w)};
    }
    // Its height follows its width (heightForWidth); measured at its
    // narrowest it would make the scrolled page needlessly tall.
    QSize minimumSizeHint() const override { return {dpi(120), 0}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Set again before drawing, because a layout may have measured the document at another
        // width since.
        m_doc.setTextWidth(width());
        m_doc.drawContents(&p);
    }

private:
    // Mutable because measuring, done in const methods, lays the text out anew.
    mutable QTextDocument m_doc;
};

// The scrolled page: the card, centred while it fits, with its shadow.
class CardPage : public QWidget {
public:
    explicit CardPage(QWidget* parent) : QWidget(parent) {}
    void setCard(QWidget* card) { m_card = card; }

protected:
    // The page does the painting because a shadow reaches outside the card, and a widget cannot
    // paint beyond its own rectangle. The card widget is its child, so its geometry is already in
    // page coordinates.
    void paintEvent(QPaintEvent*) override {
        if (!m_card) {
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(m_card->geometry());
        const qreal radius = dp(kCardRadius);
        paintShadows(p, card, radius, cardShadow());
        QPainterPath path;
        // Half a pixel inwards puts the one-pixel outline on whole pixels: a line centred at 0.5
        // covers 0 to 1 instead of blurring over two.
        path.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        p.fillPath(path, T::white);
        p.setPen(QPen(T::line, 1));
        p.drawPath(path);
    }

private:
    QWidget* m_card = nullptr;
};

}  // namespace

QString StartupErrorApp::title() {
    return QStringLiteral("تعذّر تشغيل النظام");
}

// Passes an empty list on, so the action loop of the other constructor adds nothing.
StartupErrorApp::StartupErrorApp(QString message, QWidget* parent)
    : StartupErrorApp(std::move(message), {}, parent) {}

// The parameters are moved into the members first; the body must read m_message and m_actions, not
// the emptied parameters.
StartupErrorApp::StartupErrorApp(QString message, QList<StartupErrorAction> actions,
                                 QWidget* parent)
    : QWidget(parent), m_message(std::move(message)), m_actions(std::move(actions)) {
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QStringLiteral("Velora"));

    // The card lives on a page that scrolls inside the window when a long
    // message does not fit the screen.
    auto* scroll = clearScrollArea(this, QStringLiteral("startupErrorScroll"));
    auto* page = new CardPage(scroll);
    page->setObjectName(QStringLiteral("startupErrorPage"));

    m_card = new QWidget(page);
    page->setCard(m_card);
    m_card->setMaximumWidth(dpi(kCardMaxWidth));
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* inner = new QVBoxLayout(m_card);
    inner->setContentsMargins(dpMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding));
    inner->setSpacing(0);

    auto* badge = new GearBadge(m_card);
    inner->addWidget(badge, 0, Qt::AlignHCenter);
    inner->addSpacing(dpi(18));

    auto* titleText = new TextBlock(title(), AppText::sans(19).withWeight(800), m_card);
    titleText->setObjectName(QStringLiteral("startupErrorTitle"));
    titleText->setAlign(TextBlock::Align::center);
    inner->addWidget(titleText);
    inner->addSpacing(dpi(12));

    inner->addWidget(new MessageText(m_message, m_card));

    for (int i = 0; i < m_actions.size(); ++i) {
        const StartupErrorAction& action = m_actions[i];
        // Object names carry the index: action 0 is "startupErrorAction0", and its guarded parts
        // add "Confirm", "Word" and "Run".
        const QString name = QStringLiteral("startupErrorAction%1").arg(i);
        inner->addSpacing(dpi(16));
        if (action.confirmWord.isEmpty()) {
            auto* button = new AuthButton(action.label, action.run, m_card);
            button->setObjectName(name);
            inner->addWidget(button);
            continue;
        }
        // The opening button and this box both sit in the card's column, and one is hidden while
        // the other shows, so the box takes the button's place.
        auto* confirmBox = new QWidget(m_card);
        confirmBox->setObjectName(name + QStringLiteral("Confirm"));
        auto* confirmColumn = new QVBoxLayout(confirmBox);
        confirmColumn->setContentsMargins(0, 0, 0, 0);
        confirmColumn->setSpacing(dpi(10));
        AuthField::Options fieldOptions;
        fieldOptions.label = action.confirmPrompt;
        fieldOptions.placeholder = action.confirmWord;
        auto* field = new AuthField(fieldOptions, confirmBox);
        field->setObjectName(name + QStringLiteral("Word"));
        confirmColumn->addWidget(field);
        auto* confirm = new AuthButton(action.confirmLabel, action.run, confirmBox);
        confirm->setObjectName(name + QStringLiteral("Run"));
        // Locked from the start, since textChanged has not fired for the empty field.
        confirm->setAllowed(false);
        confirmColumn->addWidget(confirm);
        confirmBox->hide();
        const QString word = action.confirmWord;
        connect(field, &AuthField::textChanged, confirm, [confirm, word](const QString& text) {
            // Spaces around the typed text are forgiven, but the rest must match exactly. Deleting
            // a letter locks the button again.
            confirm->setAllowed(text.trimmed() == word);
        });
        // Created without an action because the callback has to capture the button itself.
        auto* open = new AuthButton(action.label, {}, m_card);
        open->setAction([open, confirmBox, field] {
            open->hide();
            confirmBox->show();
            field->edit()->setFocus(Qt::OtherFocusReason);
        });
        open->setObjectName(name);
        inner->addWidget(open);
        inner->addWidget(confirmBox);
    }

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // The card takes the width until its maximum and the two side stretches share the rest. At
    // scale 1 a 960-wide page leaves 912 inside its margins: 480 for the card and 216 on either
    // side.
    row->addWidget(m_card, 100);
    row->addStretch(1);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(dpMargins(kOuterMargin, kOuterMargin, kOuterMargin, kOuterMargin));
    // Equal stretches centre the card vertically; with a tall message they shrink to nothing and
    // the page scrolls.
    column->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    // Called once the page has its layout, as QScrollArea needs in order to size it properly.
    scroll->setWidget(page);
    // setWidget turns the page's filling on; the window shows through.
    page->setAutoFillBackground(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // 960 x 680, but never larger than the screen's free area less room for
    // the window frame (1366 x 768 with a task bar leaves about 1366 x 728).
    QSize size = dpSize(960, 680);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        // Width and height are limited separately: with 1366 x 728 free the limit is 1350 x 680,
        // so 960 x 680 just fits and 1200 x 850 would become 1200 x 680.
        size = size.boundedTo(s->availableGeometry().size() - QSize(16, 48));
    }
    resize(size);
}

// Mapped through the page and the scroll area, so the result moves as the page scrolls.
QRect StartupErrorApp::cardRect() const {
    return {m_card->mapTo(this, QPoint(0, 0)), m_card->size()};
}

// The ground seen around the card, since the page above it does not fill its own background.
void StartupErrorApp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), T::soft);
}

}  // namespace velora
