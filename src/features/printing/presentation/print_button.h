#pragma once

#include <QString>

#include <functional>

#include "features/printing/application/print_run.h"
#include "kit/controls/hover_button.h"

namespace velora {

class PosSpinner;
class ProviderContainer;

// The one control that starts a print by hand and tells how it went. States:
// idle → (press) busy, spinner in place of the icon, further presses ignored
// → (result in, or the action threw) idle. The outcome is a floating message
// of the window: "تمت الطباعة · N سطر نقطي" for 1.8 s (with the file's path
// and for 4.2 s when the job went into a file), or the failure on
// orange for 4.2 s. A button gone from the screen before the result shows
// nothing.
class PrintButton : public HoverButton {
    Q_OBJECT
public:
    using Action = PrintAction;

    PrintButton(ProviderContainer& container, QString label, Action action, bool primary,
                QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    bool hasPrinter() const { return m_hasPrinter; }
    const QString& label() const { return m_label; }

    // What a press does.
    void run();

    QSize sizeHint() const override;

    static QString successText(int dotRows);
    // The success text of a result; a job written into a file adds, after a
    // dash, where the file went.
    static QString successText(const PrintResult& result);
    static constexpr const char* kFailedFallback = "تعذّرت الطباعة";

signals:
    // The print ended (result shown or not).
    void finished(const PrintResult& result);

protected:
    void paintButton(QPainter& painter, const Look& look) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<> runTask(QPointer<PrintButton> self, Action action);
    void setBusy(bool busy);
    void placeSpinner();

    QString m_label;
    Action m_action;
    bool m_primary;
    bool m_busy = false;
    bool m_hasPrinter = false;
    PosSpinner* m_spinner = nullptr;
};

}  // namespace velora
