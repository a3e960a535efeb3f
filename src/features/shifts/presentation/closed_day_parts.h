#pragma once

#include "features/shifts/application/closed_day_view.h"
#include "kit/icon/pos_icon.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPlainTextEdit;
class QVBoxLayout;

namespace velora {

class ModalTextField;
class PageButton;
class PageChip;
class ProviderContainer;

// The day-close page's shared parts: its note strip and its buttons.
namespace eod_parts {

// A framed strip with a small icon and the text: plain, or orange with the
// alert icon for a warning.
QWidget* note(const QString& text, bool warn, const QString& objectName = {});
// Enabled exactly when it has an action; primary is brand blue.
PageButton* navButton(const QString& label, std::optional<PosIcon> icon,
                      std::function<void()> onTap, bool primary, const QString& objectName);

}  // namespace eod_parts

// The 32/48-column text of the Z report, opened from its header.
class ZPrintPreview : public QWidget {
    Q_OBJECT
public:
    explicit ZPrintPreview(ZReport report, QWidget* parent = nullptr);

    bool isOpen() const { return m_open; }
    int columns() const { return m_columns; }
    QString shownText() const;

private:
    void render();

    ZReport m_report;
    bool m_open = false;
    int m_columns = 48;
    QWidget* m_toolbar = nullptr;
    PageChip* m_narrow = nullptr;
    PageChip* m_wide = nullptr;
    PageButton* m_toggle = nullptr;
    QPlainTextEdit* m_text = nullptr;
};

// The report as a card: the pharmacy, every section, the print button (or
// why there is none) and the preview.
class ZReportCard : public QWidget {
    Q_OBJECT
public:
    ZReportCard(ProviderContainer& container, const ClosedDayView& view, ZReport report,
                QWidget* parent = nullptr);
};

// The unsealed past days with their seal buttons and the owner's forced run.
class PastDaysCard : public QWidget {
    Q_OBJECT
public:
    explicit PastDaysCard(ProviderContainer& container, QWidget* parent = nullptr);

    PastDaysCardHolder* holder() const { return m_holder; }

private:
    void show(const PastDaysCardView& view);

    PastDaysCardHolder* m_holder;
    QVBoxLayout* m_body = nullptr;
    QVBoxLayout* m_tail = nullptr;
    ModalTextField* m_reason = nullptr;
};

// A sealed day: its badge, title, chip, the past days, the report card and
// the actions.
class ClosedDayPanel : public QWidget {
    Q_OBJECT
public:
    ClosedDayPanel(ProviderContainer& container, ZReport report, bool past,
                   QWidget* parent = nullptr);

private:
    void reopen();

    ProviderContainer& m_container;
    ClosedDayViewHolder* m_holder;
};

// A chosen past date: its report when sealed, else why there is none.
class PastReportPanel : public QWidget {
    Q_OBJECT
public:
    PastReportPanel(ProviderContainer& container, QString date, QWidget* parent = nullptr);

private:
    void render();
    void showMessage(const PastDayMessage& message);

    ProviderContainer& m_container;
    QString m_date;
    PastReportViewHolder* m_view;
    QWidget* m_content = nullptr;
};

}  // namespace velora
