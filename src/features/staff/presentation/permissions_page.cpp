/*
 * Draws the permissions page: a list of people or roles beside a card in which each permission can
 * be denied, allowed or, for a person, left to the role. The constructor builds the fixed frame
 * once, while the tabs, notes, list and card are made anew by rebuild() after each change of
 * state, choice, search or width class. StaffViewHolder supplies the stored values and
 * PermissionEdits carries out the edits; a tap calls the latter, and the page redraws when either
 * reports a change. What must survive a redraw, such as the chosen person and the typed ceiling,
 * is therefore kept in the page's fields and not in widgets.
 */
#include "features/staff/presentation/permissions_page.h"

#include "core/providers/provider_container.h"
#include "domain/common/iqd.h"
#include "domain/staff/staff_roles.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/staff/application/permission_edits.h"
#include "features/staff/application/permission_rules.h"
#include "features/staff/application/staff_views.h"
#include "features/staff/presentation/staff_parts.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_field.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_avatar.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_pill.h"
#include "kit/page/page_tabs.h"
#include "kit/text/fit_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace velora {

namespace {

using namespace permission_rules;
using staff_parts::dim;
using staff_parts::isWide;
using staff_parts::pageHead;
using staff_parts::roleColour;
using staff_parts::StaffSplit;
using staff_parts::text;

// The order of the tiles on the roles tab. The owner is listed for completeness, but its tile
// takes no tap.
const QStringList kRoles{roles::owner, roles::manager, roles::pharmacist, roles::cashier};

PosIcon areaIcon(PermissionArea area) {
    switch (area) {
        case PermissionArea::selling:
            return PosIcon::sell;
        case PermissionArea::drawer:
            return PosIcon::cash;
        case PermissionArea::overrides:
            return PosIcon::check;
        case PermissionArea::stock:
            return PosIcon::box;
        case PermissionArea::masterData:
            return PosIcon::grid;
        // Leaves the switch for the shared return below. With no default label, the compiler can
        // warn when a new area has no case.
        case PermissionArea::administration:
            break;
    }
    return PosIcon::settings;
}

// A selectable tile of the people and roles lists.
class PermissionsPageTile : public HoverButton {
public:
    PermissionsPageTile(bool selected, std::function<void()> onTap)
        : HoverButton(std::move(onTap)), m_selected(selected) {
        setFocusRadius(12);
    }

protected:
    void paintButton(QPainter& p, const Look& look) override {
        p.setRenderHint(QPainter::Antialiasing);
        // Moving the edges in by half a pixel puts the centre of a one-pixel outline on whole
        // pixels: a tile 100 wide is drawn from 0.5 to 99.5, so the line is not cut off at the
        // widget's border.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(m_selected ? T::brand : T::clearOf(T::line), dp(m_selected ? 1.5 : 1)));
        // Selection wins over hovering. For the others the fill switches once the hover value
        // passes one half.
        p.setBrush(m_selected ? T::brandSoft : (look.hover > 0.5 ? T::soft : T::white));
        p.drawRoundedRect(r, dp(12), dp(12));
    }

private:
    bool m_selected;
};

// One key of the choice. Its label is shrunk as a whole when the key is
// narrower than the text ("حسب الدور" in the 216-pixel bar), never cut.
class TriKey : public HoverButton {
public:
    TriKey(QString label, bool chosen, QColor colour, std::function<void()> onTap)
        : HoverButton(std::move(onTap)), m_chosen(chosen), m_colour(colour) {
        // Set before the label is moved into the FitText below, after which the string may no
        // longer be read.
        setAccessibleName(label);
        // Makes the chosen state readable from outside through the property system.
        setProperty("velora_chosen", chosen);
        setFocusRadius(9);
        // As tall as a key, whatever height the row takes.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_text =
            new FitText(std::move(label),
                        AppText::sans(12.5).withWeight(700).withColor(chosen ? T::white : T::ink2),
                        Qt::AlignCenter, this);
        m_text->setObjectName(QStringLiteral("triKeyText"));
        // The text covers most of the key. Without this it would receive the clicks meant for the
        // button beneath it.
        m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool isChosen() const { return m_chosen; }
    FitText* label() const { return m_text; }
    // Asks for the whole text plus the inset on both sides, with a floor that keeps short labels
    // from making tiny keys. If dpi() left its numbers unchanged, a text 80 wide would ask for 80
    // + 14 = 94, and one 40 wide would get 70 instead of 54. Rounding up avoids losing a fraction
    // of the last letter.
    QSize sizeHint() const override {
        const int natural = static_cast<int>(std::ceil(m_text->naturalSize().width()));
        return {std::max(dpi(70), natural + 2 * dpi(kInset)), dpi(34)};
    }
    // Lower than the preferred width, so the layout may squeeze a key below its text; the FitText
    // then shrinks the label.
    QSize minimumSizeHint() const override { return {dpi(56), dpi(34)}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        HoverButton::resizeEvent(event);
        // The label has no layout of its own and must follow the key's size by hand. The side
        // insets have to match those counted in sizeHint().
        m_text->setGeometry(rect().adjusted(dpi(kInset), dpi(2), -dpi(kInset), -dpi(2)));
    }
    void paintButton(QPainter& p, const Look& look) override {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(dp(2), dp(2), -dp(2), -dp(2));
        p.setPen(Qt::NoPen);
        p.setBrush(m_chosen ? m_colour : (look.hover > 0.5 ? T::white : T::clearOf(T::white)));
        p.drawRoundedRect(r, dp(8), dp(8));
    }

private:
    static constexpr int kInset = 7;
    bool m_chosen;
    QColor m_colour;
    FitText* m_text;
};

}  // namespace

// Only the frame is made here. m_tabsHolder, m_notes, m_list and m_card are the layouts that
// rebuildParts() empties and fills again, so nothing meant to last may be put into them.
PermissionsPage::PermissionsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      m_view(new StaffViewHolder(container, false, this)),
      m_edits(std::make_unique<PermissionEdits>(container)) {
    setObjectName(QStringLiteral("permissionsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new PageBody;
    layout->addWidget(body);

    auto* hero = pageHead(container, QStringLiteral("الصلاحيات"), PosIcon::lock,
                          {QStringLiteral("المستخدمون"), PosIcon::users, Destination::users});
    hero->setObjectName(QStringLiteral("permissionsHero"));
    body->addSection(hero);

    auto* bar = new QWidget;
    m_tabsHolder = new QVBoxLayout;
    m_tabsHolder->setContentsMargins(0, 0, 0, 0);
    auto* tabsBox = new QWidget;
    tabsBox->setLayout(m_tabsHolder);
    // The search field belongs to the fixed frame, so its text and cursor survive the redraw that
    // each keystroke causes. The query is stored trimmed and in lower case for
    // matchesPermission().
    m_search = new PageSearchField([this](const QString& typed) {
        m_query = typed.trimmed().toLower();
        rebuild();
    });
    m_search->setObjectName(QStringLiteral("permissionsSearch"));
    // The 36 and the 6 are written out, not counted. They have to be changed by hand if
    // permissions::all() or the areas in permissionRows() change.
    auto* count = text(Iqd::format(36) + QStringLiteral(" صلاحية · ") + Iqd::format(6) +
                           QStringLiteral(" مجموعات"),
                       12, T::muted, 600);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(new FilterBar({tabsBox, m_search, count}));
    body->addSection(bar);

    auto* info = new ModalNote(QStringLiteral("تعديل الصلاحيات يحتاج اتصالاً — كل تغيير يُحفظ فوراً "
                                              "على الخادم، ولا يُحفظ شيء بلا اتصال."),
                               Tone::accent, PosIcon::alert);
    body->addSection(info);
    auto* notes = new QWidget;
    m_notes = new QVBoxLayout(notes);
    m_notes->setContentsMargins(0, 0, 0, 0);
    body->addSection(notes);

    m_split = new StaffSplit(StaffSplit::Fixed::list, 262);
    m_list = m_split->list();
    m_card = m_split->detail();
    body->addSection(m_split);

    // Either source can alter what a row shows: the first through stored values, the second
    // through rows being saved and its messages. Both therefore redraw the page in full.
    connect(m_view, &StateHolderBase::changed, this, [this] { rebuild(); });
    connect(m_edits.get(), &StateHolderBase::changed, this, [this] { rebuild(); });
    rebuild();
}

// Defined here, where PermissionEdits is a complete type, because the unique_ptr needs that to
// delete it.
PermissionsPage::~PermissionsPage() = default;

void PermissionsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = isWide(this);
    // A redraw is costly and the rows depend only on wide or narrow, so a resize rebuilds the page
    // only when it crosses that border.
    if (wide != m_wide) {
        m_wide = wide;
        rebuild();
    }
}

// Switches the tab and, where given, the role or person; nullopt leaves the earlier pick
// untouched. The fields are set before clearTexts(), so a redraw that it may set off already uses
// the new choice.
void PermissionsPage::choose(Tab tab, std::optional<QString> role, std::optional<QString> person) {
    m_tab = tab;
    if (role)
        m_role = *role;
    if (person)
        m_selectedId = person;
    // Forgetting the key makes the next ceilingEditor() load the stored value, even when the same
    // role or person is chosen again. Text typed but not saved is dropped that way.
    m_ceilingKey.reset();
    m_edits->clearTexts();
    rebuild();
}

// Builds the line for the highest discount of a role or a person. On the person tab `personId`
// must be set, since it is dereferenced. A person without a ceiling of their own gets an empty
// field with the role's number as its hint: with 10 for the role, the hint is 10 and the note
// names 10%, while a stored 25 is loaded into the field itself.
QWidget* PermissionsPage::ceilingEditor(bool roleTab, const QString& role,
                                        std::optional<QString> personId, bool canEdit) {
    const auto roleCeilings = m_view->state().roleCeilings;
    const auto personal = m_view->state().personal;
    // A role without an entry counts as a ceiling of 0.
    const int roleCeiling = roleCeilings.value(role, 0);
    // The stored ceiling as a flag and a number rather than an optional: GCC 12
    // at -O3 takes the optional's payload for uninitialised past this point.
    const bool stored = roleTab ? roleCeilings.contains(role) : personal.contains(*personId);
    const int storedCeiling = !stored ? 0 : roleTab ? roleCeiling : personal.value(*personId);
    const QString key =
        roleTab ? QStringLiteral("role:") + role : QStringLiteral("person:") + *personId;

    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("ceilingEditor"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, dpi(6), 0, 0);
    row->setSpacing(dpi(10));
    row->addWidget(
        text(roleTab ? QStringLiteral("سقف الخصم للدور") : QStringLiteral("يمنح خصماً حتى"), 12.5,
             T::ink2, 700));
    ModalTextFieldOptions options;
    options.suffix = QStringLiteral("%");
    options.keyboardType = Qt::ImhDigitsOnly;
    options.ltr = true;
    options.hint = roleTab ? QString() : QString::number(roleCeiling);
    if (canEdit) {
        // The field is looked up when the edit is submitted, not captured, because a redraw
        // replaces it with a new one. Exactly one of role and person is passed on, which tells
        // setCeiling() whose ceiling is meant.
        options.onSubmitted = [this, roleTab, role, personId](const QString&) {
            m_edits->setCeiling(m_ceiling ? m_ceiling->text() : QString(),
                                roleTab ? std::optional<QString>(role) : std::nullopt,
                                roleTab ? std::nullopt : personId);
        };
    }
    auto* field = new ModalTextField(options);
    field->setObjectName(QStringLiteral("ceilingField"));
    field->setFixedWidth(dpi(84));
    // One text serves whichever editor is shown; a new key loads the stored
    // value after this frame, never over typing in the same editor.
    field->setText(m_ceilingText);
    // Each redraw makes a new field, so the typing is copied to the page as it happens and put
    // back by the setText() above on the next redraw.
    connect(field->edit(), &QLineEdit::textChanged, this,
            [this](const QString& typed) { m_ceilingText = typed; });
    // Only a change of editor loads the stored value. Going from "role:cashier" to "person:7"
    // differs and queues a load, while a redraw for the same person finds the key unchanged and
    // keeps what was typed.
    if (m_ceilingKey != key) {
        m_ceilingKey = key;
        const QString loaded = stored ? QString::number(storedCeiling) : QString();
        QPointer<PermissionsPage> self(this);
        QTimer::singleShot(0, this, [self, key, loaded] {
            // Another editor may have been opened before the timer fires; its own load is then the
            // valid one, and this one must not overwrite it.
            if (!self || self->m_ceilingKey != key)
                return;
            self->m_ceilingText = loaded;
            // m_ceiling is the newest field, which need not be the one that was current when the
            // load was queued.
            if (self->m_ceiling)
                self->m_ceiling->setText(loaded);
        });
    }
    // One pointer is enough: the editor appears only under the discount permission, and a redraw
    // builds at most one set of rows.
    m_ceiling = field;
    row->addWidget(field);
    if (canEdit) {
        PageButtonOptions save;
        save.label = QStringLiteral("حفظ");
        save.icon = PosIcon::check;
        save.kind = Tone::plain;
        save.onTap = [this, roleTab, role, personId] {
            m_edits->setCeiling(m_ceiling ? m_ceiling->text() : QString(),
                                roleTab ? std::optional<QString>(role) : std::nullopt,
                                roleTab ? std::nullopt : personId);
        };
        auto* button = new PageButton(save);
        button->setObjectName(QStringLiteral("ceilingSave"));
        row->addWidget(button);
    }
    // Tells where the number comes from: the role tab speaks for everyone with the role, a stored
    // personal value for this person alone, and an empty field falls back to the role's ceiling.
    const QString note = roleTab  ? QStringLiteral("يسري على كل من يحمل الدور")
                         : stored ? QStringLiteral("خاص بهذا الشخص")
                                  : QStringLiteral("فارغ = سقف الدور (") +
                                        Iqd::format(roleCeiling) + QStringLiteral("%)");
    auto* muted = text(note, 11.5, T::muted, 500);
    muted->setObjectName(QStringLiteral("ceilingNote"));
    row->addWidget(muted, 1);
    return line;
}

// Builds the permission rows for one role or one person, grouped by area and narrowed by the
// search. `personId` must be set on the person tab. `role` is needed on both tabs, as a person's
// row shows the role's value wherever the person has none.
QWidget* PermissionsPage::permissionRows(bool roleTab, const QString& role, const QString& key,
                                         std::optional<QString> personId, bool canEdit) {
    const auto staff = m_view->state().staff;
    const auto matrix = m_view->state().matrix;
    const auto overrides = m_view->state().overrides;
    const auto& saving = m_edits->state().saving;
    auto* groups = new QWidget;
    groups->setObjectName(QStringLiteral("permissionGroups-") + key);
    auto* column = new QVBoxLayout(groups);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Fixes the order of the groups. A permission whose area is absent from this array would not
    // appear on the page, so a new area has to be added here too.
    const std::array<PermissionArea, 6> areas{
        PermissionArea::selling, PermissionArea::drawer,     PermissionArea::overrides,
        PermissionArea::stock,   PermissionArea::masterData, PermissionArea::administration};
    for (PermissionArea area : areas) {
        QList<Permission> left;
        for (Permission p : permissions::all()) {
            if (permissions::area(p) == area && matchesPermission(m_query, p))
                left.append(p);
        }
        // A group with nothing left after the search loses its heading as well.
        if (left.isEmpty())
            continue;
        auto* head = new QWidget;
        head->setObjectName(QStringLiteral("permissionGroupHead"));
        auto* headRow = new QHBoxLayout(head);
        headRow->setContentsMargins(dpi(16), dpi(14), dpi(16), dpi(6));
        headRow->setSpacing(dpi(8));
        headRow->addWidget(new Ic(areaIcon(area), 16, T::brand));
        headRow->addWidget(text(permissions::areaLabel(area), 13, T::ink, 800), 1);
        headRow->addWidget(
            text(Iqd::format(left.size()) + QStringLiteral(" صلاحية"), 11.5, T::muted, 600));
        column->addWidget(head);

        for (Permission p : left) {
            const QString wire = permissions::wire(p);
            // A lock marks a permission that cannot be chosen for this role; the row then shows
            // the reasons in place of the keys.
            const auto lock = lockFor(roleTab, p, role);
            const bool roleVal = roleValue(matrix, role, p);
            // Has three states: allowed, denied, or nullopt when the person follows the role.
            const std::optional<bool> personVal =
                roleTab ? std::nullopt : personValue(overrides, *personId, p);
            // What holds in the end. A lock beats everything, then the person's own value, then
            // the role's. With the role allowing, a personal denial gives false and no personal
            // value gives true; under a lock both give false.
            const bool effective = lock ? false : (roleTab ? roleVal : personVal.value_or(roleVal));

            auto* rowWidget = new QWidget;
            rowWidget->setObjectName(QStringLiteral("permissionRow-") + wire);
            auto* rowLayout = new QBoxLayout(
                m_wide ? QBoxLayout::RightToLeft : QBoxLayout::TopToBottom, rowWidget);
            // The direction set here replaces the one given to the constructor: texts and controls
            // stand side by side on a wide page and are stacked on a narrow one.
            rowLayout->setDirection(m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
            rowLayout->setContentsMargins(dpi(16), dpi(10), dpi(16), dpi(10));
            rowLayout->setSpacing(dpi(10));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(dpi(2));
            texts->addWidget(text(permissions::label(p), 13, lock ? T::muted : T::ink, 700));
            texts->addWidget(text(permissions::hint(p), 11.5, T::muted, 500));
            if (lock)
                texts->addWidget(text(lock->longText, 11.5, T::noteWarnInk, 500));
            // A ceiling means something only where discounts are allowed in effect, so the editor
            // comes and goes with that value.
            if (p == Permission::applyDiscount && effective)
                texts->addWidget(ceilingEditor(roleTab, role, personId, canEdit));
            rowLayout->addLayout(texts, 1);

            auto* controls = new QHBoxLayout;
            controls->setSpacing(dpi(10));
            QWidget* control = nullptr;
            if (lock) {
                control = new QWidget;
                auto* lockRow = new QHBoxLayout(control);
                lockRow->setContentsMargins(0, 0, 0, 0);
                lockRow->addWidget(new Ic(PosIcon::lock, 15, T::muted));
                lockRow->addWidget(text(lock->shortText, 12, T::muted, 700));
                lockRow->addStretch(1);
                control->setObjectName(QStringLiteral("permissionLock"));
            } else {
                control = new QWidget;
                control->setObjectName(QStringLiteral("permissionChoice"));
                auto* keys = new QHBoxLayout(control);
                keys->setContentsMargins(dpi(3), dpi(3), dpi(3), dpi(3));
                keys->setSpacing(dpi(2));
                // Saving is tracked by the permission's wire name, so during a save only the row
                // concerned stops taking taps and the others stay usable.
                const bool live = canEdit && !saving.contains(wire);
                const QString person = personId.value_or(QString());
                // Adds one key of the choice. The helper borrows its surroundings by reference,
                // which works because it is called only while this row is built. The taps run
                // later and so copy what they need.
                auto key = [&](const QString& label, std::optional<bool> value, QColor colour,
                               const char* name) {
                    // On the person tab nullopt equals nullopt, so the key that follows the role
                    // is marked when the person has no value of their own. On the role tab the
                    // role's value is a plain bool and one of two keys matches.
                    const bool chosen = roleTab ? (value == roleVal) : (value == personVal);
                    std::function<void()> tap;
                    if (live) {
                        tap = roleTab ? std::function<void()>([this, role, p, value] {
                            // The fallback is not reached in practice, since the only key with
                            // nullopt is left out on the role tab.
                            m_edits->setForRole(role, p, value.value_or(false));
                        })
                                      : std::function<void()>([this, person, p, value] {
                                            // Passes the optional on unchanged: nullopt asks for
                                            // the person to follow the role again, which differs
                                            // from denying with false.
                                            m_edits->setForPerson(person, p, value);
                                        });
                    }
                    auto* button = new TriKey(label, chosen, colour, std::move(tap));
                    button->setObjectName(QString::fromLatin1(name));
                    // Each key as wide as its label asks, sharing what is left.
                    keys->addWidget(button);
                };
                key(QStringLiteral("ممنوع"), false, T::danger, "triDeny");
                if (!roleTab)
                    key(QStringLiteral("حسب الدور"), std::nullopt, T::muted, "triRole");
                key(QStringLiteral("مسموح"), true, T::green, "triAllow");
                if (!live)
                    dim(control, 0.45);
            }
            // Fixed widths on a wide page line the keys and pills up in columns across the rows.
            // Of the 216 units, the margins take 6 and two gaps take 4, leaving 206 for three
            // keys, or about 68 each. That is under their preferred 70 but above their minimum of
            // 56, so they are squeezed and not cut.
            if (m_wide)
                control->setFixedWidth(dpi(216));
            controls->addWidget(control);

            PagePillOptions pill;
            if (roleTab) {
                // On the role tab the pill shows how far the role's value reaches: either everyone
                // follows it, or this many people are set apart and will not move with it.
                const int departing = roleRowDepartures(staff, overrides, role, p);
                pill.label = departing == 0 ? QStringLiteral("الجميع يتبع")
                                            : Iqd::format(departing) + QStringLiteral(" مُفرد");
                pill.color = departing == 0 ? T::muted : T::orangeDeep;
            } else if (personVal && !lock) {
                pill.label = effective ? QStringLiteral("مسموح له") : QStringLiteral("ممنوع عنه");
                pill.color = effective ? T::greenDeep : T::danger;
                pill.dot = true;
            } else {
                pill.label =
                    effective ? QStringLiteral("الدور يسمح") : QStringLiteral("الدور يمنع");
                pill.color = effective ? T::greenDeep : T::muted;
            }
            auto* status = new PagePill(pill);
            status->setObjectName(QStringLiteral("permissionStatus"));
            auto* pillBox = new QWidget;
            auto* pillRow = new QHBoxLayout(pillBox);
            pillRow->setContentsMargins(0, 0, 0, 0);
            pillRow->addWidget(status);
            pillRow->addStretch(1);
            // The pill keeps its whole label; the keys give way first.
            pillBox->setMinimumWidth(status->sizeHint().width());
            if (m_wide)
                pillBox->setFixedWidth(dpi(118));
            controls->addWidget(pillBox);
            rowLayout->addLayout(controls);
            column->addWidget(rowWidget);
        }
    }
    return groups;
}

// The one way to redraw, used by state changes, the search, a new choice and a new width class.
// Calling rebuildParts() directly would lose the focus.
void PermissionsPage::rebuild() {
    // Parts are made anew: the keyboard focus goes back to the same part.
    const auto focus = staff_parts::focusSpot(this);
    rebuildParts();
    staff_parts::restoreFocus(this, focus);
}

// Empties and refills the four changing parts from one snapshot of the state. The list and the
// card share that snapshot, so counts and selection agree between them.
void PermissionsPage::rebuildParts() {
    // Taken by value, so the references below stay valid even if the holder publishes a new state
    // in the meantime. They end with this method, which is why the callbacks copy ids and roles.
    const StaffSources sources = m_view->state();
    const bool canEdit = sources.canManage;
    const auto& staff = sources.staff;
    const auto& matrix = sources.matrix;
    const auto& overrides = sources.overrides;
    const auto& personal = sources.personal;
    const bool roleTab = m_tab == Tab::role;

    clearLayout(m_tabsHolder);
    auto* tabs = new PageTabs(
        roleTab ? 1 : 0,
        {{0, QStringLiteral("صلاحيات الشخص")}, {1, QStringLiteral("صلاحيات الأدوار")}},
        [this](const QVariant& value) {
            // Both picks are left alone, so going to the other tab and back returns to the same
            // person or role.
            choose(value.toInt() == 1 ? Tab::role : Tab::person, std::nullopt, std::nullopt);
        },
        Tone::accent);
    tabs->setObjectName(QStringLiteral("permissionsTabs"));
    m_tabsHolder->addWidget(tabs);

    clearLayout(m_notes);
    const auto& edits = m_edits->state();
    // At most one message is shown, and an error takes precedence over a notice.
    if (edits.error) {
        auto* note = new ModalNote(*edits.error, Tone::warn, PosIcon::alert);
        note->setObjectName(QStringLiteral("permissionsError"));
        m_notes->addWidget(note);
    } else if (edits.notice) {
        auto* note = new ModalNote(*edits.notice, Tone::accent, PosIcon::check);
        note->setObjectName(QStringLiteral("permissionsNotice"));
        m_notes->addWidget(note);
    }

    m_split->setWide(m_wide);

    // The list card.
    clearLayout(m_list);
    PageCardOptions listOptions;
    listOptions.title = roleTab ? QStringLiteral("الأدوار") : QStringLiteral("الموظفون");
    auto* listCard = new PageCard(listOptions);
    listCard->setObjectName(roleTab ? QStringLiteral("rolesList") : QStringLiteral("peopleList"));
    // Finds who is shown from the stored id and the current list. The highlighted tile and the
    // detail card both use this result, not m_selectedId, so they cannot disagree.
    const auto shown = shownPerson(staff, m_selectedId);
    // The card gets each tile inside a padded holder, which leaves room around the tile's outline.
    auto addTile = [listCard](PermissionsPageTile* tile) {
        auto* holder = new QWidget;
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(dpi(10), dpi(3), dpi(10), dpi(3));
        l->addWidget(tile);
        listCard->addChild(holder);
    };
    // The muted note under a list, inside the card's padding.
    auto addNote = [listCard](const QString& note) {
        auto* holder = new QWidget;
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(dpi(14), dpi(6), dpi(14), dpi(12));
        l->addWidget(text(note, 11.5, T::muted, 500));
        listCard->addChild(holder);
    };
    if (roleTab) {
        for (const QString& role : kRoles) {
            const bool owner = role == roles::owner;
            std::function<void()> tap;
            // The owner's role cannot be edited, so its tile keeps an empty callback and is dimmed
            // further down.
            if (!owner)
                tap = [this, role] { choose(Tab::role, role, std::nullopt); };
            auto* tile = new PermissionsPageTile(role == m_role, tap);
            tile->setObjectName(QStringLiteral("roleTile-") + role);
            auto* row = new QHBoxLayout(tile);
            row->setContentsMargins(dpi(10), dpi(8), dpi(10), dpi(8));
            row->setSpacing(dpi(10));
            // The role's mark: a lock on grey for the owner, people on blue.
            auto* mark = new PageAvatar({}, owner ? T::soft : T::brandSoft, T::white, 32);
            auto* markLayout = new QHBoxLayout(mark);
            markLayout->setContentsMargins(0, 0, 0, 0);
            markLayout->addWidget(
                new Ic(owner ? PosIcon::lock : PosIcon::users, 16, owner ? T::muted : T::brand), 0,
                Qt::AlignCenter);
            row->addWidget(mark);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            texts->addWidget(text(roles::label(role), 13, T::ink, 700));
            texts->addWidget(
                text(owner ? QStringLiteral("غير قابل للتعديل")
                           : Iqd::format(staffWithRole(staff, role)) + QStringLiteral(" موظف · ") +
                                 Iqd::format(roleGrants(matrix, role)) + QStringLiteral(" صلاحية"),
                     11.5, T::muted, 500));
            row->addLayout(texts, 1);
            if (owner)
                dim(tile, 0.55);
            addTile(tile);
        }
        addNote(
            QStringLiteral("تعديل الدور يحرّك كل من لم يُفرد بصلاحية خاصة — ومن "
                           "أُفرد يبقى على ما اخترته له."));
    } else {
        for (const staff::StaffMember& m : staff) {
            // Copied because the tap runs after this method's snapshot is gone.
            const QString id = m.id;
            auto* tile = new PermissionsPageTile(
                shown && shown->id == id, [this, id] { choose(Tab::person, std::nullopt, id); });
            tile->setObjectName(QStringLiteral("personTile-") + id);
            auto* row = new QHBoxLayout(tile);
            row->setContentsMargins(dpi(10), dpi(8), dpi(10), dpi(8));
            row->setSpacing(dpi(10));
            row->addWidget(new PageAvatar(m.initial(), roleColour(m.role), T::white, 36));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            texts->addWidget(text(m.fullName, 13, T::ink, 700));
            texts->addWidget(text(m.roleAr(), 11.5, T::muted, 500));
            row->addLayout(texts, 1);
            // The count takes in the personal discount ceilings as well as the personal
            // permissions. The badge is left out at zero, so only people who differ from their
            // role stand out.
            const int count = departureCount(m, overrides, personal);
            if (count > 0) {
                PagePillOptions badge;
                badge.label = Iqd::format(count);
                badge.color = T::white;
                badge.background = T::orange;
                row->addWidget(new PagePill(badge));
            }
            // An account that is switched off is dimmed but can still be selected, so its
            // permissions remain editable.
            if (!m.isActive)
                dim(tile, 0.55);
            addTile(tile);
        }
        addNote(QStringLiteral("الرقم البرتقالي = عدد الصلاحيات التي أُفرد بها الشخص عن دوره."));
    }
    m_list->addWidget(listCard);
    m_list->addStretch(1);

    // The detail card.
    clearLayout(m_card);
    if (roleTab) {
        PageCardOptions options;
        options.title = QStringLiteral("دور «") + roles::label(m_role) + QStringLiteral("»");
        options.icon = PosIcon::users;
        auto* card = new PageCard(options);
        card->setObjectName(QStringLiteral("roleCard"));
        // The subtitle and the band, inside the card's padding.
        auto* head = new QWidget;
        auto* headColumn = new QVBoxLayout(head);
        headColumn->setContentsMargins(dpi(16), dpi(8), dpi(16), dpi(4));
        headColumn->setSpacing(dpi(6));
        headColumn->addWidget(
            text(Iqd::format(staffWithRole(staff, m_role)) + QStringLiteral(" موظف يتبعه · ") +
                     Iqd::format(roleGrants(matrix, m_role)) + QStringLiteral(" صلاحية"),
                 12, T::muted, 600));
        headColumn->addWidget(
            text(QStringLiteral("هذا ما يبدأ منه كل موظف بهذا الدور. من أُفرد بصلاحية خاصة "
                                "في تبويب «صلاحيات الشخص» لا يتأثر بما تغيّره هنا."),
                 12.5, T::ink2, 500));
        card->addChild(head);
        // The role is passed without a person, which makes the rows offer two keys instead of
        // three. The "role:" prefix keeps the name of this group apart from a person's.
        card->addChild(
            permissionRows(true, m_role, QStringLiteral("role:") + m_role, std::nullopt, canEdit));
        m_card->addWidget(card);
        return;
    }
    // The staff list is also empty while it loads, so this card can appear for a moment before the
    // first people arrive.
    if (!shown) {
        auto* empty = new PageEmpty(PosIcon::users, QStringLiteral("لا توجد حسابات"),
                                    QStringLiteral("تُضاف الحسابات بدعوة تُرسل إلى رقم هاتف الموظف"));
        empty->setObjectName(QStringLiteral("personEmpty"));
        m_card->addWidget(empty);
        return;
    }
    const staff::StaffMember m = *shown;
    auto* card = new PageCard;
    card->setObjectName(QStringLiteral("personCard"));
    auto* band = new QWidget;
    band->setObjectName(QStringLiteral("personBand"));
    // A plain QWidget does not paint its palette's background unless this is set, and the role's
    // tint would not be seen.
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, T::mix(T::white, roleColour(m.role), 0.06));
    band->setPalette(palette);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(dpi(16), dpi(12), dpi(16), dpi(12));
    bandRow->setSpacing(dpi(12));
    bandRow->addWidget(new PageAvatar(m.initial(), roleColour(m.role), T::white, 42));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(text(m.fullName, 14, T::ink, 800));
    // Written out here even when it is zero, unlike the badge in the list. For the owner it is
    // left out, as the owner is not measured against a role.
    const int count = departureCount(m, overrides, personal);
    names->addWidget(text(QStringLiteral("يبدأ من دور «") + m.roleAr() + QStringLiteral("»") +
                              (m.isOwner() ? QString()
                                           : QStringLiteral(" · ") + Iqd::format(count) +
                                                 QStringLiteral(" اختلاف عنه")),
                          12, T::muted, 600));
    bandRow->addLayout(names, 1);
    const auto rows = overrides.value(m.id);
    // Resetting is offered only when there is something to reset: the person has rows of their
    // own, is not the owner, and the viewer may manage staff.
    if (canEdit && !m.isOwner() && !rows.isEmpty()) {
        QList<Permission> departing;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            // The stored rows are keyed by wire name. A name this program does not know has no
            // permission to reset and is skipped, so the list can be shorter than the rows.
            if (const auto p = permissions::fromWire(it.key()))
                departing.append(*p);
        }
        PageButtonOptions reset;
        reset.label = QStringLiteral("أرجِع الكل إلى الدور");
        reset.icon = PosIcon::refresh;
        reset.kind = Tone::plain;
        const QString id = m.id;
        // Put together now, with the name and role as displayed, and handed over with the reset so
        // that it can serve as the message afterwards.
        const QString notice = QStringLiteral("رجعت صلاحيات ") + m.fullName +
                               QStringLiteral(" إلى دور «") + m.roleAr() + QStringLiteral("» — ") +
                               PermissionEdits::kSaved;
        reset.onTap = [this, id, departing, notice] { m_edits->resetAll(id, departing, notice); };
        auto* button = new PageButton(reset);
        button->setObjectName(QStringLiteral("permissionsReset"));
        bandRow->addWidget(button);
    }
    card->addChild(band);
    // The owner gets an explanation in place of the rows, so no key for changing the owner's
    // permissions is ever built.
    if (m.isOwner()) {
        auto* lock = new QWidget;
        lock->setObjectName(QStringLiteral("ownerLock"));
        auto* lockColumn = new QVBoxLayout(lock);
        lockColumn->setContentsMargins(dpi(16), dpi(16), dpi(16), dpi(16));
        lockColumn->setSpacing(dpi(8));
        lockColumn->addWidget(new Ic(PosIcon::lock, 28, T::brand));
        lockColumn->addWidget(
            text(QStringLiteral("الحساب الرئيسي يملك كل شيء — دائماً"), 14, T::ink, 800));
        lockColumn->addWidget(text(
            QStringLiteral("لا تُعدَّل صلاحيات صاحب الصيدلية ولا تُسحب منه واحدة. الخادم يعتبره "
                           "مسموحاً له في كل شيء دون قراءة أي صف، حتى لا يستطيع خطأ في التعديل أن "
                           "يقفل صاحب الصيدلية خارج صيدليته."),
            12.5, T::ink2, 500));
        // The way onward is shown only if there is someone else to edit; a pharmacy with just its
        // owner gets the explanation alone.
        if (const auto other = firstNonOwner(staff)) {
            PageButtonOptions next;
            next.label = QStringLiteral("اختر موظفاً آخر");
            next.kind = Tone::plain;
            const QString id = *other;
            next.onTap = [this, id] {
                // Sets the person directly, without choose(). The ceiling still loads correctly,
                // because a different person gives ceilingEditor() a different key.
                m_selectedId = id;
                rebuild();
            };
            auto* button = new PageButton(next);
            button->setObjectName(QStringLiteral("ownerLockNext"));
            lockColumn->addWidget(button, 0, Qt::AlignLeading);
        }
        card->addChild(lock);
    } else {
        // The person's role goes along with the id, so that rows without a personal value can show
        // what the role gives.
        card->addChild(
            permissionRows(false, m.role, QStringLiteral("person:") + m.id, m.id, canEdit));
    }
    m_card->addWidget(card);
}

}  // namespace velora
