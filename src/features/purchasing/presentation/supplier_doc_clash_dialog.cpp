#include "features/purchasing/presentation/supplier_doc_clash_dialog.h"

#include "core/providers/provider_container.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/purchasing/application/purchase_dialog_sources.h"
#include "kit/controls/pos_spinner.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"

#include <QVBoxLayout>

namespace velora {

namespace {

// The parts of the paper posted so far, each with its number, day and total.
class SupplierDocClashParts : public QWidget {
public:
    SupplierDocClashParts(ProviderContainer& container, const QString& supplierId,
                          const QString& supplierDocNo)
        : m_column(new QVBoxLayout(this)) {
        setObjectName(QStringLiteral("docClashParts"));
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(4);
        auto* parts = new SupplierDocPartsHolder(container, supplierId, supplierDocNo, this);
        connect(parts, &StateHolderBase::changed, this,
                [this, parts, supplierDocNo] { show(supplierDocNo, parts->state()); });
        show(supplierDocNo, parts->state());
    }

private:
    void show(const QString& docNo, const AsyncValue<QList<SupplierDocPart>>& value) {
        clearLayout(m_column);
        const auto* parts = value.valueOrNull();
        if (!parts) {
            if (!value.hasError())
                m_column->addWidget(new PosSpinner(Roles::accent.base, 2.4, 22), 0,
                                    Qt::AlignHCenter);
            return;
        }
        const int count = int(parts->size());
        for (int i = 0; i < count; ++i) {
            const SupplierDocPart& part = parts->at(i);
            ModalKeyValueOptions options;
            options.last = i == count - 1;
            auto* row = new ModalKeyValue(
                isolate(supplierDocPartLabel(docNo, part.part, count)) + QStringLiteral(" · ") +
                    isolate(part.docNo, {.leftToRight = true}),
                isolate(part.businessDate, {.leftToRight = true}) + QStringLiteral(" · ") +
                    Iqd::withSymbol(part.totalIqd),
                options);
            row->setObjectName(QStringLiteral("docClashPart"));
            m_column->addWidget(row);
        }
    }

    QVBoxLayout* m_column;
};

// Opens the dialog outside the coroutine that waits for it.
QCoro::Task<std::optional<bool>> supplierDocClashOpen(QWidget* context,
                                                      ProviderContainer& container,
                                                      const QString& supplierId,
                                                      const QString& supplierDocNo,
                                                      const QString& supplierName) {
    ProviderContainer* c = &container;
    return showPosModal<bool>(
        context, [c, supplierId, supplierDocNo, supplierName](OverlayRoute& route) -> QWidget* {
            auto* further = new PosModalButton(
                QStringLiteral("متابعة كجزء إضافي"), [&route] { route.closeWith(true); },
                PosModalButtonOptions{Tone::accent, PosIcon::check});
            further->setObjectName(QStringLiteral("docClashContinue"));
            auto* stop = new PosModalButton(
                QStringLiteral("إيقاف"), [&route] { route.closeWith(false); },
                PosModalButtonOptions{Tone::plain});
            stop->setObjectName(QStringLiteral("docClashStop"));
            // Stopping is the safe answer to Enter.
            stop->setDefault(true);
            auto* message = new TextBlock(
                QStringLiteral("رقم القائمة ") + isolate(supplierDocNo, {.leftToRight = true}) +
                    QStringLiteral(" مُدخل مسبقاً للمذخر ") + isolate(supplierName) +
                    QStringLiteral(". هل هذه البضاعة جزء آخر من القائمة نفسها؟"),
                AppText::sans(13.5).withLineHeight(1.5));
            message->setMaxLines(4);
            message->setObjectName(QStringLiteral("docClashMessage"));
            PosModalOptions options;
            options.tone = Tone::warn;
            options.size = PosModalSize::sm;
            auto* modal =
                new PosModal(QStringLiteral("القائمة مُدخلة مسبقاً"), PosIcon::warn,
                             {message, new SupplierDocClashParts(*c, supplierId, supplierDocNo)},
                             new PosModalFooter({further, stop}), options);
            modal->setObjectName(QStringLiteral("docClashModal"));
            return modal;
        });
}

}  // namespace

QCoro::Task<bool> showSupplierDocClash(QWidget* context, ProviderContainer& container,
                                       QString supplierDocNo, QString supplierId,
                                       QString supplierName) {
    auto answer = supplierDocClashOpen(context, container, supplierId, supplierDocNo, supplierName);
    return answerOr(std::move(answer), false);
}

}  // namespace velora
