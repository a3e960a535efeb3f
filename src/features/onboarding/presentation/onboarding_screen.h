#pragma once

#include <QList>
#include <QWidget>

#include <cstdint>
#include <optional>

class QBoxLayout;
class QStackedLayout;

namespace velora {

class AuthButton;
class AuthField;
class AuthPreviewRow;
class AuthScaffold;
class HoverButton;
class OnboardingViewHolder;
class ProviderContainer;
class TextBlock;
namespace signin {
class TextLink;
}

// What the gate shows to an account that belongs to no pharmacy yet: claim
// the owner's invitation, or create a new pharmacy and become its owner. Its
// view holder runs the session actions; it never leaves by itself: once the
// session moves on, the gate replaces it.
class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    enum class Mode { choose, create };

    explicit OnboardingScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~OnboardingScreen() override;

    Mode mode() const { return m_mode; }
    std::int64_t cashRounding() const { return m_rounding; }
    bool codeFieldShown() const;
    const std::optional<QString>& claimMessage() const;

private:
    class Progress;
    class ReceiptHeader;

    bool busy() const;
    void setMode(Mode mode);
    void setRounding(std::int64_t step);
    void claim();
    void create();
    void render();
    void arrange();

    OnboardingViewHolder* m_view;
    bool m_built = false;
    Mode m_mode = Mode::choose;
    std::int64_t m_rounding = 250;

    QStackedLayout* m_stack;
    // The choose view.
    AuthScaffold* m_chooseFrame;
    QWidget* m_claimSlot;
    QString m_shownClaim;
    AuthField* m_code;
    AuthButton* m_claimButton;
    HoverButton* m_createTile;
    // The create view.
    AuthScaffold* m_createFrame;
    AuthField* m_name;
    AuthField* m_owner;
    AuthField* m_licence;
    AuthField* m_city;
    AuthField* m_dayStart;
    QWidget* m_dayBlock;
    QWidget* m_roundingBlock;
    QBoxLayout* m_pairNames;
    QBoxLayout* m_pairBlocks;
    QList<HoverButton*> m_roundingChoices;
    QWidget* m_timeNote;
    QWidget* m_failureSlot;
    QString m_shownFailure;
    Progress* m_progress;
    AuthButton* m_createButton;
    signin::TextLink* m_back;
    // Shown while the onboarding waits for the connection, one per view.
    QWidget* m_waitingChoose;
    QWidget* m_waitingCreate;
    signin::TextLink* m_signOut;
    ReceiptHeader* m_preview;
};

}  // namespace velora
