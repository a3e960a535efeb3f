/*
 * Builds the sync part of the settings: cards for status, comparison with the backend, queue and
 * this terminal, plus a review card and error notes when the view asks for them. The view holder
 * owns the state; its change signal leads to show, which discards the old widgets and lays out new
 * ones from a SyncSettingsView. Buttons, switches and the code field only call back into the
 * holder. Because widgets do not survive a change, typed text comes back from the view, while
 * focus and cursor position are saved before the rebuild and put back through object names.
 */
#include "features/sync/presentation/sync_settings_section.h"

#include "core/utils/async.h"
#include "features/sync/application/sync_settings_view.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_text_field.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/settings/setting_controls.h"
#include "kit/settings/setting_row.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

// Plain and danger have no colour of their own here and end up muted, as does a value outside the
// enumeration. Unlike the push section's mapping, accent does have one, the brand colour.
QColor syncSectionColour(Tone tone) {
    switch (tone) {
        case Tone::muted:
            return T::muted;
        case Tone::ok:
            return T::greenDeep;
        case Tone::accent:
            return T::brand;
        case Tone::warn:
            return T::orangeDeep;
        case Tone::plain:
        case Tone::danger:
            break;
    }
    return T::muted;
}

// Names both the row and its value from one stem: "syncPending" gives a row syncPending and a
// value syncPendingValue. Stems must therefore differ within the section for a lookup by name to
// be unambiguous.
QWidget* syncSectionRow(const SyncRowView& row, const QString& name) {
    auto* value = new SettingValue(row.value, syncSectionColour(row.tone), false, row.ltr);
    value->setObjectName(name + QStringLiteral("Value"));
    auto* widget = new SettingRow(row.label, row.hint, value, row.warning);
    widget->setObjectName(name);
    return widget;
}

// A box 16 in from the card's sides holding `parts` top to bottom.
QWidget* syncSectionPadded(const QList<QWidget*>& parts, int top = 12, int bottom = 14) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(dpi(16), dpi(top), dpi(16), dpi(bottom));
    layout->setSpacing(dpi(8));
    for (QWidget* part : parts)
        layout->addWidget(part);
    return box;
}

// An empty onTap is how callers pass a button that must not act at the moment; the label and icon
// are still shown. The name is also what show uses to give the focus back after a rebuild.
PageButton* syncSectionButton(const QString& label, PosIcon icon, Tone kind,
                              std::function<void()> onTap, const char* name) {
    PageButtonOptions options;
    options.label = label;
    options.icon = icon;
    options.kind = kind;
    options.onTap = std::move(onTap);
    auto* button = new PageButton(options);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

TextBlock* syncSectionSmall(const QString& text, const QColor& colour, const char* name) {
    auto* block = new TextBlock(text, AppText::sans(12).withColor(colour));
    block->setObjectName(QString::fromLatin1(name));
    return block;
}

QWidget* syncSectionNote(const QString& text, const char* name) {
    auto* note = new SettingNote(text, PosIcon::alert, Tone::warn);
    note->setObjectName(QString::fromLatin1(name));
    return note;
}

// Escape in the code field cancels the confirmation.
class SyncSectionEscape : public QObject {
public:
    // The parent owns the filter. Passing the field whose editor is watched ties the filter's
    // lifetime to that field, so each rebuild's filter goes away with its own field.
    SyncSectionEscape(QObject* parent, std::function<void()> onEscape)
        : QObject(parent), m_onEscape(std::move(onEscape)) {}

protected:
    // Returning true consumes the Escape press, so neither the editor nor a widget around it acts
    // on the same key. Other events go on to the base class untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_onEscape();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEscape;
};

}  // namespace

