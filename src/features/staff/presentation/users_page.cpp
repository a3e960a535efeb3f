#include "features/staff/presentation/users_page.h"

#include "app/kit/floating_message.h"
#include "app/kit/ic.h"
#include "app/kit/layout_clearing.h"
#include "app/kit/nav/filter_bar.h"
#include "app/kit/nav/page_search_field.h"
#include "app/kit/nav/page_select.h"
#include "app/kit/overlay_route.h"
#include "app/kit/page/page_avatar.h"
#include "app/kit/page/page_body.h"
#include "app/kit/page/page_button.h"
#include "app/kit/page/page_card.h"
#include "app/kit/page/page_chip.h"
#include "app/kit/page/page_empty.h"
#include "app/kit/page/page_fab.h"
#include "app/kit/page/page_hero.h"
#include "app/kit/page/page_icon_button.h"
#include "app/kit/page/page_pill.h"
#include "app/kit/page/page_table_head.h"
#include "app/kit/page/stat_card.h"
#include "app/kit/page/stat_grid.h"
#include "app/kit/settings/setting_controls.h"
#include "app/theme/app_text.h"
#include "app/theme/display_scale.h"
#include "app/theme/tokens.h"
#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/repositories/profile_override_providers.h"
#include "data/repositories/staff_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/common/matches_search.h"
#include "domain/staff/phone_number.h"
#include "domain/staff/staff_roles.h"
#include "features/account/presentation/account_section.h"
#include "features/shell/application/navigation_providers.h"
#include "features/staff/application/permission_rules.h"
#include "features/staff/presentation/invite_dialog.h"
#include "features/staff/presentation/staff_parts.h"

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

using staff::StaffMember;
using staff_parts::dim;
using staff_parts::roleColour;
using staff_parts::text;
using staff_parts::valueOf;

QString lastActivity(const StaffMember& m) {
    if (!m.lastAt)
        return QStringLiteral("—");
    return m.lastAt->date().toString(QStringLiteral("yyyy-MM-dd"));
}

// One person of the staff table: a tap selects them.
class UserRow : public HoverButton {
public:
    UserRow(const StaffMember& m, bool selected, bool stacked, std::function<void()> onTap,
            QWidget* switchPart)
        : HoverButton(std::move(onTap)), m_selected(selected) {
        setObjectName(QStringLiteral("userRow-") + m.id);
        auto* avatar = new PageAvatar(m.initial(), roleColour(m.role), T::white, 38);
        auto* names = new QWidget;
        auto* column = new QVBoxLayout(names);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(text(m.fullName, 13.5, T::ink, 700));
        if (m.phone) {
            auto* phone = new TextBlock(*m.phone, AppText::mono(11.5).withColor(T::muted));
            phone->setLtr(true);
            phone->setSingleLine(true);
            column->addWidget(phone);
        }
        if (!m.isActive) {
            dim(avatar, 0.55);
            dim(names, 0.55);
        }
        PagePillSpec pillSpec;
        pillSpec.label = m.roleAr();
        pillSpec.color = roleColour(m.role);
        auto* pill = new PagePill(pillSpec);
        auto* last = new TextBlock(lastActivity(m), AppText::mono(12).withColor(T::ink2));
        last->setLtr(true);
        last->setSingleLine(true);
        last->setObjectName(QStringLiteral("userLastAt"));

        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(dpi(14), dpi(10), dpi(14), dpi(10));
        layout->setSpacing(dpi(12));
        if (stacked) {
            auto* lines = new QVBoxLayout;
            auto* top = new QHBoxLayout;
            top->addWidget(avatar);
            top->addWidget(names, 1);
            lines->addLayout(top);
            auto* bottom = new QHBoxLayout;
            bottom->addWidget(pill);
            bottom->addStretch(1);
            bottom->addWidget(last);
            bottom->addWidget(switchPart);
            lines->addLayout(bottom);
            layout->addLayout(lines, 1);
        } else {
            auto* avatarCell = new QWidget;
            avatarCell->setFixedWidth(dpi(54));
            auto* avatarLayout = new QHBoxLayout(avatarCell);
            avatarLayout->setContentsMargins(0, 0, 0, 0);
            avatarLayout->addWidget(avatar);
            layout->addWidget(avatarCell);
            layout->addWidget(names, 9);
            auto* roleCell = new QHBoxLayout;
            roleCell->addWidget(pill);
            roleCell->addStretch(1);
            layout->addLayout(roleCell, 5);
            auto* stateCell = new QHBoxLayout;
            stateCell->addWidget(switchPart);
            stateCell->addStretch(1);
            layout->addLayout(stateCell, 4);
            auto* lastCell = new QHBoxLayout;
            lastCell->addWidget(last);
            lastCell->addStretch(1);
            layout->addLayout(lastCell, 6);
        }
    }

protected:
    void paintButton(QPainter& p, const Look& look) override {
        if (m_selected)
            p.fillRect(rect(), T::brandSoft);
        else if (look.hover > 0)
            p.fillRect(rect(), T::withAlpha(T::hoverTint, static_cast<int>(255 * look.hover)));
        p.fillRect(QRectF(0, height() - dp(1), width(), dp(1)), T::line);
    }

private:
    bool m_selected;
};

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
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(14), dp(14));
    }

