/*
 * Draws a sealed day's Z report in full, the card for sealing earlier days, and the view of one
 * past date. Each panel owns a state holder: taps go to the holder, its changed signal comes back,
 * and the widgets are then laid out again from the new state. ClosedDayPanel puts a PastDaysCard
 * and a ZReportCard into its column, and the report card ends in a ZPrintPreview. PastReportPanel
 * chooses between a spinner, a message and a ClosedDayPanel opened in past mode. Constructors make
 * the first drawing themselves, after the widgets and layouts it touches exist.
 */
#include "features/shifts/presentation/closed_day_parts.h"

#include "core/providers/provider_container.h"
#include "domain/common/bidi_text.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/shifts/application/eod.h"
#include "features/shifts/application/viewed_report_date.h"
#include "features/shifts/presentation/closed_days_modal.h"
#include "features/shifts/presentation/reopen_day_modal.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_field.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_icon_button.h"
#include "kit/page/page_pill.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace velora {

namespace eod_parts {

// The one flag picks tone and icon together: true gives the warning pair, false the accent tone
// with a check mark. An empty objectName leaves the widget unnamed. It comes back without a
// parent, so the caller must put it in a layout.
QWidget* note(const QString& text, bool warn, const QString& objectName) {
    auto* n = new ModalNote(text, warn ? Tone::warn : Tone::accent,
                            warn ? PosIcon::alert : PosIcon::check);
    if (!objectName.isEmpty()) {
        n->setObjectName(objectName);
    }
    return n;
}

// An empty onTap is passed on as it is, which is how the past days card draws the button of a row
// that can't be sealed now. The button has no parent until the caller adds it to a layout.
PageButton* navButton(const QString& label, std::optional<PosIcon> icon,
                      std::function<void()> onTap, bool primary, const QString& objectName) {
    PageButtonOptions o;
    o.label = label;
    o.icon = icon;
    o.onTap = std::move(onTap);
    o.kind = primary ? Tone::accent : Tone::plain;
    auto* button = new PageButton(o);
    button->setObjectName(objectName);
    return button;
}

}  // namespace eod_parts

namespace {

// The name is tested by its first character, so leave the default "" for an unnamed block and
// never pass a null pointer.
TextBlock* closedDayPartsText(const QString& text, const TextStyle& style, const char* name = "") {
    auto* block = new TextBlock(text, style);
    if (*name) {
        block->setObjectName(QString::fromLatin1(name));
    }
    return block;
}

// Installs the column as the owner's layout, so the owner must not have one yet. Margins start at
// zero; callers that need some set them on the returned column.
QVBoxLayout* closedDayPartsColumn(QWidget* owner, int spacing = 12) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

}  // namespace

// The preview.

ZPrintPreview::ZPrintPreview(ZReport report, QWidget* parent)
    : QWidget(parent), m_report(std::move(report)) {
    // The toolbar and text stay in the layout for the preview's whole life, and render() only
    // shows or hides them. The chips and the toggle change m_columns or m_open and then call
    // render(), which is the one place where those two values reach the widgets.
    setObjectName(QStringLiteral("zPrintPreview"));
    auto* column = closedDayPartsColumn(this, 8);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    m_toggle = eod_parts::navButton(
        QStringLiteral("معاينة الطباعة"), PosIcon::chevL,
        [this] {
            m_open = !m_open;
            render();
        },
        false, QStringLiteral("zPreviewToggle"));
    head->addWidget(m_toggle);
    head->addStretch(1);
    m_toolbar = new QWidget;
    auto* tools = new QHBoxLayout(m_toolbar);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(6);
    PageChipOptions narrow;
    narrow.label = QStringLiteral("58mm");
    narrow.onTap = [this] {
        // The width is counted in characters: 32 for the 58mm chip and 48 for the 80mm one.
        // render() compares m_columns with these same two numbers to mark the selected chip, so a
        // changed width has to be changed there too.
        m_columns = 32;
        render();
    };
    m_narrow = new PageChip(narrow);
    m_narrow->setObjectName(QStringLiteral("zPreview58"));
    // The copy starts with the narrow chip's label and tap, so both must be replaced below; a tap
    // left over would set 32 columns.
    PageChipOptions wide = narrow;
    wide.label = QStringLiteral("80mm");
    wide.onTap = [this] {
        m_columns = 48;
        render();
    };
    m_wide = new PageChip(wide);
    m_wide->setObjectName(QStringLiteral("zPreview80"));
    // The text is built at the moment of the tap, so it follows the width chosen last. It comes
    // straight from shownText(), without the previewShown() step that the text on screen goes
    // through.
    auto* copy = new PageIconButton(
        PosIcon::print, [this] { QGuiApplication::clipboard()->setText(shownText()); },
        QStringLiteral("نسخ"));
    copy->setObjectName(QStringLiteral("zPreviewCopy"));
    tools->addWidget(m_narrow);
    tools->addWidget(m_wide);
    tools->addWidget(copy);
    head->addWidget(m_toolbar);
    column->addLayout(head);

    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("zPreviewText"));
    m_text->setReadOnly(true);
    // A wrapped line would break the padded columns, so a line that is too long scrolls sideways
    // instead.
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setLayoutDirection(Qt::LeftToRight);
    m_text->setFont(AppText::mono(12).font());
    m_text->setFocusPolicy(Qt::ClickFocus);
    m_text->setMinimumHeight(320);
    column->addWidget(m_text);
    // Must stay last, because render() uses the toggle, the toolbar, the text and both chips.
    render();
}

