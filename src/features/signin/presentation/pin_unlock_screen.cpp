/*
 * Builds the lock screen and ties it to PinUnlockFlow. A tapped tile or a completed PIN goes to
 * the flow; its changed signal then runs render(), which copies the flow's state and the
 * scaffold's tier onto the picker, the pad, the checking line and the sign-out link. The picker
 * exists for two people or more and is rebuilt when the staff list changes, while the pad lives as
 * long as the screen. Its row split comes from pickerRows(), which serves both the picker's height
 * and the tiles' places.
 */
#include "features/signin/presentation/pin_unlock_screen.h"
#include "kit/layout/paint_direction.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "features/signin/application/pin_unlock_flow.h"
#include "features/signin/application/session_commands.h"
#include "features/signin/application/signin_texts.h"
#include "features/signin/presentation/pin_pad.h"
#include "kit/auth/auth_field.h"
#include "kit/auth/auth_scaffold.h"
#include "kit/auth/signin_parts.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace signin {

// One person of the picker: a rounded avatar square in the role's colour
// with the first letter, and the first name under it (not when tight).
class StaffTile : public HoverButton {
public:
    StaffTile(StaffMember member, std::function<void()> onTap, QWidget* parent)
        : HoverButton(std::move(onTap), parent), m_member(std::move(member)) {
        setObjectName(QStringLiteral("staffTile"));
        // Read from m_member because `member` has been moved from by now. The picker finds the
        // selected tile by this property.
        setProperty("profileId", m_member.id);
        setFocusRadius(12);
    }
    // Changes the painting alone; the tile's size is set by the picker from heightFor().
    void setLook(bool selected, bool compact, bool tight) {
        m_selected = selected;
        m_compact = compact;
        m_tight = tight;
        update();
    }
    bool isSelected() const { return m_selected; }
    // 8 above the avatar, 8 below, and 22 more for the name unless tight: 34 + 16 + 22 = 72, or 66
    // when compact. The avatar sizes 28 and 34 are repeated in paintButton() and must agree.
    static qreal heightFor(bool compact, bool tight) {
        const qreal avatar = compact ? 28 : 34;
        return tight ? avatar + 16 : avatar + 16 + 22;
    }

protected:
    void paintButton(QPainter& painter, const Look& look) override {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, dp(12), dp(12));
        painter.fillPath(path, m_selected ? T::brandSoft : T::white);
        // The selected tile keeps its brand border under the pointer; hover tints the others.
        const QColor border =
            m_selected ? T::brand : T::mix(T::line, Roles::unlockHover, look.hover);
        painter.setPen(QPen(border, m_selected ? 1.5 : 1));
        painter.drawPath(path);
        const qreal side = dp(m_compact ? 28 : 34);
        const QRectF avatar(box.center().x() - side / 2, box.top() + dp(8), side, side);
        QPainterPath square;
        square.addRoundedRect(avatar, side * 0.28, side * 0.28);
        painter.fillPath(square, roleColour(m_member.role));
        ShapedTextOptions o;
        o.direction = layoutDirection();
        ShapedText::shape(avatarLetter(m_member.fullName),
                          AppText::sans(m_compact ? 13 : 15).withWeight(800).withColor(T::white), o)
            .draw(painter, avatar, Qt::AlignCenter);
        // A tight tile has no height for the name, so painting ends with the avatar.
        if (m_tight) {
            return;
        }
        ShapedTextOptions n;
        // 4 logical pixels stay free at each side, matching the rectangle the name is drawn in.
        n.width = box.width() - dp(8);
        n.singleLine = true;
        n.direction = layoutDirection();
        const ShapedText name =
            ShapedText::shape(firstName(m_member.fullName),
                              AppText::sans(11.5)
                                  .withWeight(m_selected ? 800 : 600)
                                  .withColor(m_selected ? T::brandDeep : T::ink2),
                              n);
        name.draw(
            painter,
            QRectF(box.left() + dp(4), avatar.bottom() + dp(4), box.width() - dp(8), name.height()),
            Qt::AlignHCenter);
    }

private:
    StaffMember m_member;
    bool m_selected = false;
    bool m_compact = false;
    bool m_tight = false;
};

