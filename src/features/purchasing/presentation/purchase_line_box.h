#pragma once

#include "features/purchasing/application/purchase_line_boxes.h"

#include <QRect>
#include <QWidget>

#include <functional>

namespace velora {

class FormattedLineEdit;
class PosCalendarButton;

// One typed box of a purchase line (the table row's cells and the line
// card's fields): a rounded box, 32 high, holding a line edit that passes the
// box's rules on every edit, and for the expiry a calendar button at its end.
// Tints, strongest first: accent and changed (a new selling price), accent,
// warning, plain.
class PurchaseLineBox : public QWidget {
    Q_OBJECT
public:
    enum class Tint { plain, warning, accent, changed };

    PurchaseLineBox(LineBox box, std::function<void(QRect)> onPick = {}, QWidget* parent = nullptr);

    LineBox box() const { return m_box; }
    FormattedLineEdit* edit() const { return m_edit; }
    QString text() const;
    // Replaces the text without passing it to the form.
    void setTextQuietly(const QString& text);
    void setHint(const QString& hint);
    void setTint(Tint tint);
    Tint tint() const { return m_tint; }
    void setBoxHeight(int height);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The text after an edit by the person, once the box's rules have run.
    void edited(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LineBox m_box;
    FormattedLineEdit* m_edit;
    PosCalendarButton* m_pick = nullptr;
    Tint m_tint = Tint::plain;
    int m_height = 32;
    bool m_quiet = false;
};

}  // namespace velora