QString ZPrintPreview::shownText() const {
    return closed_day_view::previewText(m_report, m_columns);
}

// The report text is built only while the preview is open. While it is closed, the old text stays
// in the hidden widget until the next opening replaces it.
void ZPrintPreview::render() {
    m_toggle->setProperty("open", m_open);
    m_toolbar->setVisible(m_open);
    m_text->setVisible(m_open);
    m_narrow->setSelected(m_columns == 32);
    m_wide->setSelected(m_columns == 48);
    if (m_open) {
        m_text->setPlainText(closed_day_view::previewShown(shownText()));
        // Every line a left-to-right paragraph whatever its first letter, so
        // the padded columns stand as they will on paper.
        QTextCursor all(m_text->document());
        // setPlainText() has just replaced the document's contents, so the paragraph format is
        // applied again on each render, over the whole document.
        all.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setLayoutDirection(Qt::LeftToRight);
        // Without AlignAbsolute, Qt may read left as the leading edge and mirror it for
        // right-to-left text.
        format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        all.mergeBlockFormat(format);
    }
}

// The report card.

// The widest a Z report row stands, its label and figure together.
constexpr int kZRowsWidth = 420;

// The card is built once from the view and never redrawn; its owner replaces it when the state
// changes. The report is taken by value because the print button gets it first and the preview at
// the bottom then takes it over.
ZReportCard::ZReportCard(ProviderContainer& container, const ClosedDayView& view, ZReport report,
                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("zReportCard"));
    auto* outer = closedDayPartsColumn(this);
    auto* card = new PageCard;
    outer->addWidget(card);

    auto* head = new QWidget;
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(16, 14, 16, 4);
    headRow->addWidget(
        closedDayPartsText(view.pharmacyName, AppText::sans(16).withWeight(800).withColor(T::ink),
                           "zReportPharmacy"),
        1);
    headRow->addWidget(closedDayPartsText(QStringLiteral("Z"),
                                          AppText::mono(18).withWeight(800).withColor(T::ink)));
    card->addChild(head);

    for (const ZSection& section : view.sections) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("zReportSection"));
        // On a wide card a row's label and figure stay within a width the
        // eye follows across; the rest of the card stays empty at the end.
        auto* across = new QHBoxLayout(box);
        across->setContentsMargins(0, 0, 0, 0);
        auto* rows = new QWidget(box);
        rows->setObjectName(QStringLiteral("zReportRows"));
        // The added 32 is the 16 left and 16 right margin set on the column inside, so the label
        // and figure themselves get the full scaled kZRowsWidth. Change those margins and this
        // number together.
        rows->setMaximumWidth(dpi(kZRowsWidth) + 32);
        // With stretch 1 against 0 the rows take the card's width up to their maximum, and only
        // what is left over goes to the empty end.
        across->addWidget(rows, 1);
        across->addStretch(0);
        auto* lines = closedDayPartsColumn(rows, 6);
        lines->setContentsMargins(16, 10, 16, 6);
        lines->addWidget(closedDayPartsText(
            section.title, AppText::sans(13).withWeight(700).withColor(Roles::accent.base)));
        for (const ZLine& line : section.lines) {
            // Warning and emphasis work separately: a warning sets the colour of label and figure,
            // emphasis sets the size, and either one makes the text heavy. A line with only a
            // warning is size 13, weight 800, in the warning colour; one with only emphasis is
            // size 15, weight 800, in the usual inks.
            const QColor ink = line.warning ? Roles::warn.strong : T::ink;
            const qreal size = line.emphasis ? 15 : 13;
            const int weight = line.emphasis || line.warning ? 800 : 500;
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            auto* label = closedDayPartsText(
                line.label,
                AppText::sans(size).withWeight(weight).withColor(line.warning ? ink : T::ink2));
            label->setMaxLines(2);
            row->addWidget(label, 1);
            auto* value = closedDayPartsText(line.value,
                                             AppText::mono(size).withWeight(weight).withColor(ink));
            value->setSingleLine(true);
            // Figures keep their left-to-right order, signs and separators included, even though
            // the labels beside them are Arabic.
            value->setLtr(true);
            value->setObjectName(QStringLiteral("zReportValue"));
            // The figures share one object name, so the label is attached to tell them apart.
            value->setProperty("zLabel", line.label);
            row->addWidget(value, 0);
            lines->addLayout(row);
        }
        card->addChild(box);
    }

    auto* foot = new QWidget;
    auto* footColumn = closedDayPartsColumn(foot, 12);
    footColumn->setContentsMargins(16, 8, 16, 16);
    if (view.mayPrint) {
        // The print button comes from a factory that may be empty, and then no button is added.
        // The explanation below belongs only to a person without the print right.
        if (const auto factory = zPrintButtonFactory()) {
            QWidget* print = factory(container, closed_day_view::kPrintLabel, report);
            print->setObjectName(QStringLiteral("zReportPrint"));
            footColumn->addWidget(print);
        }
    } else {
        auto* why = closedDayPartsText(closed_day_view::kNoPrintRight,
                                       AppText::sans(13).withColor(T::muted), "zReportNoRight");
        why->setAlign(TextBlock::Align::center);
        footColumn->addWidget(why);
    }
    // Moving the report empties it, so this must remain its last use, after the print factory has
    // been called.
    footColumn->addWidget(new ZPrintPreview(std::move(report)));
    card->addChild(foot);
}

