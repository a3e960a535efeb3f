/*
 * Builds the two confirmation dialogs of a stock transfer, one asked before sending and one before
 * receiving. Each public function hands showPosModal a builder that holds its own copy of the
 * request; the builder is given the route the dialog stands on and puts figures, notes and a
 * footer together into one page. The buttons talk to that route alone: the back button dismisses
 * it, the confirm button closes it with a typed result, and the caller hears of either through
 * onResult. The two page builders share the helpers for gaps, figure rows and the outer modal.
 */
#include "features/inventory/presentation/transfer_dialogs.h"

#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/sale/batch_number.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

// Scales the height itself, so callers pass the plain design number, such as 14, and must not put
// it through dpi() first.
QWidget* transferDialogGap(int height) {
    auto* space = new QWidget;
    space->setFixedHeight(dpi(height));
    return space;
}

// The label and value rows of a dialog, the last without its hairline.
QWidget* transferFigures(const QList<std::tuple<const char*, QString, QString, bool>>& rows) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        // The tuple holds, in order, the object name, the label, the value and whether the value
        // takes the accent colour.
        const auto& [name, label, value, emphasised] = rows[i];
        ModalKeyValueOptions options;
        // With five rows, index 4 is the last; a single row is first and last at once.
        options.last = i == rows.size() - 1;
        if (emphasised)
            options.color = Roles::accent.base;
        auto* kv = new ModalKeyValue(label, value, options);
        kv->setObjectName(QString::fromLatin1(name));
        column->addWidget(kv);
    }
    return box;
}

// Wraps the modal in a plain page with no margins. The modal is a child of the page, and the page
// is returned without a parent, so whoever receives it must take it over. The object name goes on
// the modal, not on the page.
QWidget* transferDialogPage(const QString& title, PosIcon icon, const QString& subtitle,
                            QList<QWidget*> body, PosModalFooter* footer, const char* name) {
    PosModalOptions options;
    options.subtitle = subtitle;
    options.size = PosModalSize::sm;
    auto* page = new QWidget;
    auto* modal = new PosModal(title, icon, std::move(body), footer, options, page);
    modal->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(modal);
    return page;
}

// Reads `send` while building and at no later time: the button callbacks capture guarded pointers
// and not the request, so the reference need not outlive this call.
QWidget* transferSendPage(OverlayRoute& route, const TransferSendConfirm& send) {
    // Turns null when the route is destroyed, so a button pressed after that does nothing instead
    // of reaching a dead object.
    QPointer<OverlayRoute> alive(&route);
    QList<QWidget*> body;
    // The figures are isolated one by one so that their digits keep their own order within
    // right-to-left text; the currency suffix is joined on outside the isolated part.
    body.append(transferFigures({
        {"transferSendFrom", QStringLiteral("من مخزن"), send.fromName, false},
        {"transferSendTo", QStringLiteral("إلى مخزن"), send.toName, false},
        {"transferSendLines", QStringLiteral("عدد الأسطر"), isolate(Iqd::format(send.lineCount)),
         false},
        {"transferSendUnits", QStringLiteral("مجموع الوحدات"), isolate(Iqd::format(send.units)),
         false},
        {"transferSendValue", QStringLiteral("القيمة بالكلفة"),
         isolate(Iqd::format(send.value)) + QStringLiteral(" د.ع"), true},
    }));
    body.append(transferDialogGap(14));
    auto* note = new ModalTextArea(QStringLiteral("مع سائق التوصيل…"), 3);
    note->setObjectName(QStringLiteral("transferSendNote"));
    ModalFieldOptions field;
    field.label = QStringLiteral("ملاحظة");
    field.help = QStringLiteral("اختيارية — تُحفظ مع عملية النقل");
    body.append(new ModalField(note, field));
    body.append(transferDialogGap(12));
    body.append(new ModalNote(QStringLiteral("تخرج الكميات من ") + send.fromName +
                                  QStringLiteral(" وتدخل ") + send.toName +
                                  QStringLiteral(" في اللحظة نفسها."),
                              Tone::accent, PosIcon::alert));

    auto* back = new PosModalButton(
        QStringLiteral("رجوع"),
        [alive] {
            if (alive)
                alive->dismiss();
        },
        Tone::plain);
    back->setObjectName(QStringLiteral("transferSendBack"));
    // The note is read when the button is pressed, not now, so the field needs a guard of its own
    // beside the one for the route.
    QPointer<ModalTextArea> noteAlive(note);
    auto* confirm = new PosModalButton(
        QStringLiteral("نقل الآن"),
        [alive, noteAlive] {
            // A note of spaces alone is trimmed to an empty string but still comes back as a
            // result, which the caller can tell from a dismissal, where there is no result.
            if (alive && noteAlive)
                alive->closeWith(TransferSendResult{noteAlive->text().trimmed()});
        },
        Tone::accent, PosIcon::check);
    confirm->setObjectName(QStringLiteral("transferSendConfirm"));
    confirm->setDefault(true);
    return transferDialogPage(QStringLiteral("تنفيذ النقل"), PosIcon::truck,
                              send.fromName + QStringLiteral(" ← ") + send.toName, body,
                              new PosModalFooter({confirm, back}), "transferSendDialog");
}

