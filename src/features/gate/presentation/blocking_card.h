#pragma once

#include "app/kit/pos_icon.h"

#include <QString>
#include <QWidget>

namespace velora::gate {

// The tone of a blocking card, which picks its icon tile's colours: brand
// teal, orange (blocked) or red.
enum class BlockingTone { info, blocked, danger };

// A whole page on the sign-in frame's background that shows one centred,
// scrollable white card: an icon tile coloured by the tone, the title, the
// text, and under everything the page's action part (a link, say). It stops
// the way forward and explains why.
class BlockingCard : public QWidget {
    Q_OBJECT
public:
    BlockingCard(QString title, QString text, PosIcon icon, BlockingTone tone,
                 QWidget* action = nullptr, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Card;
    void applyScale();

    QString m_title;
    QString m_text;
    QWidget* m_scrollContent = nullptr;
    Card* m_card = nullptr;
    QWidget* m_tile = nullptr;
    QWidget* m_textBlock = nullptr;
};

}  // namespace velora::gate