// The past days card.

PastDaysCard::PastDaysCard(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_holder(new PastDaysCardHolder(container, this)) {
    setObjectName(QStringLiteral("pastDaysCard"));
    auto* outer = closedDayPartsColumn(this);
    PageCardOptions options;
    options.title = QStringLiteral("أيام سابقة لم تُختم");
    options.icon = PosIcon::lock;
    auto* card = new PageCard(options);
    outer->addWidget(card);
    outer->addStretch(1);
    auto* body = new QWidget;
    auto* parts = closedDayPartsColumn(body, 10);
    parts->setContentsMargins(16, 8, 16, 16);
    // Two separate columns stand around the reason field: m_body above it and m_tail below. show()
    // empties and refills these two and never touches the field's place between them.
    m_body = new QVBoxLayout;
    m_body->setSpacing(10);
    m_tail = new QVBoxLayout;
    m_tail->setSpacing(10);
    parts->addLayout(m_body);
    card->addChild(body);

    // The reason field lives as long as the card, so typing is kept across
    // every rebuild of the panel.
    ModalTextFieldOptions reason;
    reason.hint = QStringLiteral("سبب الإغلاق القسري (مطلوب)");
    // The callbacks hold a guarded pointer, which turns null when the holder is destroyed, so a
    // late tap or submit does nothing.
    QPointer<PastDaysCardHolder> holder = m_holder;
    reason.onSubmitted = [holder](const QString&) {
        if (holder) {
            holder->force();
        }
    };
    m_reason = new ModalTextField(reason);
    m_reason->setObjectName(QStringLiteral("pastDaysReason"));
    parts->addWidget(m_reason);
    parts->addLayout(m_tail);
    // The holder gets the reason on each change of the text, so its state can follow the typing
    // before anything is submitted.
    connect(m_reason->edit(), &QLineEdit::textChanged, m_holder, [holder](const QString& text) {
        if (holder) {
            holder->setReason(text);
        }
    });
    // Clearing the field also fires textChanged, so the holder's copy of the reason is emptied
    // through the connection above.
    connect(m_holder, &PastDaysCardHolder::forcedDone, this, [this] { m_reason->edit()->clear(); });
    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    show(m_holder->state());
}

namespace {

// Takes each item out of the layout and deletes it. Widgets are hidden at once but deleted later,
// since the rebuild may have been started by a tap on one of them, whose handler is still running.
// Only widgets directly in the layout are handled: the contents of a nested layout would stay
// behind, so wrap a row in a QWidget, as show() does for each day.
void closedDayPartsClear(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

}  // namespace

void PastDaysCard::show(const PastDaysCardView& v) {
    // The reason field stays in place (and keeps the focus and the caret);
    // the parts above and below it are laid out afresh.
    QWidget* focused = QApplication::focusWidget();
    // The name is kept only for a focused widget inside this card and outside the reason field,
    // which survives the rebuild and needs no help.
    const QString focusName = focused && isAncestorOf(focused) && !m_reason->isAncestorOf(focused)
                                  ? focused->objectName()
                                  : QString();
    closedDayPartsClear(m_body);
    closedDayPartsClear(m_tail);
    auto* intro = closedDayPartsText(
        QStringLiteral("تُختم بأرقام الأدراج كما أُغلقت، دون عدّ جديد. يستلم الجهاز آخر البيانات "
                       "من الخادم قبل الختم."),
        AppText::sans(13).withColor(T::ink2));
    m_body->addWidget(intro);
    QPointer<PastDaysCardHolder> holder = m_holder;
    for (const PastDayRow& row : v.rows) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("pastDayRow"));
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        auto* date =
            closedDayPartsText(row.date, AppText::mono(14).withWeight(700).withColor(T::ink));
        date->setLtr(true);
        h->addWidget(date, 1, Qt::AlignVCenter);
        // The tap handler outlives this loop and its reference into the state, so it carries its
        // own copy of the date.
        const QString day = row.date;
        std::function<void()> tap;
        // A row that is not enabled keeps its button and label, but the button gets an empty tap.
        if (row.enabled) {
            tap = [holder, day] {
                if (holder) {
                    holder->seal(day);
                }
            };
        }
        h->addWidget(eod_parts::navButton(row.label, PosIcon::lock, tap, true,
                                          QStringLiteral("pastDaySeal-") + row.date));
        m_body->addWidget(line);
    }
    if (v.blockedNote) {
        m_body->addWidget(eod_parts::note(*v.blockedNote, true, QStringLiteral("pastDaysBlocked")));
    }
    if (v.plainNote) {
        m_body->addWidget(eod_parts::note(*v.plainNote, false, QStringLiteral("pastDaysNote")));
    }
    // The force part opens in two steps. With forcePanel alone only the tick chip appears; once
    // the state also has an explanation, the text, the reason field and the force button join it.
    // Without forcePanel an explanation is ignored.
    const bool reasonShown = v.forcePanel && v.forceExplanation.has_value();
    if (v.forcePanel) {
        PageChipOptions tick;
        tick.label = v.tickLabel;
        tick.selected = v.ticked;
        tick.icon = v.ticked ? PosIcon::check : PosIcon::warn;
        const bool ticked = v.ticked;
        if (v.tickEnabled) {
            tick.onTap = [holder, ticked] {
                if (holder) {
                    // Asks for the opposite of the value that was drawn, not of the current one,
                    // so a second tap before the redraw repeats the same request instead of
                    // undoing it.
                    holder->setTicked(!ticked);
                }
            };
        }
        auto* box = new PageChip(tick);
        box->setObjectName(QStringLiteral("pastDaysForceTick"));
        m_body->addWidget(box, 0, Qt::AlignLeading);
        if (reasonShown) {
            m_body->addWidget(closedDayPartsText(*v.forceExplanation,
                                                 AppText::sans(13).withColor(Roles::warn.strong),
                                                 "pastDaysForceExplanation"));
            PageButtonOptions force;
            force.label = v.forceLabel;
            force.icon = PosIcon::warn;
            force.kind = Tone::warn;
            // The button is visible before it is ready, but it gets its tap only when the state
            // says so.
            if (v.forceReady) {
                force.onTap = [holder] {
                    if (holder) {
                        holder->force();
                    }
                };
            }
            auto* button = new PageButton(force);
            button->setObjectName(QStringLiteral("pastDaysForce"));
            m_tail->addWidget(button);
        }
    }
    m_reason->setEnabled(v.reasonEnabled);
    // Hiding the field does not clear it; typed text is still there when the force part opens
    // again.
    m_reason->setVisible(reasonShown);
    // An error stands below the force button, and it is shown even when the force part is closed.
    if (v.error) {
        m_tail->addWidget(eod_parts::note(*v.error, true, QStringLiteral("pastDaysError")));
    }
    if (!focusName.isEmpty()) {
        if (auto* again = findChild<QWidget*>(focusName); again && again->isVisibleTo(this)) {
            again->setFocus(Qt::TabFocusReason);
        }
    }
}