// The column is set up before the first show, which clears it straight away. From then on each
// change signal reads the holder's current state afresh, so no copy of the view is kept here.
SyncSettingsSection::SyncSettingsSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_view(new SyncSettingsViewHolder(container, this)) {
    setObjectName(QStringLiteral("syncSettingsSection"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(dpi(16));
    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    show(m_view->state());
}

void SyncSettingsSection::show(const SyncSettingsView& v) {
    // The focused part is found again by its name after the rebuild.
    QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused && isAncestorOf(focused);
    QString focusName;
    // Stays at -1 unless a line edit has the focus; the restore at the end uses that to leave the
    // cursor alone.
    int cursor = -1;
    if (hadFocus) {
        // The focus may sit on an unnamed inner widget, so the walk goes up to the nearest named
        // ancestor. It stops at the section itself, whose name would not point to any part.
        QWidget* named = focused;
        while (named && named != this && named->objectName().isEmpty())
            named = named->parentWidget();
        // The code field holds the only line edit this section creates, so its fixed name is used
        // directly. It must match the name given to the editor below.
        if (auto* edit = qobject_cast<QLineEdit*>(focused)) {
            cursor = edit->cursorPosition();
            focusName = QStringLiteral("syncRebuildCodeEdit");
        } else if (named && named != this) {
            focusName = named->objectName();
        }
    }
    // The parts going keep no name, so a lookup by name finds only the new ones.
    for (QObject* old : findChildren<QObject*>())
        old->setObjectName(QString());
    // Comes after focus, cursor and names have been dealt with, as all three are read from or
    // written to the old widgets.
    clearLayout(m_column);
    QPointer<SyncSettingsViewHolder> holder(m_view);

    // Status.
    PageCardOptions statusOptions;
    statusOptions.title = QStringLiteral("حالة المزامنة");
    statusOptions.icon = PosIcon::refresh;
    auto* status = new PageCard(statusOptions);
    status->setObjectName(QStringLiteral("syncStatusCard"));
    for (QWidget* part :
         settingRows({syncSectionRow(v.connection, QStringLiteral("syncConnection")),
                      syncSectionRow(v.firstSync, QStringLiteral("syncFirstPull")),
                      syncSectionRow(v.lastSync, QStringLiteral("syncLastContact"))}))
        status->addChild(part);
    status->addChild(new SettingDivider);
    // With syncNowEnabled false the button gets an empty function and so has nothing to call. The
    // verify, rebuild and confirm buttons below are switched off the same way.
    status->addChild(
        syncSectionPadded({syncSectionButton(v.syncNowLabel, PosIcon::refresh, Tone::accent,
                                             v.syncNowEnabled ? std::function<void()>([holder] {
                                                 if (holder)
                                                     holder->syncNow();
                                             })
                                                              : std::function<void()>(),
                                             "syncNowButton")}));
    m_column->addWidget(status);

    // The comparison with the backend.
    auto* divergence = new PageCard;
    divergence->setObjectName(QStringLiteral("syncDivergenceCard"));
    QList<QWidget*> rows{syncSectionRow(v.verdict, QStringLiteral("syncVerdict"))};
    if (v.lastCheck)
        rows.append(syncSectionRow(*v.lastCheck, QStringLiteral("syncLastCheck")));
    // The deltas have no fixed names, so they are numbered by position: two deltas become
    // syncDelta-0 and syncDelta-1. A name thus stands for a place in the list, not for a
    // particular delta.
    int n = 0;
    for (const SyncRowView& delta : v.deltas) {
        rows.append(syncSectionRow(delta, QStringLiteral("syncDelta-") + QString::number(n++)));
    }
    for (QWidget* part : settingRows(rows))
        divergence->addChild(part);
    divergence->addChild(new SettingDivider);
    // The verification is started without being waited for, so the tap returns at once and its
    // outcome reaches the page through a later state. A verifyError in that state adds a line
    // under the button.
    QList<QWidget*> verifyParts{syncSectionButton(v.verifyLabel, PosIcon::refresh, Tone::plain,
                                                  v.verifyEnabled ? std::function<void()>([holder] {
                                                      if (holder)
                                                          runUnawaited(holder->verify());
                                                  })
                                                                  : std::function<void()>(),
                                                  "syncVerifyButton")};
    if (v.verifyError)
        verifyParts.append(syncSectionSmall(*v.verifyError, T::orangeDeep, "syncVerifyError"));
    divergence->addChild(syncSectionPadded(verifyParts));
    if (v.rebuildShown) {
        divergence->addChild(new SettingDivider);
        QList<QWidget*> parts{syncSectionButton(v.rebuildLabel, PosIcon::download, Tone::warn,
                                                v.rebuildEnabled ? std::function<void()>([holder] {
                                                    if (holder)
                                                        holder->askRebuild();
                                                })
                                                                 : std::function<void()>(),
                                                "syncRebuildButton")};
        if (v.rebuildMessage)
            parts.append(syncSectionSmall(*v.rebuildMessage, T::muted, "syncRebuildMessage"));
        // The confirmation is drawn inside the rebuild block, so it can appear only while
        // rebuildShown is also true.
        if (v.confirm) {
            auto* prompt = new SettingNote(v.confirm->prompt, PosIcon::alert, Tone::warn);
            prompt->setObjectName(QStringLiteral("syncRebuildPrompt"));
            parts.append(prompt);
            ModalTextFieldOptions fieldOptions;
            fieldOptions.hint = QStringLiteral("رمز الجهاز");
            fieldOptions.ltr = true;
            fieldOptions.error = v.confirm->error.has_value();
            fieldOptions.onSubmitted = [holder](const QString&) {
                if (holder)
                    runUnawaited(holder->confirmRebuild());
            };
            auto* field = new ModalTextField(fieldOptions);
            field->setObjectName(QStringLiteral("syncRebuildCode"));
            field->edit()->setObjectName(QStringLiteral("syncRebuildCodeEdit"));
            // The new field starts empty, so the text typed so far is put back from the view. The
            // handler for typing is connected only after this.
            field->setText(v.confirm->typed);
            field->edit()->installEventFilter(new SyncSectionEscape(field, [holder] {
                if (holder)
                    holder->cancelRebuild();
            }));
            // textEdited reports edits by the user and not text set by code, so refilling the
            // field during a rebuild does not feed back into the holder as if it had been typed.
            connect(field->edit(), &QLineEdit::textEdited, field, [holder](const QString& text) {
                if (holder)
                    holder->setTypedCode(text);
            });
            parts.append(field);
            if (v.confirm->error)
                parts.append(
                    syncSectionSmall(*v.confirm->error, T::orangeDeep, "syncRebuildCodeError"));
            auto* buttons = new QWidget;
            auto* buttonRow = new QHBoxLayout(buttons);
            buttonRow->setContentsMargins(0, 0, 0, 0);
            buttonRow->setSpacing(dpi(8));
            buttonRow->addWidget(
                syncSectionButton(QStringLiteral("أعد البناء"), PosIcon::download, Tone::warn,
                                  v.confirm->confirmEnabled ? std::function<void()>([holder] {
                                      if (holder)
                                          runUnawaited(holder->confirmRebuild());
                                  })
                                                            : std::function<void()>(),
                                  "syncRebuildConfirm"));
            buttonRow->addWidget(syncSectionButton(
                QStringLiteral("إلغاء"), PosIcon::close, Tone::plain,
                [holder] {
                    if (holder)
                        holder->cancelRebuild();
                },
                "syncRebuildCancel"));
            // The stretch takes up the spare width and keeps the two buttons together at the
            // leading edge.
            buttonRow->addStretch(1);
            parts.append(buttons);
        }
        divergence->addChild(syncSectionPadded(parts));
    }
    m_column->addWidget(divergence);

    // The queue.
    auto* queue = new PageCard;
    queue->setObjectName(QStringLiteral("syncQueueCard"));
    for (QWidget* part : settingRows({syncSectionRow(v.pending, QStringLiteral("syncPending")),
                                      syncSectionRow(v.held, QStringLiteral("syncHeld"))}))
        queue->addChild(part);
    m_column->addWidget(queue);

    // This button has no enabled flag; when there is nothing to review, the card is left out
    // altogether.
    if (v.reviewShown) {
        auto* review = new PageCard;
        review->setObjectName(QStringLiteral("syncReviewCard"));
        auto* button = syncSectionButton(
            QStringLiteral("مراجعة الحجر"), PosIcon::warn, Tone::warn,
            [holder] {
                if (holder)
                    holder->review();
            },
            "syncReviewButton");
        auto* row = new SettingRow(
            QStringLiteral("مراجعة العمليات الموقوفة"),
            QStringLiteral("افتح الشاشة لتقرأ سبب الرفض لكل عملية وتقرر: إعادة المحاولة أو "
                           "الإلغاء نهائياً."),
            button, true);
        row->setObjectName(QStringLiteral("syncReviewRow"));
        review->addChild(row);
        m_column->addWidget(review);
    }

    // This terminal.
    auto* terminal = new PageCard;
    terminal->setObjectName(QStringLiteral("syncTerminalCard"));
    auto* autoSwitch = new SettingSwitch(v.autoClose, [holder](bool on) {
        if (holder)
            holder->setAutoClose(on);
    });
    autoSwitch->setObjectName(QStringLiteral("syncAutoCloseSwitch"));
    auto* autoRow = new SettingRow(
        QStringLiteral("يغلق اليوم تلقائياً من هذا الجهاز"),
        QStringLiteral("يختم الأيام السابقة التي أُقفل آخر درج فيها على هذا الجهاز، بعد أن "
                       "يتصل بالإنترنت ويستلم آخر البيانات. آمن على كل الأجهزة معاً."),
        autoSwitch);
    autoRow->setObjectName(QStringLiteral("syncAutoClose"));
    for (QWidget* part : settingRows(
             {syncSectionRow(v.terminalCode, QStringLiteral("syncTerminalCode")),
              syncSectionRow(v.localDatabase, QStringLiteral("syncLocalDatabase")), autoRow}))
        terminal->addChild(part);
    m_column->addWidget(terminal);

    // Upload and download errors are independent, so neither, one or both notes can follow the
    // terminal card, upload first.
    if (v.uploadErrorNote)
        m_column->addWidget(syncSectionNote(*v.uploadErrorNote, "syncUploadErrorNote"));
    if (v.downloadErrorNote)
        m_column->addWidget(syncSectionNote(*v.downloadErrorNote, "syncDownloadErrorNote"));

    // The code field takes the focus when the confirmation opens.
    const bool confirmOpened = v.confirm && !m_confirmShown;
    m_confirmShown = v.confirm.has_value();
    if (confirmOpened) {
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("syncRebuildCodeEdit")))
            edit->setFocus(Qt::OtherFocusReason);
    } else if (hadFocus && !focusName.isEmpty()) {
        // A part that was not built again, such as syncRebuildCancel once the confirmation has
        // closed, is not found and no focus is set.
        if (auto* again = findChild<QWidget*>(focusName)) {
            again->setFocus(Qt::OtherFocusReason);
            // Puts the cursor back where the user was editing. Inserting 9 after the second
            // character of 1234 gives 12934 with the cursor at 3; if that edit causes a rebuild,
            // the refilled field is set to 3 again, so the next character lands after the 9 and
            // not at the end.
            if (auto* edit = qobject_cast<QLineEdit*>(again); edit && cursor >= 0)
                edit->setCursorPosition(cursor);
        }
    }
}

}  // namespace velora
