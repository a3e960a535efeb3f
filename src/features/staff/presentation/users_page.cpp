/*
 * Shows the staff accounts: figures, an error strip, pending invitations, a searchable table and a
 * card for one person. State lives in `m_view`; its `changed` signal, a search, a row tap or a
 * width change leads to `rebuild()`, which refills the layouts from one snapshot of that state.
 * User actions go to `m_view` and do not edit the parts directly. `m_shown` is the filtered list
 * that ties table rows to people, so the painters, the tap handlers and the model depend on its
 * order. The account page is a second layer in the same stack, made when first opened.
 */
#include "features/staff/presentation/users_page.h"
#include "domain/common/counted.h"
#include "kit/theme/colour_roles.h"

#include "core/providers/provider_container.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/common/matches_search.h"
#include "domain/staff/phone_number.h"
#include "domain/staff/staff_roles.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/staff/application/permission_rules.h"
#include "features/staff/presentation/invite_dialog.h"
#include "features/staff/presentation/staff_parts.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_avatar.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_icon_button.h"
#include "kit/page/page_pill.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_model.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/settings/setting_controls.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedLayout>

namespace velora {

namespace {

using staff_parts::dim;
using staff_parts::isWide;
using staff_parts::pageHead;
using staff_parts::roleColour;
using staff_parts::StaffSplit;
using staff_parts::text;

// Clears the snack bars of the page's window and shows `options` there.
void showSnackBar(QWidget* page, const FloatingMessageOptions& options) {
    // A page whose window yields no overlay host shows nothing, and the message is dropped.
    OverlayHost* host = OverlayHost::of(page);
    if (!host)
        return;
    // The order matters: clearing after `show` would take the new message away as well.
    host->snackBars()->clear();
    host->snackBars()->show(options);
}

// A member with no recorded activity gets a dash, so the column is never blank. Otherwise the time
// of day is cut off, and 2024-03-05 14:20 reads 2024-03-05.
QString lastActivity(const staff::StaffMember& m) {
    if (!m.lastAt)
        return QStringLiteral("—");
    return m.lastAt->date().toString(QStringLiteral("yyyy-MM-dd"));
}

// A box tinted with a colour (the detail card's and the error strip's
// backgrounds).
class Tinted : public QWidget {
public:
    Tinted(QColor fill, QColor border) : m_fill(fill), m_border(border) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_border, dp(1)));
        p.setBrush(m_fill);
        // The half-pixel inset keeps the border inside the widget. A stroke is centred on its
        // path, so with a one-pixel pen a box 100 wide is outlined from 0.5 to 99.5 and the stroke
        // covers 0 to 100; on the bare rectangle the outer half would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(14), dp(14));
    }

private:
    QColor m_fill;
    QColor m_border;
};

}  // namespace