private:
    QColor m_fill;
    QColor m_border;
};

}  // namespace

UsersPage::UsersPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("usersPage"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    auto* body = new PageBody;
    m_main = body;
    m_stack->addWidget(body);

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

    auto* split = new QWidget;
    m_split = new QBoxLayout(QBoxLayout::TopToBottom, split);
    m_split->setContentsMargins(0, 0, 0, 0);
    m_split->setSpacing(dpi(16));
    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(dpi(12));
    m_pending = new QVBoxLayout;
    m_pending->setContentsMargins(0, 0, 0, 0);
    listColumn->addLayout(m_pending);
    m_search = new PageSearchField([this](const QString& typed) {
        m_query = typed.trimmed().toLower();
        rebuild();
    });
    m_search->setObjectName(QStringLiteral("usersSearch"));
    listColumn->addWidget(new FilterBar({m_search}));
    m_table = new QVBoxLayout;
    m_table->setContentsMargins(0, 0, 0, 0);
    listColumn->addLayout(m_table);
    listColumn->addStretch(1);
    m_split->addWidget(list, 1);
    auto* detail = new QWidget;
    m_detail = new QVBoxLayout(detail);
    m_detail->setContentsMargins(0, 0, 0, 0);
    m_split->addWidget(detail);
    body->addSection(split);

    auto redraw = [this](const auto&) { rebuild(); };
    container.listen(staffMembersProvider, this, redraw);
    container.listen(roleDiscountCeilingsProvider, this, redraw);
    container.listen(rolePermissionMatrixProvider, this, redraw);
    container.listen(profileDiscountCeilingsProvider, this, redraw);
    container.listen(profileOverridesProvider, this, redraw);
    container.listen(canProvider(Permission::manageStaff), this, redraw);
    container.listen(currentProfileProvider, this, [this](const auto&) {
        listenPending();
        rebuild();
    });
    listenPending();
    rebuild();
}

void UsersPage::listenPending() {
    const auto profile = valueOf(m_container, currentProfileProvider);
    const std::optional<QString> pharmacy =
        profile ? std::optional<QString>(profile->pharmacyId) : std::nullopt;
    if (pharmacy == m_pendingPharmacy)
        return;
    m_pendingPharmacy = pharmacy;
    if (pharmacy) {
        m_container.listen(pendingInvitesProvider(*pharmacy), this,
                           [this](const auto&) { rebuild(); });
    }
}

std::optional<QString> UsersPage::shownId() const {
    const auto staff = valueOf(m_container, staffMembersProvider);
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
    const bool wide = width() / dp(1) > 1180;
    if (wide != m_wide) {
        m_wide = wide;
        rebuild();
    }
}

