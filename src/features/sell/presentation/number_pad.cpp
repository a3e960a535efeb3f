/*
 * Builds the pad's page and opens it as a modal. Key taps, typed digits, Backspace and pasted text
 * go to press() on the view holder, and the page keeps no figure of its own. The holder's changed
 * signal leads back to show(), which refills the tabs, the display and the hint boxes from the new
 * view. commit() applies the figure and then dismisses the route, while the cancel button only
 * dismisses it.
 */
#include "features/sell/presentation/number_pad.h"

#include "domain/common/digits.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/paint_direction.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

// One hint box of price mode: its label over its figure.
class NumberPadHint : public QWidget {
public:
    explicit NumberPadHint(const QString& objectName) {
        setObjectName(objectName);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(dpi(8), dpi(8), dpi(8), dpi(8));
        column->setSpacing(dpi(2));
        m_label = new TextBlock({}, AppText::sans(11).withColor(Roles::ink.soft).withWeight(600));
        m_label->setAlign(TextBlock::Align::center);
        m_value = new TextBlock({}, AppText::mono(14).withWeight(800));
        m_value->setAlign(TextBlock::Align::center);
        m_value->setLtr(true);
        m_value->setObjectName(objectName + QStringLiteral("Value"));
        column->addWidget(m_label);
        column->addWidget(m_value);
    }
    // Label, figure and ground change together. The two text blocks take new styles, while the
    // ground is painted from m_danger, so update() is needed to repaint it. The name hides
    // QWidget::show() for callers that hold a NumberPadHint.
    void show(const PadHint& hint, bool danger) {
        m_danger = danger;
        m_label->setText(hint.label);
        m_label->setStyle(AppText::sans(11).withWeight(600).withColor(danger ? Roles::danger.base
                                                                             : Roles::ink.soft));
        m_value->setText(hint.value);
        m_value->setStyle(AppText::mono(14).withWeight(800).withColor(danger ? Roles::danger.base
                                                                             : Roles::ink.base));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_danger ? Roles::danger.soft : Roles::surface.soft);
        p.drawRoundedRect(QRectF(rect()), dp(10), dp(10));
    }

private:
    TextBlock* m_label;
    TextBlock* m_value;
    bool m_danger = false;
};

// A pad key: its label centred on a soft tile.
HoverButton* numberPadKey(const QString& label, std::function<void()> onTap) {
    // The key owns the tap handler, which is moved in rather than copied.
    auto* key = new HoverButton(std::move(onTap));
    key->setMinimumHeight(dpi(52));
    key->setFocusRadius(12);
    // A label of more than one character counts as a word: "مسح" has three and gets the 15 sans
    // font, while "7" and "⌫" have one and get the 22 mono font.
    const bool word = label.size() > 1;
    // The painter runs long after this function returns, so it captures the label and the flag by
    // value.
    key->setPainter([label, word](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Roles::surface.strong, dp(1)));
        p.setBrush(look.pressed   ? Roles::accent.soft
                   : look.hovered ? Roles::surface.soft
                                  : Roles::surface.base);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), dp(12), dp(12));
        QFont font = (word ? AppText::sans(15) : AppText::mono(22)).withWeight(800).font();
        p.setFont(font);
        p.setPen(word ? Roles::ink.strong : Roles::ink.base);
        p.drawText(r, Qt::AlignCenter, label);
    });
    return key;
}