// The closed view.

ClosedDayPanel::ClosedDayPanel(ProviderContainer& container, ZReport report, bool past,
                               QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_holder(new ClosedDayViewHolder(container, report, past, this)) {
    setObjectName(QStringLiteral("closedDayPanel"));
    // The outcome of a reopening comes back from the holder through this signal. Messages still on
    // screen are cleared first, so the new one doesn't stand beside an older one.
    connect(m_holder, &ClosedDayViewHolder::reopened, this,
            [this](const QString& text, bool warning) {
                FloatingMessenger* messenger = FloatingMessenger::of(this);
                messenger->clear();
                FloatingMessageOptions message;
                message.text = text;
                message.warning = warning;
                message.width = 360;
                message.durationMs = FloatingMessageOptions::kLongMs;
                messenger->show(message);
            });
    auto* column = closedDayPartsColumn(this, 14);
    // Rebuilds the whole column on each change. The lambda keeps its own copy of the report,
    // because the constructor's argument is gone by the time later changes arrive. The cards are
    // made anew each time as well, so a reason being typed in the past days card does not outlive
    // a change of this panel's state.
    auto render = [this, column, report] {
        while (QLayoutItem* item = column->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        const ClosedDayView& v = m_holder->state();
        auto* badge = new Ic(v.forced ? PosIcon::warn : PosIcon::check, 44,
                             v.forced ? Roles::warn.base : T::green);
        badge->setObjectName(
            QString::fromLatin1(v.forced ? "closedDayForcedBadge" : "closedDayBadge"));
        column->addWidget(badge, 0, Qt::AlignHCenter);
        auto* title = closedDayPartsText(
            v.title, AppText::sans(22).withWeight(800).withColor(T::ink), "closedDayTitle");
        title->setAlign(TextBlock::Align::center);
        column->addWidget(title);
        auto* date = closedDayPartsText(v.businessDate, AppText::mono(14).withColor(T::muted),
                                        "closedDayDate");
        date->setAlign(TextBlock::Align::center);
        column->addWidget(date);
        PagePillOptions pill;
        pill.label = isolate(v.chip, {.leftToRight = true, .unbroken = true});
        pill.color = Roles::accent.strong;
        pill.background = Roles::accent.soft;
        auto* chip = new PagePill(pill);
        chip->setObjectName(QStringLiteral("closedDayChip"));
        column->addWidget(chip, 0, Qt::AlignHCenter);
        if (v.forcedNote) {
            column->addWidget(
                eod_parts::note(*v.forcedNote, true, QStringLiteral("closedDayForcedNote")));
        }
        if (v.pastDaysShown) {
            column->addWidget(new PastDaysCard(m_container));
        }
        column->addWidget(new ZReportCard(m_container, v, report));
        QPointer<ClosedDayViewHolder> holder = m_holder;
        // A past report offers only the way back. Today's closed day offers reopening, the earlier
        // reports and finishing, in that order.
        if (v.past) {
            column->addWidget(eod_parts::navButton(
                QStringLiteral("رجوع"), std::nullopt,
                [holder] {
                    if (holder) {
                        holder->back();
                    }
                },
                false, QStringLiteral("closedDayBack")));
        } else {
            column->addWidget(eod_parts::navButton(
                QStringLiteral("إعادة فتح اليوم"), PosIcon::lock, [this] { reopen(); }, false,
                QStringLiteral("closedDayReopen")));
            // The callback keeps a pointer to the container, not a copy, so the container has to
            // outlive this panel.
            ProviderContainer* box = &m_container;
            QPointer<ClosedDayPanel> self(this);
            column->addWidget(eod_parts::navButton(
                QStringLiteral("تقارير سابقة"), PosIcon::calendar,
                [self, box] {
                    if (self) {
                        showClosedDaysModal(self, *box);
                    }
                },
                false, QStringLiteral("closedDayPastReports")));
            column->addWidget(eod_parts::navButton(
                QStringLiteral("تم"), std::nullopt,
                [holder] {
                    if (holder) {
                        holder->done();
                    }
                },
                true, QStringLiteral("closedDayDone")));
        }
        column->addStretch(1);
    };
    connect(m_holder, &StateHolderBase::changed, this, render);
    render();
}

// Asks for a reason first and reopens only when one comes back. An empty optional means there is
// nothing to do, and the panel may have been destroyed while the dialog was open, so both are
// checked before the holder is called.
void ClosedDayPanel::reopen() {
    const QString date = m_holder->report().businessDate;
    QPointer<ClosedDayPanel> self(this);
    showReopenDayModal(this, m_container, date, closed_day_view::reportLabel(date),
                       [self](std::optional<QString> reason) {
                           if (!reason || !self) {
                               return;
                           }
                           self->m_holder->reopen(*reason);
                       });
}

// The past report view.

PastReportPanel::PastReportPanel(ProviderContainer& container, QString date, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_date(std::move(date)),
      m_view(new PastReportViewHolder(container, m_date, this)) {
    // The holder is built from m_date because the date argument has already been moved from;
    // m_date must therefore stay declared before m_view in the class. The layout is installed
    // before the first render(), which adds its content through layout().
    setObjectName(QStringLiteral("pastReportPanel"));
    closedDayPartsColumn(this);
    connect(m_view, &StateHolderBase::changed, this, [this] { render(); });
    render();
}

// Shows exactly one content widget, chosen in a fixed order: a failed read, still loading, sealed,
// void, and last a day that is missing here. The old content is hidden and deleted later, because
// the change may have come from a button inside it.
void PastReportPanel::render() {
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    const PastReportState state = m_view->state();
    const auto& value = state.report;
    if (value.hasError()) {
        showMessage(closed_day_view::failedReadMessage(m_date));
        return;
    }
    // No error and no value yet means that the read is still running.
    const PastReport* report = value.valueOrNull();
    if (!report) {
        m_content = new PosSpinner(Roles::accent.base);
        layout()->addWidget(m_content);
        layout()->setAlignment(m_content, Qt::AlignCenter);
        return;
    }
    if (const auto* sealed = std::get_if<PastReportSealed>(report)) {
        // The true marks the report as past, so the panel inside gets the back button in place of
        // the actions for today.
        m_content = new ClosedDayPanel(m_container, sealed->report, true);
        layout()->addWidget(m_content);
        return;
    }
    if (std::holds_alternative<PastReportVoid>(*report)) {
        showMessage(closed_day_view::voidMessage(m_date));
        return;
    }
    // Only an idle sync starts the catch-up, so renders during or after it don't start another.
    // The call waits for the next turn of the event loop: a change signalled from inside it would
    // otherwise enter render() again before the message below is in place, and two contents could
    // end up in the layout.
    if (state.sync == PastReportSync::idle) {
        QPointer<PastReportPanel> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) {
                self->m_view->catchUp();
            }
        });
    }
    showMessage(closed_day_view::missingMessage(m_date, state.sync));
}