// Lays out what was sent, then a row for each line carried, with nothing to edit: the answer is a
// plain yes or a dismissal. `doc` refers into `receive` and is used during building only; no
// callback captures it.
QWidget* transferReceivePage(OverlayRoute& route, const TransferReceiveConfirm& receive) {
    QPointer<OverlayRoute> alive(&route);
    const TransferDoc& doc = receive.doc;
    QList<QWidget*> body;
    // Shows the date alone, or the date, a dot and the sender's name when the document has one.
    QString sent = doc.businessDate;
    if (doc.createdByName)
        sent += QStringLiteral(" · ") + *doc.createdByName;
    body.append(transferFigures({
        {"transferReceiveNumber", QStringLiteral("رقم النقل"),
         isolate(doc.docNo, {.leftToRight = true}), false},
        {"transferReceiveSent", QStringLiteral("أُرسل في"), sent, false},
        {"transferReceiveLines", QStringLiteral("الأسطر"), isolate(Iqd::format(doc.lineCount)),
         false},
        {"transferReceiveUnits", QStringLiteral("الكميات المرسلة"),
         isolate(Iqd::format(doc.units)) + QStringLiteral(" وحدة"), true},
    }));
    body.append(transferDialogGap(14));
    body.append(new TextBlock(QStringLiteral("المحتوى"),
                              AppText::sans(12).withWeight(700).withColor(Roles::ink.soft)));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("transferReceiveList"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, dpi(4), 0, 0);
    rows->setSpacing(dpi(6));
    for (const TransferLine& line : receive.lines) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("transferReceiveLine"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(dpi(10));
        auto* names = new QWidget;
        auto* column = new QVBoxLayout(names);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new TextBlock(
            line.productName, AppText::sans(12.5).withWeight(700).withColor(Roles::ink.strong)));
        auto* batch =
            new TextBlock(QStringLiteral(" · دفعة ") +
                              isolate(displayBatchNumber(line.batchNumber, line.receivedAt)),
                          AppText::sans(11).withWeight(500).withColor(Roles::ink.soft));
        batch->setSingleLine(true);
        column->addWidget(batch);
        // The column's own width wish is ignored and it stretches into what the row has left, so a
        // long product name gives way to the quantity beside it.
        names->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(names, 1);
        // A line with a pack is worded by that pack; without one the bare number is shown.
        const QString quantity =
            line.pack ? line.pack->formatShort(line.quantity) : Iqd::format(line.quantity);
        h->addWidget(new TextBlock(isolate(quantity), AppText::sans(12.5).withWeight(700).withColor(
                                                          Roles::ink.strong)),
                     0, Qt::AlignVCenter);
        rows->addWidget(row);
    }
    body.append(list);
    body.append(transferDialogGap(12));
    body.append(new ModalNote(
        QStringLiteral("الكميات تُؤخذ كما أُرسلت ولا تُعاد كتابتها. إن وصل أقل، فذاك نقص يُحقَّق "
                       "فيه: استلم النقل كاملاً ثم سجّل الفرق تالفاً في ") +
            doc.toName + QStringLiteral(" — تبقى الواقعتان ظاهرتين بدل أن تبتلع إحداهما الأخرى."),
        Tone::accent, PosIcon::alert));

    auto* back = new PosModalButton(
        QStringLiteral("رجوع"),
        [alive] {
            if (alive)
                alive->dismiss();
        },
        Tone::plain);
    back->setObjectName(QStringLiteral("transferReceiveBack"));
    auto* confirm = new PosModalButton(
        transfers_view::receiveLabel(doc.units),
        [alive] {
            // False is not sent from here: the dialog closes with true or, when dismissed, with an
            // empty optional.
            if (alive)
                alive->closeWith(true);
        },
        Tone::accent, PosIcon::check);
    confirm->setObjectName(QStringLiteral("transferReceiveConfirm"));
    confirm->setDefault(true);
    return transferDialogPage(QStringLiteral("تأكيد استلام نقل"), PosIcon::check,
                              doc.fromName + QStringLiteral(" ← ") + doc.toName, body,
                              new PosModalFooter({confirm, back}), "transferReceiveDialog");
}

}  // namespace

// The request is copied into the builder, so the page does not depend on the caller's object,
// however late the builder runs.
OverlayRoute* showSendTransferDialog(
    QWidget* context, TransferSendConfirm send,
    std::function<void(std::optional<TransferSendResult>)> onResult) {
    return showPosModal<TransferSendResult>(
        context, [send](OverlayRoute& route) -> QWidget* { return transferSendPage(route, send); },
        std::move(onResult));
}

// Takes its request by copy for the same reason as the send dialog. The result type given to
// showPosModal must match the type passed to closeWith() in the page, here bool.
OverlayRoute* showReceiveTransferDialog(QWidget* context, TransferReceiveConfirm receive,
                                        std::function<void(std::optional<bool>)> onResult) {
    return showPosModal<bool>(
        context,
        [receive](OverlayRoute& route) -> QWidget* { return transferReceivePage(route, receive); },
        std::move(onResult));
}

}  // namespace velora