void UsersPage::rebuildHero(bool canManage) {
    if (m_heroBuilt && m_heroBuiltFor == canManage)
        return;
    m_heroBuilt = true;
    m_heroBuiltFor = canManage;
    clearLayout(m_hero);
    PageButtonSpec permissionsButton;
    permissionsButton.label = QStringLiteral("الصلاحيات");
    permissionsButton.icon = PosIcon::lock;
    permissionsButton.kind = PageButtonKind::ghost;
    permissionsButton.phone = PagePhoneButton::icon;
    PageButtonSpec inviteButton;
    inviteButton.label = QStringLiteral("دعوة موظف");
    inviteButton.icon = PosIcon::plus;
    inviteButton.kind = PageButtonKind::brand;
    if (canManage) {
        permissionsButton.onTap = [this] {
            m_container.read(activeDestinationProvider).select(Destination::permissions);
        };
        inviteButton.onTap = [this] { invite(); };
    }
    PageButtonSpec accountButton;
    accountButton.label = QStringLiteral("حسابي");
    accountButton.icon = PosIcon::user;
    accountButton.kind = PageButtonKind::ghost;
    accountButton.phone = PagePhoneButton::icon;
    accountButton.onTap = [this] { openAccount(); };
    auto* hero = new PageHero(QStringLiteral("المستخدمون"), PosIcon::users,
                              {accountButton, permissionsButton, inviteButton});
    hero->setObjectName(QStringLiteral("usersHero"));
    m_hero->addWidget(hero);
}