// The people in rows of equal tiles; a shorter last row is centred.
class StaffPicker : public QWidget {
public:
    StaffPicker(const QList<StaffMember>& staff, std::function<void(const QString&)> onPick,
                QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("staffPicker"));
        for (const StaffMember& member : staff) {
            // Copied into the tap handler, which outlives this loop and the list it runs over.
            const QString id = member.id;
            m_tiles.append(new StaffTile(
                member, [onPick, id] { onPick(id); }, this));
        }
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        onDisplayScale(this, [this] { relayout(); });
    }
    void setTier(bool compact, bool tight) {
        m_compact = compact;
        m_tight = tight;
        relayout();
    }
    // An id that matches nobody leaves all tiles unselected. `inert` turns the tiles off, so the
    // person cannot be changed while a PIN is being checked.
    void setSelected(const QString& id, bool inert) {
        for (StaffTile* tile : m_tiles) {
            tile->setLook(tile->property("profileId").toString() == id, m_compact, m_tight);
            tile->setEnabled(!inert);
        }
    }
    QSize sizeHint() const override { return {dpi(300), heightNow()}; }
    QSize minimumSizeHint() const override { return {dpi(120), heightNow()}; }

protected:
    // The tiles' width is a share of the picker's, so a new width moves and resizes them.
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    qreal gap() const { return m_compact ? 6 : 7; }
    int heightNow() const {
        const QList<int> rows =
            PinUnlockScreen::pickerRows(static_cast<int>(m_tiles.size()), m_tight);
        const qreal tile = StaffTile::heightFor(m_compact, m_tight);
        // Seven people in the regular look make rows of 3, 3 and 1, so 3 * 72 + 2 * 7 = 230
        // logical pixels. The max keeps an empty picker at 0 instead of minus one gap.
        return dpi(rows.size() * tile + std::max<qsizetype>(0, rows.size() - 1) * gap());
    }
    void relayout() {
        setFixedHeight(heightNow());
        updateGeometry();
        // Called outright, since the rows can change while the size does not, and then no resize
        // event comes.
        place();
        for (StaffTile* tile : m_tiles) {
            // Passes the new tier on and keeps the selection as it was.
            tile->setLook(tile->isSelected(), m_compact, m_tight);
        }
    }
    void place() {
        const QList<int> rows =
            PinUnlockScreen::pickerRows(static_cast<int>(m_tiles.size()), m_tight);
        if (rows.isEmpty()) {
            return;
        }
        // Every tile is as wide as a full row's, also when one short row is
        // all there is.
        const int perRow = m_tight ? 6 : 3;
        const qreal g = dp(gap());
        // At scale 1, a width of 300 with gaps of 7 gives (300 - 14) / 3, about 95.3. A last row
        // with one tile then starts at (300 - 95.3) / 2, about 102.3, while a full row starts at
        // 0.
        const qreal w = (width() - (perRow - 1) * g) / perRow;
        const qreal h = dp(StaffTile::heightFor(m_compact, m_tight));
        const PaintDirection dir(this);
        const QRectF band(0, 0, width(), height());
        // Runs on across the rows, so the tiles keep the order of the staff list.
        int index = 0;
        for (int r = 0; r < rows.size(); ++r) {
            const int n = rows[r];
            const qreal rowWidth = n * w + (n - 1) * g;
            const qreal start = (width() - rowWidth) / 2;
            for (int c = 0; c < n; ++c, ++index) {
                const qreal offset = start + c * (w + g);
                // The offset counts from the start of the reading direction, so in a right-to-left
                // layout the first person stands at the right.
                const qreal x = dir.atStart(dir.afterStart(band, offset), w).left();
                m_tiles[index]->setGeometry(QRectF(x, r * (h + g), w, h).toRect());
            }
        }
    }

    QList<StaffTile*> m_tiles;
    bool m_compact = false;
    bool m_tight = false;
};

}  // namespace signin