// Builds the lasting skeleton once: the stack, the section holders, the search field and the
// table. Only the holders' contents are replaced later. The first `rebuild()` stands last because
// it writes to every layout made here and to the table and its model.
UsersPage::UsersPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_view(new StaffViewHolder(container, true, this)) {
    setObjectName(QStringLiteral("usersPage"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    auto* body = new PageBody;
    m_main = body;
    m_stack->addWidget(body);

    // Takes the member pointer by reference and points it at the layout of a new section box. The
    // order of the calls below is the order of the sections on the page.
    auto holder = [body](QVBoxLayout*& layout) {
        auto* box = new QWidget;
        layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(dpi(12));
        body->addSection(box);
    };
    holder(m_hero);
    holder(m_stats);
    holder(m_error);

    // The detail side has the fixed width of 330 logical pixels when the page is wide, and the
    // list takes the rest.
    m_split = new StaffSplit(StaffSplit::Fixed::detail, 330);
    QVBoxLayout* listColumn = m_split->list();
    listColumn->setSpacing(dpi(12));
    // Pending invitations get a layout of their own inside the list column, so they can be cleared
    // without touching the search field or the table beside them.
    m_pending = new QVBoxLayout;
    m_pending->setContentsMargins(0, 0, 0, 0);
    listColumn->addLayout(m_pending);
    // The query is normalised once here, so "  Ali " is stored as "ali" and both the table and
    // `shownId()` filter by the same text. The field sits outside the layouts that
    // `rebuildParts()` clears, so it survives the rebuild that its own callback starts.
    m_search = new PageSearchField([this](const QString& typed) {
        m_query = typed.trimmed().toLower();
        rebuild();
    });
    m_search->setObjectName(QStringLiteral("usersSearch"));
    listColumn->addWidget(new FilterBar({m_search}));
    // Holds the note that stands in for the table when no row is left to show.
    m_emptyHolder = new QVBoxLayout;
    m_emptyHolder->setContentsMargins(0, 0, 0, 0);
    listColumn->addLayout(m_emptyHolder);
    buildTable();
    listColumn->addWidget(m_staffTable);
    listColumn->addStretch(1);
    m_detail = m_split->detail();
    body->addSection(m_split);

    // Changes in the view state reach the widgets through this connection, which is why the action
    // methods further down do not call `rebuild()` themselves.
    connect(m_view, &StateHolderBase::changed, this, [this] { rebuild(); });
    // The outcome of a withdrawn invitation comes as a signal with its text and a warning flag,
    // and is shown as a passing message rather than in the error strip.
    connect(m_view, &StaffViewHolder::revoked, this, [this](const QString& text, bool warning) {
        FloatingMessageOptions options;
        options.text = text;
        options.warning = warning;
        options.width = 380;
        showSnackBar(this, options);
    });
    rebuild();
}

// Sets up the table once; later rebuilds only replace the model's rows. Columns 0 to 3 are painted
// straight from `m_shown`, while column 4 paints the model's display text, so the model and
// `m_shown` must be refilled together and in the same order.
void UsersPage::buildTable() {
    // The 5 must agree with the columns listed below, with the painters for columns 0 to 4 and
    // with the five cells that `rebuildParts()` puts in each row.
    m_model = new PageTableModel(5, this);
    PageTableLook look;
    look.columns = {PageTableColumn(2, {}, 54), PageTableColumn(9, QStringLiteral("الاسم")),
                    PageTableColumn(5, QStringLiteral("الدور")),
                    PageTableColumn(4, QStringLiteral("الحالة")),
                    PageTableColumn(6, QStringLiteral("آخر نشاط"))};
    look.clickable = true;
    look.leadLineHeight = 40;
    PageTableOptions options;
    options.hideHeadOnPhone = true;
    options.fitRows = true;
    m_staffTable = new PageTable(look, m_model, options);
    m_staffTable->setObjectName(QStringLiteral("usersTable"));
    m_staffTable->view()->setAccessibleName(QStringLiteral("المستخدمون"));

    // The kit parts the cells show, painted from parts that are never shown.
    m_stamps = new QWidget(this);
    m_stamps->setObjectName(QStringLiteral("usersTableStamps"));
    m_stamps->hide();
    // Reparenting to the hidden `m_stamps` keeps a part off the screen and gives it an owner, so
    // it is deleted together with the page.
    auto stamp = [this](QWidget* part) {
        part->setParent(m_stamps);
        return part;
    };
    // One pill per role is enough for the whole table, since its look depends on the role alone.
    for (const QString& role : {roles::owner, roles::manager, roles::pharmacist, roles::cashier}) {
        PagePillOptions pillOptions;
        pillOptions.label = roles::label(role);
        pillOptions.color = roleColour(role);
        m_rolePills.insert(role, stamp(new PagePill(pillOptions)));
    }
    // The callback does nothing because these switches are only painted; real taps arrive through
    // `setOnCellTap`. It is there to make the last two switches differ from the first two, which
    // get an empty callback.
    const auto live = [](bool) {};
    // The order is an index: 2 for a viewer who can manage staff plus 1 for an active account. The
    // painter of column 3 computes the same number, so the two must change together.
    m_switches = {stamp(new SettingSwitch(false, {})), stamp(new SettingSwitch(true, {})),
                  stamp(new SettingSwitch(false, live)), stamp(new SettingSwitch(true, live))};

    PageTableDelegate* delegate = m_staffTable->rowDelegate();
    // Looks up the person behind a table row. A row at or past the end of `m_shown` gives null and
    // the painters then draw nothing. The pointer reaches into `m_shown`, so it is for use within
    // one paint call and must not be kept across a rebuild.
    auto member = [this](const QModelIndex& index) -> const staff::StaffMember* {
        return index.row() < m_shown.size() ? &m_shown[index.row()] : nullptr;
    };
    // Stopped accounts are drawn at 0.55 opacity, in the avatar and name columns only; the role
    // pill, the switch and the date keep full strength.
    auto dimmed = [](const staff::StaffMember& m) { return m.isActive ? 1.0 : 0.55; };
    delegate->setCellPainter(
        0, [this, member, dimmed](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            const staff::StaffMember* m = member(index);
            if (!m)
                return;
            // An avatar here depends on nothing but the role and the initial, so people who share
            // both share one widget. It is made when first painted and kept for later paints.
            const QString key = m->role + QLatin1Char('/') + m->initial();
            QWidget* avatar = m_avatars.value(key);
            if (!avatar) {
                avatar = new PageAvatar(m->initial(), roleColour(m->role), T::white, 38);
                avatar->setParent(m_stamps);
                m_avatars.insert(key, avatar);
            }
            PageTableDelegate::paintPart(p, *avatar, cell, layoutDirection(), dimmed(*m));
        });
    delegate->setCellPainter(
        1, [this, member, dimmed](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            const staff::StaffMember* m = member(index);
            if (!m)
                return;
            // The name and, under it, the phone as stored, left to right.
            ShapedTextOptions nameOptions;
            // The width is rounded down so that the shaped line cannot be wider than the cell:
            // 181.7 becomes 181.
            nameOptions.width = std::floor(cell.width());
            nameOptions.singleLine = true;
            nameOptions.direction = layoutDirection();
            const ShapedText name = ShapedText::shape(
                m->fullName, AppText::sans(13.5).withWeight(700).withColor(T::ink), nameOptions);
            std::optional<ShapedText> phone;
            if (m->phone) {
                ShapedTextOptions phoneOptions = nameOptions;
                // The phone is forced left to right even on a right-to-left page, so its digits
                // and any leading plus keep their order.
                phoneOptions.direction = Qt::LeftToRight;
                phone = ShapedText::shape(*m->phone, AppText::mono(11.5).withColor(T::muted),
                                          phoneOptions);
            }
            // The name and phone are centred as one block. With a name 18 high, a phone 14 high
            // and a cell centre at 30, the block is 32 high, the name starts at 14 and the phone
            // at 32. Without a phone the name is centred alone.
            const qreal height = name.height() + (phone ? phone->height() : 0);
            qreal top = cell.center().y() - height / 2;
            p.save();
            // Multiplies the painter's opacity instead of replacing it, so any fading already in
            // force is kept. The save and restore around it stop the dimming from reaching the
            // next cell.
            p.setOpacity(p.opacity() * dimmed(*m));
            // The start side is worked out from the page's direction, and `AlignAbsolute` marks
            // the result as a physical side so that it is not mirrored a second time.
            const Qt::Alignment start =
                (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                Qt::AlignAbsolute;
            name.draw(p, QRectF(cell.left(), top, cell.width(), name.height()), start);
            top += name.height();
            if (phone)
                phone->draw(p, QRectF(cell.left(), top, cell.width(), phone->height()), start);
            p.restore();
        });
    delegate->setCellPainter(
        2, [this, member](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            const staff::StaffMember* m = member(index);
            if (!m)
                return;
            // A role outside the four prepared ones falls back to the cashier pill, so `pill` is
            // never null.
            QWidget* pill = m_rolePills.value(m->role, m_rolePills.value(roles::cashier));
            PageTableDelegate::paintPart(p, *pill, cell, layoutDirection());
        });
    delegate->setCellPainter(
        3, [this, member](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            const staff::StaffMember* m = member(index);
            if (!m)
                return;
            // For example, a manager looking at a stopped account gets 2 + 0, the switch that is
            // live and off; a viewer without the right looking at an active one gets 0 + 1.
            QWidget* part = m_switches[(m_canManage ? 2 : 0) + (m->isActive ? 1 : 0)];
            PageTableDelegate::paintPart(p, *part, cell, layoutDirection());
        });
    // The only painter that takes its text from the model, where `rebuildParts()` has already put
    // either the date or the dash.
    delegate->setCellPainter(4, [this](QPainter& p, const QRectF& cell, const QModelIndex& index) {
        // A date, left to right, at the start edge of the cell.
        ShapedTextOptions options;
        options.width = std::floor(cell.width());
        options.singleLine = true;
        options.direction = Qt::LeftToRight;
        const ShapedText date =
            ShapedText::shape(index.data(Qt::DisplayRole).toString(),
                              AppText::mono(12).withWeight(700).withColor(T::ink2), options);
        const Qt::Alignment start =
            (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignAbsolute;
        date.draw(
            p,
            QRectF(cell.left(), cell.center().y() - date.height() / 2, cell.width(), date.height()),
            start);
    });

    // A tap changes only the selected id; the rebuild then moves the highlighted row and the
    // detail card together. The id is kept rather than the row, because a search or a new list can
    // shift the rows.
    m_staffTable->setOnRowTap([this](int row) {
        if (row < m_shown.size()) {
            m_selectedId = m_shown[row].id;
            rebuild();
        }
    });
    // The switch of a row; Space on the keyboard's current row works it too.
    m_staffTable->view()->setOnCellTap(
        [this](int row, int column) {
            // Returns true only when the switch was worked: the tap must be in the switch column,
            // the viewer must be allowed to manage staff and the row must still exist.
            if (column != 3 || !m_canManage || row >= m_shown.size())
                return false;
            // The target is the opposite of the state in `m_shown`, that is, of what the row is
            // showing now.
            toggle(m_shown[row].id, !m_shown[row].isActive);
            return true;
        },
        3);
}

// Chooses whose detail card to show. A selected person is looked for in the whole list, so the
// card stays even when the search hides that row. With no selection, or one that has left the
// list, the first person matching the search is shown without becoming the selection, so no row is
// highlighted. With no match either, the result is empty and so is the detail side.
std::optional<QString> UsersPage::shownId() const {
    const auto& staff = m_view->state().staff;
    if (m_selectedId) {
        for (const auto& m : staff) {
            if (m.id == *m_selectedId)
                return m.id;
        }
    }
    for (const auto& m : staff) {
        if (matchesSearch(m_query, {m.fullName, m.phone}))
            return m.id;
    }
    return std::nullopt;
}

void UsersPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = isWide(this);
    // Rebuilds only when the page crosses between the wide and the narrow layout. Resizing within
    // one of them leaves the parts, and the focus in them, alone.
    if (wide != m_wide) {
        m_wide = wide;
        rebuild();
    }
}

// The head depends on nothing but `canManage`, so it is kept until that changes. Anything else
// that should alter the head must join this check, or the old head will stay.
void UsersPage::rebuildHero(bool canManage) {
    if (m_heroBuilt && m_heroBuiltFor == canManage)
        return;
    m_heroBuilt = true;
    m_heroBuiltFor = canManage;
    clearLayout(m_hero);
    PageButtonOptions inviteButton;
    inviteButton.label = QStringLiteral("دعوة موظف");
    inviteButton.icon = PosIcon::plus;
    inviteButton.kind = Tone::accent;
    // Without the right the button still appears but has no action.
    if (canManage)
        inviteButton.onTap = [this] { invite(); };
    PageButtonOptions accountButton;
    accountButton.label = QStringLiteral("حسابي");
    accountButton.icon = PosIcon::user;
    accountButton.kind = Tone::plain;
    accountButton.phone = PagePhoneButton::icon;
    accountButton.onTap = [this] { openAccount(); };
    // The account button goes before the link to the permissions page and the invitation button
    // after it. The link is live only for someone who can manage staff.
    auto* hero =
        pageHead(m_container, QStringLiteral("المستخدمون"), PosIcon::users,
                 {QStringLiteral("الصلاحيات"), PosIcon::lock, Destination::permissions, canManage},
                 {accountButton}, {inviteButton});
    hero->setObjectName(QStringLiteral("usersHero"));
    m_hero->addWidget(hero);
}

void UsersPage::rebuild() {
    // Parts are made anew: the keyboard focus goes back to the same part.
    const auto focus = staff_parts::focusSpot(this);
    rebuildParts();
    staff_parts::restoreFocus(this, focus);
}

// Refills each section from the state. Call it through `rebuild()`, since this method alone does
// not bring the keyboard focus back.
void UsersPage::rebuildParts() {
    // A copy of the state, so the references taken below stay valid to the end of the method even
    // if the state is replaced meanwhile.
    const StaffSources sources = m_view->state();
    const bool canManage = sources.canManage;
    rebuildHero(canManage);
    const auto& staff = sources.staff;
    const auto& matrix = sources.matrix;
    const auto& overrides = sources.overrides;
    const auto& roleCeilings = sources.roleCeilings;
    const auto& personal = sources.personal;
    const std::optional<QString>& errorText = sources.error;

    // Figures over the whole list.
    clearLayout(m_stats);
    // The search does not affect these counts. A person counts as departing once, however many
    // permissions differ from the role.
    int active = 0;
    int departing = 0;
    int withoutPin = 0;
    for (const auto& m : staff) {
        active += m.isActive ? 1 : 0;
        withoutPin += m.hasPin ? 0 : 1;
        if (!permission_rules::departures(m, matrix, overrides, roleCeilings, personal).isEmpty())
            ++departing;
    }
    auto stat = [](const QString& label, std::int64_t value, PosIcon icon, Tone tone,
                   const char* name) {
        StatCardOptions options;
        options.label = label;
        options.value = Iqd::format(value);
        options.icon = icon;
        options.tone = tone;
        auto* card = new StatCard(options);
        card->setObjectName(QString::fromLatin1(name));
        return card;
    };
    m_stats->addWidget(new StatGrid(
        {stat(QStringLiteral("عدد الحسابات"), staff.size(), PosIcon::users, Tone::accent,
              "usersCount"),
         stat(QStringLiteral("حسابات نشطة"), active, PosIcon::check, Tone::plain, "usersActive"),
         stat(QStringLiteral("مُفردون عن دورهم"), departing, PosIcon::lock, Tone::plain,
              "usersDeparting"),
         stat(QStringLiteral("بدون رمز PIN"), withoutPin, PosIcon::lock,
              withoutPin >= 1 ? Tone::warn : Tone::plain, "usersWithoutPin")}));

    // The error strip.
    clearLayout(m_error);
    // The strip keeps the sections' gap to the list below it.
    m_error->setContentsMargins(0, 0, 0, errorText ? dpi(16) : 0);
    if (errorText) {
        auto* strip = new Tinted(T::dangerSoft, T::withAlpha(T::danger, 60));
        strip->setObjectName(QStringLiteral("usersError"));
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(dpi(14), dpi(10), dpi(10), dpi(10));
        row->setSpacing(dpi(10));
        row->addWidget(new Ic(PosIcon::alert, 18, T::danger), 0, Qt::AlignTop);
        auto* message = text(*errorText, 13, T::danger, 600);
        message->setObjectName(QStringLiteral("usersErrorText"));
        row->addWidget(message, 1);
        auto* close = new PageIconButton(
            PosIcon::close, [this] { setError(std::nullopt); }, QStringLiteral("إخفاء"));
        close->setObjectName(QStringLiteral("usersErrorClose"));
        row->addWidget(close, 0, Qt::AlignTop);
        m_error->addWidget(strip);
    }

    // Pending invitations, for a person holding manageStaff only.
    clearLayout(m_pending);
    if (canManage && m_view->hasPharmacy()) {
        // Null while the state holds no invitation list. An absent list and an empty one both
        // leave the section without a card.
        const auto* invites = sources.pendingInvites ? &*sources.pendingInvites : nullptr;
        if (invites && !invites->isEmpty()) {
            PageCardOptions options;
            options.title = QStringLiteral("دعوات بانتظار القبول");
            options.icon = PosIcon::clock;
            auto* card = new PageCard(options);
            card->setObjectName(QStringLiteral("usersPending"));
            // Read once, so the days left in each row are counted from the same moment.
            const QDateTime now = m_view->now();
            for (const StaffInvite& invite : *invites) {
                auto* row = new QWidget;
                // The id in the row's name tells the rows apart. The buttons inside share their
                // names between rows, so the focus path needs this part to return to the right
                // invitation.
                row->setObjectName(QStringLiteral("pendingRow-") + invite.id);
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(dpi(16), dpi(8), dpi(12), dpi(8));
                line->setSpacing(dpi(10));
                auto* names = new QVBoxLayout;
                names->setSpacing(0);
                names->addWidget(text(invite.fullName, 13.5, T::ink, 700));
                auto* phone = new TextBlock(PhoneNumber::forDisplay(invite.phone),
                                            AppText::mono(11.5).withColor(T::muted));
                phone->setLtr(true);
                phone->setSingleLine(true);
                names->addWidget(phone);
                line->addLayout(names, 1);
                if (invite.claimCode) {
                    auto* code = new QLabel(*invite.claimCode);
                    code->setObjectName(QStringLiteral("pendingCode"));
                    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
                    code->setLayoutDirection(Qt::LeftToRight);
                    code->setFont(AppText::mono(14).withWeight(800).withLetterSpacing(3).font());
                    line->addWidget(code);
                    // Copied into the lambda by value: `invite` belongs to the local snapshot,
                    // which is gone by the time the button is pressed. The id below is copied for
                    // the same reason.
                    const QString claim = *invite.claimCode;
                    auto* copy = new PageIconButton(
                        PosIcon::copy, [claim] { QGuiApplication::clipboard()->setText(claim); },
                        QStringLiteral("نسخ الرمز"));
                    copy->setObjectName(QStringLiteral("pendingCopy"));
                    line->addWidget(copy);
                }
                auto* days = text(QStringLiteral("تنتهي بعد ") + daysAr(invite.daysLeft(now)), 12,
                                  T::muted, 600);
                days->setObjectName(QStringLiteral("pendingDays"));
                line->addWidget(days);
                const QString id = invite.id;
                auto* withdraw = new PageIconButton(
                    PosIcon::trash, [this, id] { revoke(id); }, QStringLiteral("إلغاء الدعوة"),
                    true);
                withdraw->setObjectName(QStringLiteral("pendingRevoke"));
                line->addWidget(withdraw);
                card->addChild(row);
            }
            m_pending->addWidget(card);
        }
    }

    // The table.
    // The keyboard's current row stays on the same person across a redraw.
    const QModelIndex keyRow = m_staffTable->view()->currentIndex();
    // The person on the keyboard's row must be read before `m_shown` is cleared, because the row
    // number means nothing in the new list. If the third person is current and the search removes
    // the first, that id is found again at row 1 and made current there.
    const std::optional<QString> currentId = keyRow.isValid() && keyRow.row() < m_shown.size()
                                                 ? std::optional<QString>(m_shown[keyRow.row()].id)
                                                 : std::nullopt;
    m_shown.clear();
    for (const auto& m : staff) {
        if (matchesSearch(m_query, {m.fullName, m.phone}))
            m_shown.append(m);
    }
    // Kept for the switch painter and the cell tap, which run later and have no access to this
    // method's snapshot.
    m_canManage = canManage;
    clearLayout(m_emptyHolder);
    if (m_shown.isEmpty()) {
        // An empty list and a search without matches get different notes: the first explains how
        // accounts are added, the second suggests changing the search.
        auto* empty =
            staff.isEmpty()
                ? new PageEmpty(PosIcon::users, QStringLiteral("لا توجد حسابات"),
                                QStringLiteral("تُضاف الحسابات بدعوة تُرسل إلى رقم هاتف الموظف"))
                : new PageEmpty(PosIcon::users, QStringLiteral("لا توجد حسابات مطابقة"),
                                QStringLiteral("جرّب تعديل البحث"));
        empty->setObjectName(QStringLiteral("usersEmpty"));
        m_emptyHolder->addWidget(empty);
    }
    QList<QList<PageTableCell>> rows;
    std::optional<int> selectedRow;
    for (const auto& m : m_shown) {
        // Read before the row is appended, so the size equals the index: for the third person it
        // is 2. With no selection the comparison is false for everyone and no row is marked.
        if (m_selectedId == m.id)
            selectedRow = static_cast<int>(rows.size());
        const QString switchTip =
            canManage
                ? (m.isActive ? QStringLiteral("إيقاف الحساب") : QStringLiteral("تفعيل الحساب"))
                : (m.isActive ? QStringLiteral("الحساب مفعّل") : QStringLiteral("الحساب موقوف"));
        rows.append({PageTableCell(m.initial()), PageTableCell(m.fullName),
                     PageTableCell(m.roleAr()),
                     PageTableCell(m.isActive ? QStringLiteral("مفعّل") : QStringLiteral("موقوف"),
                                   PageCellLook::plain, std::nullopt, switchTip),
                     PageTableCell(lastActivity(m), PageCellLook::muted)});
    }
    m_model->setRows(rows);
    m_model->setSelectedRow(selectedRow);
    for (int r = 0; currentId && r < m_shown.size(); ++r) {
        if (m_shown[r].id == *currentId)
            m_staffTable->view()->setCurrentIndex(m_model->index(r, 0));
    }
    m_staffTable->setVisible(!m_shown.isEmpty());

    // The detail card.
    clearLayout(m_detail);
    // Stands before the early return below, so a change of layout is applied even when there is no
    // person to show.
    m_split->setWide(m_wide);
    std::optional<staff::StaffMember> person;
    if (const auto id = shownId()) {
        for (const auto& m : staff) {
            if (m.id == *id)
                person = m;
        }
    }
    if (!person)
        return;
    const staff::StaffMember m = *person;
    const QColor colour = roleColour(m.role);
    auto* card = new Tinted(T::mix(T::white, colour, 0.06), T::line);
    card->setObjectName(QStringLiteral("userDetail"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(dpi(18), dpi(16), dpi(18), dpi(18));
    column->setSpacing(dpi(12));
    auto* title = text(m.fullName, 16, T::ink, 800);
    title->setObjectName(QStringLiteral("userDetailName"));
    column->addWidget(title);
    auto* top = new QHBoxLayout;
    top->setSpacing(dpi(12));
    top->addWidget(new PageAvatar(m.initial(), colour, T::white, 54));
    top->addWidget(text(m.roleAr(), 13, colour, 700), 1);
    auto* figure = new QVBoxLayout;
    figure->setSpacing(0);
    figure->addWidget(text(QStringLiteral("فواتير اليوم"), 11.5, T::muted, 600));
    auto* today = new TextBlock(Iqd::format(m.invoicesToday), AppText::mono(20).withWeight(800));
    today->setObjectName(QStringLiteral("userDetailToday"));
    figure->addWidget(today);
    top->addLayout(figure);
    column->addLayout(top);

    PageChipOptions pin;
    pin.label = m.hasPin ? QStringLiteral("رمز PIN مُعيّن") : QStringLiteral("لم يُعيّن رمز PIN");
    pin.icon = m.hasPin ? PosIcon::check : PosIcon::alert;
    pin.dot = m.hasPin ? T::green : T::danger;
    auto* pinChip = new PageChip(pin);
    pinChip->setObjectName(QStringLiteral("userDetailPin"));
    auto* pinRow = new QHBoxLayout;
    pinRow->addWidget(pinChip);
    pinRow->addStretch(1);
    column->addLayout(pinRow);

    column->addWidget(text(QStringLiteral("الدور"), 12, T::muted, 700));
    PageSelectItems roleItems;
    for (const QString& role : {roles::owner, roles::manager, roles::pharmacist, roles::cashier})
        roleItems.append({role, roles::label(role)});
    const QString id = m.id;
    const QString current = m.role;
    // Choosing the role the person already holds does nothing. The id and role are captured by
    // value, as `m` ends with this method.
    auto* roleSelect = new PageSelect(
        m.role, roleItems,
        [this, id, current](const QVariant& value) {
            if (value.toString() != current)
                setRole(id, value.toString());
        },
        {}, canManage);
    roleSelect->setObjectName(QStringLiteral("userDetailRole"));
    column->addWidget(roleSelect);

    column->addWidget(text(QStringLiteral("الصلاحيات"), 12, T::muted, 700));
    // The names listed here feed both the count badge and the summary, so the two always agree.
    const QStringList departures =
        permission_rules::departures(m, matrix, overrides, roleCeilings, personal);
    const auto ceiling =
        permission_rules::ceilingInForce(m, matrix, overrides, roleCeilings, personal);
    auto* box = new Tinted(T::white, T::line);
    box->setObjectName(QStringLiteral("userDetailPermissions"));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(dpi(14), dpi(12), dpi(14), dpi(12));
    boxColumn->setSpacing(dpi(8));
    auto* head = new QHBoxLayout;
    head->setSpacing(dpi(8));
    head->addWidget(new Ic(PosIcon::lock, 16, T::muted));
    head->addWidget(
        text(m.isOwner() ? QStringLiteral("يملك كل شيء")
                         : QStringLiteral("تبدأ من دور «") + m.roleAr() + QStringLiteral("»"),
             13, T::ink, 700),
        1);
    if (!departures.isEmpty()) {
        PagePillOptions badge;
        badge.label = Iqd::format(departures.size()) + QStringLiteral(" اختلاف");
        badge.color = T::orangeDeep;
        badge.background = T::orangeSoft;
        auto* pill = new PagePill(badge);
        pill->setObjectName(QStringLiteral("userDetailDepartures"));
        head->addWidget(pill);
    }
    boxColumn->addLayout(head);
    QString summary;
    // The owner is tested first, so an owner gets the fixed sentence whatever the list of
    // departures holds.
    if (m.isOwner())
        summary = QStringLiteral("صاحب الصيدلية مسموح له في كل شيء دائماً، ولا تُعدّل صلاحياته.");
    else if (departures.isEmpty())
        summary =
            QStringLiteral("لم يُفرد بأي صلاحية — يتبع دوره بالكامل، فإن تغير الدور تغير معه.");
    else
        summary = QStringLiteral("أُفرد عن دوره في: ") + joinIsolated(departures) +
                  QStringLiteral(". وما عداها يتبع الدور.");
    auto* summaryText = text(summary, 12.5, T::ink2, 500);
    summaryText->setObjectName(QStringLiteral("userDetailSummary"));
    boxColumn->addWidget(summaryText);
    // Written only when a ceiling is in force and the first half of the pair is false. A pair of
    // false and 10 puts 10% in the line; with true, or with no ceiling, the line is left out.
    if (ceiling && !ceiling->first) {
        auto* roleCeiling = text(QStringLiteral("سقف الخصم في دوره ") +
                                     QString::number(ceiling->second) + QStringLiteral("%"),
                                 12.5, T::ink2, 600);
        roleCeiling->setObjectName(QStringLiteral("userDetailRoleCeiling"));
        boxColumn->addWidget(roleCeiling);
    }
    column->addWidget(box);
    // The owner gets no edit button even from someone who can manage staff, in line with the
    // summary above, which says the owner's permissions are not edited.
    if (canManage && !m.isOwner()) {
        PageButtonOptions edit;
        edit.label = QStringLiteral("تعديل صلاحياته واحدةً واحدة");
        edit.icon = PosIcon::lock;
        edit.kind = Tone::plain;
        edit.expand = true;
        edit.onTap = [this] {
            m_container.read(activeDestinationProvider).select(Destination::permissions);
        };
        auto* button = new PageButton(edit);
        button->setObjectName(QStringLiteral("userDetailEditPermissions"));
        column->addWidget(button);
    }
    m_detail->addWidget(card);
    m_detail->addStretch(1);
}

// Only changes the view state; an empty value takes the strip away. The strip itself is redrawn by
// the rebuild that follows `changed`.
void UsersPage::setError(std::optional<QString> error) {
    m_view->setError(std::move(error));
}

void UsersPage::invite() {
    // The dialog's answer can come after the page has been deleted. The guarded pointer is then
    // null and the message is skipped, where a captured `this` would dangle.
    QPointer<UsersPage> self(this);
    showInviteModal(this, m_container, [self](bool sent) {
        if (!sent || !self)
            return;
        FloatingMessageOptions options;
        options.text = QStringLiteral("أُرسلت الدعوة — يظهر الحساب بعد أن يقبلها الموظف");
        options.width = 380;
        options.durationMs = 4000;
        showSnackBar(self, options);
    });
}

void UsersPage::revoke(QString inviteId) {
    m_view->revoke(inviteId);
}

// `active` is the state wanted, not the present one; the caller has already inverted it.
void UsersPage::toggle(QString profileId, bool active) {
    m_view->setActive(profileId, active);
}

void UsersPage::setRole(QString profileId, QString role) {
    m_view->setRole(profileId, role);
}

// The account page is made on the first call and kept in the stack, so later visits show the same
// widget. The callback given to the factory brings the main layer back. Without a registered
// factory nothing happens, and the next call tries again.
void UsersPage::openAccount() {
    if (!m_account) {
        const auto factory = accountPageFactory();
        if (!factory) {
            return;
        }
        m_account = factory(m_container, [this] { m_stack->setCurrentWidget(m_main); });
        m_stack->addWidget(m_account);
    }
    m_stack->setCurrentWidget(m_account);
}

}  // namespace velora
