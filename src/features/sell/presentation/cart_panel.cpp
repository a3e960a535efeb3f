#include "features/sell/presentation/cart_panel.h"

#include "core/providers/provider_container.h"
#include "domain/common/iqd.h"
#include "features/sell/application/cart_providers.h"
#include "kit/text/text_block.h"
#include "kit/theme/tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velora {

CartPanel::CartPanel(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("cartPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    column->addWidget(new TextBlock(QStringLiteral("الفاتورة"),
                                    AppText::sans(15).withWeight(800).withColor(T::ink)));
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(6);
    column->addLayout(m_lines);
    column->addStretch(1);
    m_total = new TextBlock(QString(), AppText::mono(15).withWeight(800).withColor(T::ink));
    m_total->setObjectName(QStringLiteral("cartPanelTotal"));
    column->addWidget(m_total);
    container.listen(cartProvider, this, [this](const auto&) { refresh(); });
    container.listen(cartTotalsProvider, this, [this](const auto&) { refresh(); });
    refresh();
}

void CartPanel::refresh() {
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->deleteLater();
        }
        delete item;
    }
    const CartState cart = m_container.read(cartProvider).state();
    if (cart.isEmpty()) {
        auto* empty = new TextBlock(QStringLiteral("السلة فارغة — اختر منتجاً"),
                                    AppText::sans(13).withColor(T::muted));
        empty->setObjectName(QStringLiteral("cartPanelEmpty"));
        m_lines->addWidget(empty);
    }
    for (const CartLine& line : cart.lines) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("cartPanelLine"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* name = new TextBlock(line.productName + QStringLiteral(" × ") + Iqd::format(line.qty),
                                   AppText::sans(13).withWeight(700).withColor(T::ink2));
        name->setSingleLine(true);
        h->addWidget(name, 1);
        h->addWidget(new TextBlock(Iqd::format(line.grossIqd()),
                                   AppText::mono(13).withWeight(800).withColor(T::ink)));
        m_lines->addWidget(row);
    }
    m_total->setText(QStringLiteral("المجموع ") +
                     Iqd::withSymbol(m_container.read(cartTotalsProvider).totalIqd));
}

}  // namespace velora