// Fills rows from the front and leaves the rest to the last: 7 gives 3, 3, 1, or 6, 1 when tight.
// A count of 0 gives no rows.
QList<int> PinUnlockScreen::pickerRows(int count, bool tight) {
    const int perRow = tight ? 6 : 3;
    QList<int> rows;
    for (int left = count; left > 0; left -= perRow) {
        rows.append(std::min(left, perRow));
    }
    return rows;
}

PinUnlockScreen::PinUnlockScreen(ProviderContainer& container, QList<StaffMember> staff,
                                 std::optional<QString> lastProfileId,
                                 std::optional<QString> pharmacyName, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("pinUnlockScreen"));
    // Made before the pad and the picker, whose callbacks call into it. `staff` is not moved, as
    // the subtitle and the picker still read it below.
    m_flow = std::make_unique<PinUnlockFlow>(container, staff, std::move(lastProfileId));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    AuthScaffold::Options options;
    options.title = QStringLiteral("فتح نقطة البيع");
    options.subtitle = subtitleFor(staff);
    options.cardWidth = 460;
    options.wideWidth = 900;
    options.brandTitle = pharmacyName.value_or(QStringLiteral("نظام الصيدلية"));
    options.brandSubtitle = QStringLiteral("النظام مقفل");
    m_scaffold = new AuthScaffold(options, this);
    outer->addWidget(m_scaffold);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("pinUnlockBody"));
    auto* column = new QVBoxLayout(body);
    m_column = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Nothing waits for submit() here; what comes of it reaches the screen through the flow's
    // signals.
    m_pad = new PinPad([this](const QString& pin) { runUnawaited(m_flow->submit(pin)); }, body);
    column->addWidget(m_pad, 0, Qt::AlignHCenter);
    m_checking =
        new TextBlock(QStringLiteral("جارٍ التحقّق…"), AppText::sans(12).withColor(T::muted), body);
    m_checking->setObjectName(QStringLiteral("pinUnlockChecking"));
    m_checking->setAlign(TextBlock::Align::center);
    m_checking->hide();
    column->addWidget(m_checking);
    // Needs the column and the pad to exist: the picker takes its parent from the pad and goes in
    // above it.
    placePicker(staff);
    m_scaffold->setBody(body);

    auto* footer = new QWidget;
    auto* footColumn = new QVBoxLayout(footer);
    footColumn->setContentsMargins(0, 0, 0, 0);
    m_signOut = new signin::TextLink(
        QStringLiteral("هذا ليس حسابك؟ تسجيل دخول آخر"), AppText::sans(12.5).withWeight(700),
        T::muted, T::brandDeep, [this] { session_commands::signOut(m_container); }, footer);
    m_signOut->setObjectName(QStringLiteral("pinUnlockSignOut"));
    footColumn->addWidget(m_signOut);
    auto* note = new TextBlock(
        QStringLiteral("الدخول بكلمة المرور يحتاج إنترنت. إذا كان الجهاز دون اتصال ونسيت رمزك، "
                       "يفتح زميل لديه رمز صالح."),
        AppText::sans(11).withColor(T::muted).withLineHeight(1.6), footer);
    note->setObjectName(QStringLiteral("pinUnlockNote"));
    note->setAlign(TextBlock::Align::center);
    footColumn->addWidget(note);
    m_scaffold->setFooter(footer);

    onDisplayScale(this, [this, footColumn] {
        footColumn->setSpacing(dpi(6));
        m_checking->setContentsMargins(0, 0, 0, 0);
        // The gap under the picker is set in render() in scaled pixels, so a new scale needs it
        // again.
        render();
    });
    connect(m_flow.get(), &StateHolderBase::changed, this, [this] { render(); });
    // A signal of its own, because the pad clears itself just for a fresh message; the same
    // message twice in a row would leave the digits standing.
    connect(m_flow.get(), &PinUnlockFlow::clearPad, this, [this] { m_pad->clear(); });
    // render() picks sizes by the scaffold's tier, which has to be read anew once the scaffold has
    // arranged itself.
    connect(m_scaffold, &AuthScaffold::arranged, this, [this] { render(); });
    // The lock screen stands whole in its window wherever it can: at 1366 ×
    // 768, the commonest till, too.
    m_scaffold->setFit([this](bool shorter) {
        // The shorter keys save 16 in each of the four rows, 64 logical pixels in all.
        m_pad->setKeyHeight(shorter ? PinPad::kShortKeyHeight : PinPad::kKeyHeight);
    });
    // The signals tell of later changes, so the first state is put on the widgets here.
    render();
}

