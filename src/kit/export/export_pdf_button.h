#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>

#include <functional>

#include "data/documents/export_result.h"
#include "kit/controls/button.h"

namespace velora {

class PosSpinner;

// The small "PDF" button of a posted document's detail panel, the kit's
// Button under st::ghostButtonCompact. States: idle
// → (press) busy, a spinner in place of the download icon, further presses
// ignored → (result in) idle, with the export message of the window. An
// action that reports its progress (a long report) fills a bar along the
// button's foot while busy, from its start edge. A button gone from the
// screen before the result shows nothing; an action that throws clears busy
// and the failure goes on.
class ExportPdfButton : public Button {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<ExportResult>()>;
    // How far the export has come, 0 to 1, told on the button's thread.
    using Progress = std::function<void(double)>;
    using ProgressAction = std::function<QCoro::Task<ExportResult>(Progress)>;

    ExportPdfButton(QString label, Action action, QWidget* parent = nullptr);
    ExportPdfButton(QString label, ProgressAction action, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    // The share of the running export done so far (0 while idle).
    double progress() const { return m_progress; }
    // What a press does.
    void run();

    QSize minimumSizeHint() const override { return HoverButton::minimumSizeHint(); }

signals:
    void finished(const ExportResult& result);

protected:
    // Busy shows the spinner but leaves the button hoverable (a press is
    // ignored by run()).
    ButtonContent faceContent() const override;
    void paintButton(QPainter& painter, const Look& look) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<> runTask(QPointer<ExportPdfButton> self, ProgressAction action);
    void setBusy(bool busy);
    void setProgress(double done);
    void placeSpinner();

    ProgressAction m_action;
    bool m_busy = false;
    double m_progress = 0;
    PosSpinner* m_spinner = nullptr;
};

}  // namespace velora
