#pragma once

#include "app/startup/update_view.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace velora {

class Button;
class FlowLayout;
class Note;
class TextBlock;
class UpdateIconTile;
class UpdateProgressBar;

// The update screen: a white card at most 480 wide, centred and scrolling on
// the light page, that lays out the holder's view (the offer, the phase's
// part and its buttons) and hands presses to it. Esc cancels a running
// download. Parts are named for tests: updateTitle, updateVersion,
// updateRequiredNote, updateNotesHeading, updateNotes, updateDataLine,
// updateProgress, updateStatus, updateFailure, updateStart, updateLater,
// updateCancel.
class UpdateScreen : public QWidget {
    Q_OBJECT
public:
    UpdateScreen(UpdateOffer offer, QString runningVersion, UpdateSteps steps,
                 std::function<void()> done, QWidget* parent = nullptr);

    UpdateViewHolder* holder() const { return m_holder; }
    // The card's rectangle in this widget's coordinates.
    QRect cardRect() const;
    // The progress bar's value (0..1) as drawn.
    double progressValue() const;
    // Esc: cancels a running download; false when there is none.
    bool escape();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void show(const UpdateView& view);

    UpdateViewHolder* m_holder;
    QWidget* m_card = nullptr;
    UpdateIconTile* m_tile = nullptr;
    TextBlock* m_title = nullptr;
    TextBlock* m_version = nullptr;
    Note* m_requiredNote = nullptr;
    TextBlock* m_notesHeading = nullptr;
    TextBlock* m_notes = nullptr;
    TextBlock* m_dataLine = nullptr;
    UpdateProgressBar* m_progress = nullptr;
    TextBlock* m_status = nullptr;
    Note* m_failure = nullptr;
    QWidget* m_buttons = nullptr;
    FlowLayout* m_flow = nullptr;
    Button* m_start = nullptr;
    Button* m_later = nullptr;
    Button* m_cancel = nullptr;
};

}  // namespace velora