// Expects the previous content to be gone already, as render() sees to, since it overwrites
// m_content without looking at it.
void PastReportPanel::showMessage(const PastDayMessage& m) {
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("pastDayMessage"));
    auto* column = closedDayPartsColumn(m_content, 12);
    auto* title = closedDayPartsText(m.title, AppText::sans(18).withWeight(800).withColor(T::ink),
                                     "pastDayMessageTitle");
    title->setAlign(TextBlock::Align::center);
    column->addWidget(title);
    if (m.busy) {
        column->addWidget(new PosSpinner(Roles::accent.base), 0, Qt::AlignHCenter);
    }
    column->addWidget(eod_parts::note(m.message, m.warn, QStringLiteral("pastDayMessageNote")));
    QPointer<PastReportPanel> self(this);
    // The retry runs the same catchUp() that starts by itself for a missing day.
    if (m.retry) {
        column->addWidget(eod_parts::navButton(
            QStringLiteral("إعادة المحاولة"), PosIcon::refresh,
            [self] {
                if (self) {
                    self->m_view->catchUp();
                }
            },
            false, QStringLiteral("pastDayRetry")));
    }
    ProviderContainer* box = &m_container;
    column->addWidget(eod_parts::navButton(
        QStringLiteral("رجوع"), std::nullopt,
        [box] { box->read(viewedReportDateProvider).clear(); }, false,
        QStringLiteral("pastDayBack")));
    column->addStretch(1);
    layout()->addWidget(m_content);
}

}  // namespace velora
