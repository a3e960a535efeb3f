#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>

#include <functional>

#include "data/documents/export_result.h"
#include "kit/controls/hover_button.h"

namespace velora {

class PosSpinner;

// The small "PDF" button of a posted document's detail panel. States: idle
// → (press) busy, a spinner in place of the download icon, further presses
// ignored → (result in) idle, with the export message of the window. A button
// gone from the screen before the result shows nothing; an action that throws
// clears busy and the failure goes on.
class ExportPdfButton : public HoverButton {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<ExportResult>()>;

    ExportPdfButton(QString label, Action action, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    const QString& label() const { return m_label; }
    // What a press does.
    void run();

    QSize sizeHint() const override;

signals:
    void finished(const ExportResult& result);

protected:
    void paintButton(QPainter& painter, const Look& look) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<> runTask(QPointer<ExportPdfButton> self, Action action);
    void setBusy(bool busy);
    void placeSpinner();
    qreal textWidth() const;

    QString m_label;
    Action m_action;
    bool m_busy = false;
    PosSpinner* m_spinner = nullptr;
};

}  // namespace velora