void UsersPage::rebuild() {
    const bool canManage = m_container.read(canProvider(Permission::manageStaff));
    rebuildHero(canManage);
    const auto staff = valueOf(m_container, staffMembersProvider);
    const auto matrix = valueOf(m_container, rolePermissionMatrixProvider);
    const auto overrides = valueOf(m_container, profileOverridesProvider);
    const auto roleCeilings = valueOf(m_container, roleDiscountCeilingsProvider);
    const auto personal = valueOf(m_container, profileDiscountCeilingsProvider);

    // Figures over the whole list.
    clearLayout(m_stats);
    int active = 0;
    int departing = 0;
    int withoutPin = 0;
    for (const auto& m : staff) {
        active += m.isActive ? 1 : 0;
        withoutPin += m.hasPin ? 0 : 1;
        if (!permission_rules::departures(m, matrix, overrides, roleCeilings, personal).isEmpty())
            ++departing;
    }
    auto stat = [](const QString& label, std::int64_t value, PosIcon icon, StatTone tone,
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
        {stat(QStringLiteral("عدد الحسابات"), staff.size(), PosIcon::users, StatTone::teal,
              "usersCount"),
         stat(QStringLiteral("حسابات نشطة"), active, PosIcon::check, StatTone::plain,
              "usersActive"),
         stat(QStringLiteral("مُفردون عن دورهم"), departing, PosIcon::lock, StatTone::plain,
              "usersDeparting"),
         stat(QStringLiteral("بدون رمز PIN"), withoutPin, PosIcon::lock,
              withoutPin >= 1 ? StatTone::warn : StatTone::plain, "usersWithoutPin")}));

    // The error strip.
    clearLayout(m_error);
    if (m_errorText) {
        auto* strip = new Tinted(T::dangerSoft, T::withAlpha(T::danger, 60));
        strip->setObjectName(QStringLiteral("usersError"));
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(dpi(14), dpi(10), dpi(10), dpi(10));
        row->setSpacing(dpi(10));
        row->addWidget(new Ic(PosIcon::alert, 18, T::danger), 0, Qt::AlignTop);
        auto* message = text(*m_errorText, 13, T::danger, 600);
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
    if (canManage && m_pendingPharmacy) {
        const auto value = m_container.read(pendingInvitesProvider(*m_pendingPharmacy));
        const auto* invites = value.valueOrNull();
        if (invites && !invites->isEmpty()) {
            PageCardOptions options;
            options.title = QStringLiteral("دعوات بانتظار القبول");
            options.icon = PosIcon::clock;
            auto* card = new PageCard(options);
            card->setObjectName(QStringLiteral("usersPending"));
            const QDateTime now = (*m_container.read(clockProvider)).now();
            for (const StaffInvite& invite : *invites) {
                auto* row = new QWidget;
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
                    const QString claim = *invite.claimCode;
                    auto* copy = new PageIconButton(
                        PosIcon::copy, [claim] { QGuiApplication::clipboard()->setText(claim); },
                        QStringLiteral("نسخ الرمز"));
                    copy->setObjectName(QStringLiteral("pendingCopy"));
                    line->addWidget(copy);
                }
                auto* days =
                    text(QStringLiteral("تنتهي بعد ") + QString::number(invite.daysLeft(now)) +
                             QStringLiteral(" يوماً"),
                         12, T::muted, 600);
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
    clearLayout(m_table);
    QList<StaffMember> shown;
    for (const auto& m : staff) {
        if (matchesSearch(m_query, {m.fullName, m.phone}))
            shown.append(m);
    }
    const bool phone = width() / dp(1) <= 900;
    if (shown.isEmpty()) {
        auto* empty =
            staff.isEmpty()
                ? new PageEmpty(PosIcon::users, QStringLiteral("لا توجد حسابات"),
                                QStringLiteral("تُضاف الحسابات بدعوة تُرسل إلى رقم هاتف الموظف"))
                : new PageEmpty(PosIcon::users, QStringLiteral("لا توجد حسابات مطابقة"),
                                QStringLiteral("جرّب تعديل البحث"));
        empty->setObjectName(QStringLiteral("usersEmpty"));
        m_table->addWidget(empty);
    } else {
        auto* card = new PageCard;
        card->setObjectName(QStringLiteral("usersTable"));
        if (!phone) {
            card->addChild(new PageTableHead({PageTableColumn(2, {}, 54),
                                              PageTableColumn(9, QStringLiteral("الاسم")),
                                              PageTableColumn(5, QStringLiteral("الدور")),
                                              PageTableColumn(4, QStringLiteral("الحالة")),
                                              PageTableColumn(6, QStringLiteral("آخر نشاط"))}));
        }
        for (const auto& m : shown) {
            const QString id = m.id;
            const bool isActive = m.isActive;
            auto* accountSwitch = new SettingSwitch(
                m.isActive, canManage ? std::function<void(bool)>(
                                            [this, id, isActive](bool) { toggle(id, !isActive); })
                                      : std::function<void(bool)>());
            accountSwitch->setObjectName(QStringLiteral("userSwitch-") + id);
            accountSwitch->setToolTip(canManage ? (m.isActive ? QStringLiteral("إيقاف الحساب")
                                                              : QStringLiteral("تفعيل الحساب"))
                                                : (m.isActive ? QStringLiteral("الحساب مفعّل")
                                                              : QStringLiteral("الحساب موقوف")));
            auto* row = new UserRow(
                m, m_selectedId == id, phone,
                [this, id] {
                    m_selectedId = id;
                    rebuild();
                },
                accountSwitch);
            card->addChild(row);
        }
        m_table->addWidget(card);
    }

    // The detail card.
    clearLayout(m_detail);
    m_split->setDirection(m_wide ? QBoxLayout::RightToLeft : QBoxLayout::TopToBottom);
    std::optional<StaffMember> person;
    if (const auto id = shownId()) {
        for (const auto& m : staff) {
            if (m.id == *id)
                person = m;
        }
    }
    QWidget* detailHolder = m_detail->parentWidget();
    detailHolder->setFixedWidth(m_wide ? dpi(330) : QWIDGETSIZE_MAX);
    if (!m_wide)
        detailHolder->setMinimumWidth(0);
    if (!person)
        return;
    const StaffMember m = *person;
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

    PageChipSpec pin;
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
        PagePillSpec badge;
        badge.label = Iqd::format(departures.size()) + QStringLiteral(" اختلاف");
        badge.color = T::orangeDeep;
        badge.background = T::orangeSoft;
        auto* pill = new PagePill(badge);
        pill->setObjectName(QStringLiteral("userDetailDepartures"));
        head->addWidget(pill);
    }
    boxColumn->addLayout(head);
    QString summary;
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
    if (ceiling && !ceiling->first) {
        auto* roleCeiling = text(QStringLiteral("سقف الخصم في دوره ") +
                                     QString::number(ceiling->second) + QStringLiteral("%"),
                                 12.5, T::ink2, 600);
        roleCeiling->setObjectName(QStringLiteral("userDetailRoleCeiling"));
        boxColumn->addWidget(roleCeiling);
    }
    column->addWidget(box);
    if (canManage && !m.isOwner()) {
        PageButtonSpec edit;
        edit.label = QStringLiteral("تعديل صلاحياته واحدةً واحدة");
        edit.icon = PosIcon::lock;
        edit.kind = PageButtonKind::ghost;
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

void UsersPage::setError(std::optional<QString> error) {
    m_errorText = std::move(error);
    rebuild();
}

void UsersPage::invite() {
    QPointer<UsersPage> self(this);
    showInviteModal(this, m_container, [self](bool sent) {
        if (!sent || !self)
            return;
        auto* messenger = FloatingMessenger::of(self);
        messenger->clear();
        FloatingMessageOptions options;
        options.text = QStringLiteral("أُرسلت الدعوة — يظهر الحساب بعد أن يقبلها الموظف");
        options.width = 380;
        options.durationMs = 4000;
        messenger->show(options);
    });
}

namespace {
QCoro::Task<> runRevoke(QPointer<UsersPage> page, ProviderContainer* container,
                        std::shared_ptr<StaffInviteRepository> repository, QString inviteId,
                        QString pharmacyId) {
    auto task = repository->revoke(inviteId);
    const InviteResult result = co_await std::move(task);
    if (!page)
        co_return;
    container->invalidate(pendingInvitesProvider(pharmacyId));
    auto* messenger = FloatingMessenger::of(page);
    messenger->clear();
    FloatingMessageOptions options;
    options.text = result.ok() ? QStringLiteral("أُلغيت الدعوة") : result.message();
    options.warning = !result.ok();
    options.width = 380;
    messenger->show(options);
}

QCoro::Task<> runStaffChange(QPointer<UsersPage> page, QCoro::Task<> change,
                             std::function<void(UsersPage&, std::optional<QString>)> done) {
    std::optional<QString> refused;
    try {
        co_await std::move(change);
    } catch (const StaffFailure& failure) {
        refused = failure.message();
    }
    if (page)
        done(*page, refused);
}
}  // namespace

void UsersPage::revoke(QString inviteId) {
    if (!m_pendingPharmacy)
        return;
    QPointer<UsersPage> self(this);
    auto run = runRevoke(self, &m_container, m_container.read(staffInviteRepositoryProvider),
                         inviteId, *m_pendingPharmacy);
    runUnawaited(std::move(run));
}

void UsersPage::toggle(QString profileId, bool active) {
    const auto profile = valueOf(m_container, currentProfileProvider);
    if (!profile)
        return;
    auto change =
        m_container.read(staffRepositoryProvider)->setActive(active, profile->id, profileId);
    QPointer<UsersPage> self(this);
    std::function<void(UsersPage&, std::optional<QString>)> done =
        [](UsersPage& page, std::optional<QString> refused) { page.setError(refused); };
    auto run = runStaffChange(self, std::move(change), done);
    runUnawaited(std::move(run));
}

void UsersPage::setRole(QString profileId, QString role) {
    const auto profile = valueOf(m_container, currentProfileProvider);
    if (!profile)
        return;
    auto change = m_container.read(staffRepositoryProvider)->setRole(profileId, role, profile->id);
    QPointer<UsersPage> self(this);
    std::function<void(UsersPage&, std::optional<QString>)> done =
        [](UsersPage& page, std::optional<QString> refused) { page.setError(refused); };
    auto run = runStaffChange(self, std::move(change), done);
    runUnawaited(std::move(run));
}

void UsersPage::openAccount() {
    if (!m_account) {
        m_account = new AccountPage(m_container, [this] { m_stack->setCurrentWidget(m_main); });
        m_stack->addWidget(m_account);
    }
    m_stack->setCurrentWidget(m_account);
}

}  // namespace velora