// Defined here, where PinUnlockFlow is a complete type, which deleting it needs.
PinUnlockScreen::~PinUnlockScreen() = default;

void PinUnlockScreen::setPharmacyName(std::optional<QString> name) {
    m_scaffold->setBrandTitle(name.value_or(QStringLiteral("نظام الصيدلية")));
}

QString PinUnlockScreen::subtitleFor(const QList<StaffMember>& staff) {
    // One person gets no picker, so the text asks for the PIN alone.
    return staff.size() == 1 ? QStringLiteral("أدخل رمزك للمتابعة.")
                             : QStringLiteral("اختر اسمك ثم أدخل رمزك.");
}

// The picker above the pad for two people or more, made afresh for the list.
void PinUnlockScreen::placePicker(const QList<StaffMember>& staff) {
    // The old picker is deleted at once, not by deleteLater, so this must not run from inside a
    // tile's tap. The pointers are nulled because render() tests m_picker.
    if (m_picker) {
        m_column->removeWidget(m_picker);
        m_column->removeWidget(m_pickerGap);
        delete m_picker;
        delete m_pickerGap;
        m_picker = nullptr;
        m_pickerGap = nullptr;
    }
    if (staff.size() < 2) {
        return;
    }
    QWidget* body = m_pad->parentWidget();
    m_picker = new signin::StaffPicker(
        staff,
        [this](const QString& id) {
            // Selecting alone does not rebuild the picker, so the tapped tile is still there when
            // the handler returns.
            m_flow->select(id);
            // Back to the pad, so the digits typed next reach it.
            m_pad->setFocus(Qt::OtherFocusReason);
        },
        body);
    m_column->insertWidget(0, m_picker);
    m_pickerGap = new QWidget(body);
    m_column->insertWidget(1, m_pickerGap);
    // A child made after its parent is on screen starts hidden, and a layout leaves hidden widgets
    // out of its height, which render() has measured right after a staff change.
    m_picker->show();
    m_pickerGap->show();
}

void PinUnlockScreen::setStaff(QList<StaffMember> staff, std::optional<QString> lastProfileId) {
    // An equal list ends the call here, and lastProfileId is then not looked at.
    if (staff == m_flow->staff()) {
        return;
    }
    // The pad keeps focus and digits: only the picker above it is rebuilt.
    const bool padFocused = m_pad->hasFocus() || m_pad->isAncestorOf(focusWidget());
    // The picker and the subtitle come before the flow: its call moves `staff` away, and should
    // the flow signal a change at once, render() finds the new tiles in place.
    placePicker(staff);
    m_scaffold->setSubtitle(subtitleFor(staff));
    m_flow->setStaff(std::move(staff), std::move(lastProfileId));
    if (padFocused) {
        m_pad->setFocus(Qt::OtherFocusReason);
    }
    // New tiles have neither a tier nor a selection yet, so this does not wait for the flow to
    // signal.
    render();
}

void PinUnlockScreen::render() {
    const AuthScaffold::Tier tier = m_scaffold->currentTier();
    // Read once, so the picker, the checking line and the sign-out link agree within one pass.
    const bool busy = m_flow->isBusy();
    if (m_picker) {
        m_picker->setTier(AuthScaffold::isCompact(tier), tier == AuthScaffold::Tier::tight);
        m_picker->setSelected(m_flow->state().profileId, busy);
        m_pickerGap->setFixedHeight(dpi(tier == AuthScaffold::Tier::regular ? 18 : 12));
    }
    // The countdown's seconds do not shake the pad again.
    m_pad->setMessage(m_flow->padMessage(), m_flow->isLockedOut());
    // Set apart from `busy`, as the flow decides by itself when digits may be typed.
    m_pad->setPadEnabled(m_flow->padEnabled());
    m_checking->setVisible(busy);
    m_signOut->setInert(busy);
    // A message or the checking line makes the column taller.
    m_scaffold->refit();
}

}  // namespace velora
