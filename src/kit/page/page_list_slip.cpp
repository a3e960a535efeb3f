/*
 * Builds the list and slip columns once and moves the same two widgets between a sticky aside and
 * a plain stack whenever arrange() runs, so what the page put in the holders survives a change of
 * form. Until the first arrange() the columns have no parent, which is why the destructor may have
 * to delete them.
 */
#include "kit/page/page_list_slip.h"

#include "kit/page/sticky_aside.h"
#include "kit/theme/display_scale.h"

namespace velora {

PageListSlip::PageListSlip(QWidget* table, QWidget* parent) : QWidget(parent) {
    m_listColumn = new QWidget;
    auto* listColumn = new QVBoxLayout(m_listColumn);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(dpi(12));
    m_empty = new QVBoxLayout;
    m_empty->setContentsMargins(0, 0, 0, 0);
    listColumn->addLayout(m_empty);
    listColumn->addWidget(table);
    listColumn->addStretch(1);
    m_slipColumn = new QWidget;
    m_slipHolder = new QVBoxLayout(m_slipColumn);
    m_slipHolder->setContentsMargins(0, 0, 0, 0);

    m_content = new QVBoxLayout(this);
    m_content->setContentsMargins(0, 0, 0, 0);
}

PageListSlip::~PageListSlip() {
    // Columns not yet arranged have no parent to take them.
    if (!m_listColumn->parent())
        delete m_listColumn;
    if (!m_slipColumn->parent())
        delete m_slipColumn;
}

void PageListSlip::arrange(bool beside, bool slipShown) {
    while (QLayoutItem* item = m_content->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            if (w != m_listColumn && w != m_slipColumn) {
                // The sticky aside of the other arrangement: hand its columns
                // back first.
                m_listColumn->setParent(nullptr);
                m_slipColumn->setParent(nullptr);
                w->deleteLater();
            }
        }
        // takeAt() hands over the layout item; deleting it leaves its widget alive.
        delete item;
    }
    if (beside) {
        m_content->addWidget(new StickyAside(m_listColumn, m_slipColumn, 320, 16));
    } else {
        m_content->addWidget(m_listColumn);
        m_content->addWidget(m_slipColumn);
    }
    // setParent(nullptr) hides a widget, so a column taken back from an aside has to be shown
    // again.
    m_listColumn->show();
    m_slipColumn->setVisible(slipShown);
}

}  // namespace velora