// The content of the dialog and its keyboard handler. The view holder is a child of the page, so
// it lives as long as the buttons whose handlers call it.
class NumberPadPage : public QWidget {
public:
    NumberPadPage(ProviderContainer& container, PadMode mode, const QString& productId,
                  OverlayRoute& route)
        : m_route(&route) {
        m_view = new NumberPadViewHolder(container, productId, mode, this);
        const NumberPadView& view = m_view->state();

        m_tabs =
            new ModalSegmented<PadMode>(view.mode,
                                        {{PadMode::qty, pad_mode::label(PadMode::qty), {}},
                                         {PadMode::price, pad_mode::label(PadMode::price), {}}},
                                        [this](PadMode m) { m_view->setMode(m); });
        m_tabs->setObjectName(QStringLiteral("numberPadTabs"));

        m_display = new TextBlock({}, AppText::mono(34).withWeight(800).withColor(Roles::ink.base));
        m_display->setObjectName(QStringLiteral("numberPadDisplay"));
        m_display->setAlign(TextBlock::Align::center);
        m_display->setLtr(true);

        m_hints = new QWidget;
        m_hints->setObjectName(QStringLiteral("numberPadHints"));
        auto* hintRow = new QHBoxLayout(m_hints);
        hintRow->setContentsMargins(0, 0, 0, 0);
        hintRow->setSpacing(dpi(8));
        // The order of these names fixes which hint lands in which box, because show() pairs them
        // by position.
        for (const char* name : {"numberPadProfit", "numberPadPercent", "numberPadLowest"}) {
            auto* hint = new NumberPadHint(QString::fromLatin1(name));
            hintRow->addWidget(hint, 1);
            m_hintBoxes << hint;
        }

        auto* keys = new QWidget;
        keys->setObjectName(QStringLiteral("numberPadKeys"));
        auto* grid = new QGridLayout(keys);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(dpi(8));
        // Each pair is the label shown and the code sent to press(). The codes also go into the
        // object names, so they stay plain ASCII where the label is not.
        const QList<QPair<QString, QString>> labels = {{"1", "1"}, {"2", "2"},
                                                       {"3", "3"}, {"4", "4"},
                                                       {"5", "5"}, {"6", "6"},
                                                       {"7", "7"}, {"8", "8"},
                                                       {"9", "9"}, {QStringLiteral("مسح"), "clr"},
                                                       {"0", "0"}, {QStringLiteral("⌫"), "del"}};
        // Three keys to a row: index 9, the clear key, lands in row 3, column 0, then "0" in
        // column 1 and the delete key in column 2.
        for (int i = 0; i < labels.size(); ++i) {
            const QString key = labels[i].second;
            auto* button = numberPadKey(labels[i].first, [this, key] { m_view->press(key); });
            button->setObjectName(QStringLiteral("numberPadKey_") + key);
            grid->addWidget(button, i / 3, i % 3);
        }

        auto* confirm = new PosModalButton(
            QStringLiteral("تأكيد"), [this] { commit(); },
            PosModalButtonOptions{Tone::accent, PosIcon::check});
        confirm->setObjectName(QStringLiteral("numberPadConfirm"));
        confirm->setDefault(true);
        auto* cancel = new PosModalButton(
            QStringLiteral("إلغاء"),
            [this] {
                if (m_route)
                    m_route->dismiss();
            },
            PosModalButtonOptions{Tone::plain});
        cancel->setObjectName(QStringLiteral("numberPadCancel"));

        PosModalOptions options;
        options.subtitle = view.subtitle;
        options.size = PosModalSize::sm;
        options.ltr = true;
        m_body = new QWidget;
        auto* column = new QVBoxLayout(m_body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(12));
        column->addWidget(m_tabs);
        column->addWidget(m_display);
        column->addWidget(m_hints);
        column->addWidget(keys);
        auto* modal = new PosModal(view.title, PosIcon::tag, {m_body},
                                   new PosModalFooter({confirm, cancel}), options, this);
        modal->setObjectName(QStringLiteral("numberPadModal"));
        // The modal builds its own subtitle, so the block is looked up by object name. It may come
        // back null, which show() checks before setting the text.
        m_subtitle = modal->findChild<TextBlock*>(QStringLiteral("posModalSubtitle"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        // The pad's focus handle: keys typed anywhere in the dialog reach the
        // page from it.
        m_display->setFocusPolicy(Qt::StrongFocus);
        m_display->setProperty("velora_autofocus", true);
        // Later changes come through the signal; the call after it fills the page for the first
        // time. Both need the body, the display and the hint boxes, so they stand after the whole
        // layout.
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        show(view);
        m_display->setFocus();
    }

protected:
    // Key-down only: a held key does not repeat. Enter reaches the route,
    // which presses the confirm button; Escape closes through the route.
    void keyPressEvent(QKeyEvent* event) override {
        // Accepting the repeat ends it here; left unaccepted, it would travel on to the parent
        // widgets.
        if (event->isAutoRepeat()) {
            event->accept();
            return;
        }
        // The whole clipboard text goes to press() in one call, without the single-digit test used
        // for typed keys.
        if (event->matches(QKeySequence::Paste)) {
            m_view->press(QGuiApplication::clipboard()->text());
            event->accept();
            return;
        }
        // westernDigits() runs before the range test, so the test needs to know only 0 to 9. Keys
        // that give no text, or more than one character, fall through to the checks below.
        const QString text = westernDigits(event->text());
        if (text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')) {
            m_view->press(text);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Backspace) {
            m_view->press(QStringLiteral("del"));
            event->accept();
            return;
        }
        // The base class ignores the event, which lets it go on to the parents. Enter and Escape
        // depend on this to reach the route.
        QWidget::keyPressEvent(event);
    }

private:
    // The figure is applied before the route is dismissed, so the bill is already up to date when
    // onClosed runs.
    void commit() {
        m_view->commit();
        if (m_route)
            m_route->dismiss();
    }

    // Draws one view of the holder. It is private and hides QWidget::show() inside this class, so
    // a plain show() call here would not compile.
    void show(const NumberPadView& view) {
        // Without a line only the body goes; the footer with its two buttons belongs to the modal
        // and stays.
        m_body->setVisible(view.hasLine);
        m_tabs->setValue(view.mode);
        if (m_subtitle)
            m_subtitle->setText(view.subtitle);
        m_display->setText(view.display);
        m_hints->setVisible(view.mode == PadMode::price && view.hasLine);
        // Stops at the shorter of the two lists, so neither is read past its end. hintsDanger
        // colours the boxes as a group, not one by one.
        for (int i = 0; i < m_hintBoxes.size() && i < view.hints.size(); ++i)
            m_hintBoxes[i]->show(view.hints[i], view.hintsDanger);
    }

    // Turns null when the route is destroyed, so the button handlers test it before dismissing.
    QPointer<OverlayRoute> m_route;
    NumberPadViewHolder* m_view;
    ModalSegmented<PadMode>* m_tabs;
    TextBlock* m_display;
    TextBlock* m_subtitle = nullptr;
    QWidget* m_hints;
    QWidget* m_body;
    QList<NumberPadHint*> m_hintBoxes;
};

}  // namespace

// The container is captured by address and used when the page is built, so it must still exist
// then. The modal's bool result is ignored: onClosed takes no argument and runs the same way after
// confirming and after cancelling.
OverlayRoute* showNumberPad(QWidget* context, ProviderContainer& container, PadMode mode,
                            const QString& productId, std::function<void()> onClosed) {
    ProviderContainer* c = &container;
    return showPosModal<bool>(
        context,
        [c, mode, productId](OverlayRoute& route) -> QWidget* {
            return new NumberPadPage(*c, mode, productId, route);
        },
        [onClosed = std::move(onClosed)](std::optional<bool>) {
            if (onClosed)
                onClosed();
        });
}

}  // namespace velora
