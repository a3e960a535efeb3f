/*
 * Shows one kind of pharmacy settings as a card and keeps its inputs in step with a view holder.
 * Each change runs show(), which calls build() only when the set of rows or a fixed text differs,
 * and then update() to write the values into the existing widgets. Input travels the other way,
 * from the controls to the holder, and `m_updating` keeps the section's own writes from coming
 * back as edits. Text fields also follow the nearest layout scope, taking a fixed width beside
 * their label or the row's width under it. The save bar exists only for an account that may edit.
 */
#include "features/settings/presentation/pharmacy_section.h"

#include "core/utils/async.h"
#include "features/navigation/application/navigation_providers.h"
#include "kit/controls/button.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_field.h"
#include "kit/page/page_card.h"
#include "kit/page/page_pill.h"
#include "kit/settings/locked_field.h"
#include "kit/settings/setting_controls.h"
#include "kit/settings/setting_row.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

namespace velora {

namespace {

using F = SettingsField;

// The logo's 44 × 44 preview: white, a light border, rounded 12, the picture
// fitted 3 px inside (nothing when it cannot be decoded).
class SettingsLogoPreview : public QWidget {
public:
    // The bytes are decoded once here and not on every paint. Bytes that are not a readable
    // picture give a null image, which paintEvent() and decoded() test for.
    explicit SettingsLogoPreview(const QByteArray& bytes, QWidget* parent = nullptr)
        : QWidget(parent) {
        setObjectName(QStringLiteral("settingsLogoPreview"));
        m_image = QImage::fromData(bytes);
        setFixedSize(dpi(44), dpi(44));
    }
    bool decoded() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The picture is scaled as it is drawn, so smooth scaling is needed to keep a reduced logo
        // from looking jagged.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        paintRoundedBox(p, QRectF(rect()), dp(12), Roles::surface.base, Roles::surface.strong);
        // The box is already painted at this point, so an unreadable logo leaves an empty frame
        // and not a gap in the row.
        if (m_image.isNull())
            return;
        // At scale 1 the inner square is 38 × 38 around the centre (22, 22). A 200 × 100 picture
        // becomes 38 × 19 and is drawn from x = 22 - 19 = 3 and y = 22 - 9.5 = 12.5. A picture
        // smaller than the square is enlarged in the same way.
        const QRectF inner = QRectF(rect()).adjusted(dp(3), dp(3), -dp(3), -dp(3));
        QSizeF size = QSizeF(m_image.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        const QRectF target(inner.center().x() - size.width() / 2,
                            inner.center().y() - size.height() / 2, size.width(), size.height());
        p.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

// `top` and `bottom` are unscaled; dpi() is applied here, so a caller that scales them first would
// scale twice.
QWidget* settingsPadded(QWidget* child, int top, int bottom) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(dpi(16), dpi(top), dpi(16), dpi(bottom));
    layout->addWidget(child);
    return box;
}

// Makes an empty box whose content is replaced later. The caller needs both parts: the widget,
// given through `out`, to place once, and the returned layout to clear and refill.
QVBoxLayout* settingsHost(QWidget*& out) {
    out = new QWidget;
    auto* layout = new QVBoxLayout(out);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

}  // namespace

// `width` is kept unscaled and scaled in follow(). The field becomes a child of this wrapper
// through the layout.
SettingsTextField::SettingsTextField(ModalTextField* field, int width, bool editable,
                                     QWidget* parent)
    : QWidget(parent), m_field(field), m_width(width), m_editable(editable) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    // A locked field is dimmed and closed on every path: the mouse passes through it, Tab skips
    // it, and the text is read-only. Ignoring the mouse alone would still let the keyboard reach
    // the input.
    if (!editable) {
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.6);
        setGraphicsEffect(fade);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        field->edit()->setReadOnly(true);
        field->edit()->setFocusPolicy(Qt::NoFocus);
    }
}

// Has to run again after the field is placed in a row, because the parent it watches is not known
// at construction.
void SettingsTextField::follow(const PosLayout& layout) {
    m_stacked = layout.settingsRowStacks();
    // In the stacked form sizeHint() reads the parent's width, so the parent's resizes are
    // watched. The filter moves along when the parent changes, so a former parent no longer
    // triggers updates.
    if (parentWidget() && parentWidget() != m_watched) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = parentWidget();
        m_watched->installEventFilter(this);
    }
    // setFixedWidth() sets both the minimum and the maximum, so both limits are lifted here;
    // otherwise a field that had stood beside its label would keep that width under it.
    if (m_stacked) {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        setFixedWidth(dpi(m_width));
    }
    // The hint depends on `m_stacked`, so the layout is told to ask for it again.
    updateGeometry();
}

// Only the stacked hint depends on the parent's width, so other resizes are ignored. The event
// itself is passed on.
bool SettingsTextField::eventFilter(QObject* watched, QEvent* event) {
    if (m_stacked && watched == m_watched && event->type() == QEvent::Resize)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

// When stacked, 18 is taken off each side of the parent's width. At scale 1 a parent 400 wide
// gives 400 - 36 = 364; if the field's own hint is larger than that, the larger one is kept.
// Beside the label, the fixed width from follow() decides.
QSize SettingsTextField::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    // Under its label the field asks for the row's whole width (the row
    // places it at its start side, at the width it asks for).
    if (m_stacked && parentWidget())
        hint.setWidth(std::max(hint.width(), parentWidget()->width() - dpi(2 * 18)));
    return hint;
}

PharmacySection::PharmacySection(ProviderContainer& container, PharmacySectionKind kind,
                                 QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_view(new PharmacySectionViewHolder(container, kind, this)) {
    // Indexed by the numeric value of `kind`, so the order must match the enum and a new kind
    // needs a name here. build() derives the card's name from it, for example "settingsMoneyCard".
    static const char* names[] = {"settingsIdentity", "settingsMoney", "settingsSelling",
                                  "settingsAlerts"};
    setObjectName(QString::fromLatin1(names[static_cast<int>(kind)]));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    // The signal reports later changes only, so the first state is shown by hand. The column must
    // exist by now, because build() fills it.
    show(m_view->state());
}

// The section is usually built before it stands under a layout scope. ParentChange covers a move
// of the section itself, while Show covers the case where only a widget further up was placed
// somewhere else.
bool PharmacySection::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        findScope();
    return QWidget::event(event);
}

void PharmacySection::findScope() {
    PosLayoutScope* scope = PosLayoutScope::nearest(this);
    if (scope != m_scope) {
        // Drops the connection to the former scope, so a section that has moved does not follow
        // two layouts.
        if (m_scope)
            disconnect(m_scope, nullptr, this, nullptr);
        m_scope = scope;
        if (scope) {
            connect(scope, &PosLayoutScope::changed, this,
                    [this](const PosLayout& layout) { follow(layout); });
        }
    }
    // Applied even when the scope is the same or there is none: the scope's signal reports later
    // changes, and the fields need the present layout now.
    follow(PosLayout::resolve(this));
}

// Reaches the fields of the current build; build() empties and refills the list.
void PharmacySection::follow(const PosLayout& layout) {
    m_layout = layout;
    for (SettingsTextField* box : m_boxes)
        box->follow(layout);
}

void PharmacySection::show(const PharmacySectionView& v) {
    // The key holds what build() writes only once. An editable account with an unlocked day, no
    // owner and the zone "Asia/Baghdad" gives "1|-|\x01|Asia/Baghdad"; a lock at 06:00 turns the
    // dash into "06:00". The \x01 mark tells a missing owner from an empty name. Typed text stays
    // out, since a rebuild would lose the focus and cursor. A value newly used in build() must be
    // added here or written in update().
    const QString structure = QStringLiteral("%1|%2|%3|%4")
                                  .arg(v.editable)
                                  .arg(v.dayStartLocked ? v.lockedDayStart : QStringLiteral("-"))
                                  .arg(v.ownerName.value_or(QStringLiteral("\x01")))
                                  .arg(v.timezone);
    if (structure != m_structure) {
        m_structure = structure;
        build(v);
    }
    // Runs after a rebuild too: build() leaves the logo, the chips and the save bar without their
    // content.
    update(v);
}

// `mono` also forces left-to-right text, so numbers and codes read correctly on a right-to-left
// page. `width` is unscaled. The returned widget is the wrapper; the input inside it is kept in
// `m_fields` under its setting.
QWidget* PharmacySection::field(SettingsField which, const char* name, int width, bool mono,
                                const QString& suffix, const QString& placeholder) {
    ModalTextFieldOptions options;
    options.mono = mono;
    options.ltr = mono;
    options.suffix = suffix;
    options.hint = placeholder;
    auto* input = new ModalTextField(options);
    input->setObjectName(QString::fromLatin1(name));
    // Set before the signal is connected, so the starting text is not reported as an edit.
    input->setText(m_view->state().texts.value(which));
    QPointer<PharmacySectionViewHolder> holder(m_view);
    // textChanged also fires for text set by the program, so the flag is needed to let only the
    // user's typing reach the holder.
    connect(input->edit(), &QLineEdit::textChanged, this, [this, holder, which](const QString& t) {
        if (holder && !m_updating)
            holder->edit(which, t);
    });
    m_fields.insert(which, input);
    auto* box = new SettingsTextField(input, width, m_view->state().editable);
    m_boxes.append(box);
    return box;
}

// Clears the column and lays out the card for `v.kind`. The pointers are reset first because the
// widgets they name go with the old content; one that stays null tells update() that this kind has
// no such control.
void PharmacySection::build(const PharmacySectionView& v) {
    clearLayout(m_column);
    m_fields.clear();
    m_boxes.clear();
    m_switch = nullptr;
    m_chips = nullptr;
    m_payment = nullptr;
    m_logo = nullptr;
    // Forgets the logo last shown, so the next update() fills the new, empty host even if the logo
    // itself is unchanged.
    m_shownLogo.reset();
    m_barNote = nullptr;
    m_pill = nullptr;
    m_cancel = nullptr;
    m_save = nullptr;
    m_layout = PosLayout::resolve(this);
    QPointer<PharmacySectionViewHolder> holder(m_view);
    const bool edit = v.editable;

    PageCardOptions options;
    QList<QWidget*> rows;
    // Rows are gathered in a list because the card is created only after the switch below, once
    // its title, icon and trailing text are known.
    auto row = [&rows](const QString& label, const QString& hint, QWidget* control,
                       bool highlight = false, const char* name = nullptr) {
        auto* r = new SettingRow(label, hint, control, highlight);
        if (name)
            r->setObjectName(QString::fromLatin1(name));
        rows.append(r);
    };

    switch (v.kind) {
        case PharmacySectionKind::identity: {
            options.title = QStringLiteral("بيانات الصيدلية");
            options.icon = PosIcon::building;
            auto* small = new TextBlock(QStringLiteral("تظهر في رأس الفاتورة"),
                                        AppText::sans(12).withColor(Roles::quiet.base));
            options.trailing = small;
            QWidget* logoBox = nullptr;
            // Left empty here; update() calls showLogo() to fill it.
            m_logo = settingsHost(logoBox);
            row(QStringLiteral("شعار الصيدلية"),
                QStringLiteral("يظهر بجانب الاسم في الشاشة الرئيسية"), logoBox, false,
                "settingsLogoRow");
            row(QStringLiteral("اسم الصيدلية"), QStringLiteral("يُطبع في أعلى كل فاتورة ووصل"),
                field(F::name, "settingsName", 320, false));
            row(QStringLiteral("الاسم القانوني"),
                QStringLiteral("الاسم المسجّل رسمياً، إن اختلف عن الاسم التجاري"),
                field(F::legalName, "settingsLegalName", 320, false));
            row(QStringLiteral("رقم إجازة الممارسة"), {},
                field(F::licenseNo, "settingsLicenseNo", 220, true));
            row(QStringLiteral("الرقم الضريبي"), {}, field(F::taxNo, "settingsTaxNo", 220, true));
            row(QStringLiteral("رقم الهاتف"), {}, field(F::phone, "settingsPhone", 220, true));
            row(QStringLiteral("المدينة"), {}, field(F::city, "settingsCity", 220, false));
            row(QStringLiteral("العنوان"), {}, field(F::address, "settingsAddress", 320, false));
            // The owner is plain text with no input behind it. It is not refreshed by update(), so
            // a new name has to change the structure key.
            if (v.ownerName) {
                auto* value = new SettingValue(*v.ownerName);
                value->setObjectName(QStringLiteral("settingsOwnerName"));
                row(QStringLiteral("الحساب الرئيسي"),
                    QStringLiteral("يُغيَّر من شاشة المستخدمين بتبديل الدور، لا من هنا"), value, false,
                    "settingsOwnerRow");
            }
            break;
        }
        case PharmacySectionKind::money: {
            options.title = QStringLiteral("العملة والأسعار");
            options.icon = PosIcon::wallet;
            row(QStringLiteral("العملة"),
                QStringLiteral("النظام يعمل بالدينار العراقي فقط، بلا كسور — والرمز يأتي دائماً "
                               "بعد الرقم"),
                new SettingValue(QStringLiteral("دينار عراقي (د.ع)")));
            auto* zone = new SettingValue(v.timezone, std::nullopt, true, true);
            zone->setObjectName(QStringLiteral("settingsTimezone"));
            row(QStringLiteral("المنطقة الزمنية"),
                QStringLiteral("تُحدَّد عند إنشاء الصيدلية وتؤثر على تاريخ كل حركة"), zone);
            row(QStringLiteral("تقريب النقد"),
                QStringLiteral("يُقرَّب إجمالي كل فاتورة إلى أقرب مضاعف لهذا الرقم، ويُسجَّل الفرق "
                               "في سطر «التقريب». اجعله ١ لإلغاء التقريب."),
                field(F::cashRounding, "settingsCashRounding", 160, true, QStringLiteral("د.ع")),
                true);
            // The chips are only a way of entering a value, so an account that may not edit gets
            // no row for them, while the amount itself stays visible above.
            if (edit) {
                QList<ModalChips<std::int64_t>::Item> items;
                for (std::int64_t step : pharmacy_section_view::roundingChips())
                    items.append({step, pharmacy_section_view::chipLabel(step)});
                // Starts with nothing selected; update() marks the chip that matches the state.
                m_chips = new ModalChips<std::int64_t>(items, {}, [holder](std::int64_t step) {
                    if (holder)
                        holder->pickChip(step);
                });
                m_chips->setObjectName(QStringLiteral("settingsRoundingChips"));
                row(QStringLiteral("قيم شائعة"), QStringLiteral("٢٥٠ هي أصغر ورقة نقدية متداولة"),
                    m_chips, false, "settingsChipsRow");
            }
            row(QStringLiteral("هامش سعر الحبة"),
                QStringLiteral("سعر الحبة المقترح = سعر الشريط ÷ عدد حباته + هذه النسبة، مقرّباً. "
                               "يُقترح في بطاقة المادة فقط — السعر المكتوب يدوياً على المادة لا "
                               "يتغيّر."),
                field(F::pieceMargin, "settingsPieceMargin", 120, true, QStringLiteral("%")));
            // `m_switch` is shared with the selling card. A card has one switch at most, and
            // update() picks the value to write from the kind. Without the right to edit, the
            // switch still shows its value but has no callback.
            m_switch = new SettingSwitch(v.groupThousands,
                                         edit ? std::function<void(bool)>([holder](bool on) {
                                             if (holder)
                                                 holder->setGroupThousands(on);
                                         })
                                              : std::function<void(bool)>());
            m_switch->setObjectName(QStringLiteral("settingsGroupThousands"));
            row(QStringLiteral("فاصل الآلاف"),
                QStringLiteral("عرض ١٢٥٠٠٠ بالشكل 125,000. يغيّر ما يُعرض على الشاشة فقط — المبالغ "
                               "المخزّنة والمستندات المطبوعة لا تتأثر."),
                m_switch);
            break;
        }
        case PharmacySectionKind::selling: {
            options.title = QStringLiteral("البيع والفاتورة");
            options.icon = PosIcon::sell;
            // The strings "cash" and "credit" are the values exchanged with the holder; the Arabic
            // labels are only shown.
            m_payment = new ModalSegmented<QString>(
                v.paymentMethod,
                {{QStringLiteral("cash"), QStringLiteral("نقد"), PosIcon::wallet},
                 {QStringLiteral("credit"), QStringLiteral("آجل"), PosIcon::calendar}},
                [holder](const QString& method) {
                    if (holder)
                        holder->choosePaymentMethod(method);
                });
            m_payment->setObjectName(QStringLiteral("settingsPaymentMethod"));
            m_payment->setFixedWidth(dpi(200));
            row(QStringLiteral("طريقة الدفع الافتراضية"),
                QStringLiteral("ما تفتح عليه نقطة البيع. «مخلوط» ليس خياراً هنا — فهو توزيع لمبلغ "
                               "جرى عدّه، وليس حالة تبدأ منها فاتورة."),
                m_payment);
            // While the day start is locked, no input is made for it, so `m_fields` has no entry
            // and update() leaves it alone. A change of the lock or of the locked hour alters the
            // structure key and swaps the two forms.
            if (v.dayStartLocked) {
                LockedFieldOptions lock;
                lock.label = QStringLiteral("بداية اليوم المحاسبي");
                lock.detail = QStringLiteral("الساعة التي تُحسب منها مبيعات اليوم");
                lock.value = v.lockedDayStart;
                lock.reason = QStringLiteral(
                    "لا يمكن تغييرها والصندوق مفتوح — نقل الحد يُعيد توزيع فواتير مُسجّلة فعلاً "
                    "على يوم آخر، وقد يكون ذلك اليوم مختوماً.");
                lock.remedy = QStringLiteral("أقفل صندوق الجلسة أولاً، ثم عد إلى هنا.");
                lock.actionLabel = QStringLiteral("فتح الجلسات النقدية");
                lock.actionIcon = PosIcon::wallet;
                // A pointer is captured so the container is not copied into the action; it must
                // outlive the card.
                ProviderContainer* c = &m_container;
                lock.onAction = [c] {
                    c->read(activeDestinationProvider).select(Destination::sessions);
                };
                auto* locked = new LockedField(lock);
                locked->setObjectName(QStringLiteral("settingsDayStartLocked"));
                // The locked field carries its own label and explanation, so it joins the list
                // directly, with padding in place of a setting row.
                auto* box = settingsPadded(locked, 12, 12);
                rows.append(box);
            } else {
                row(QStringLiteral("بداية اليوم المحاسبي"),
                    QStringLiteral("صيدلية تعمل بعد منتصف الليل ترحّل تلك الساعات إلى اليوم السابق. "
                                   "صيغة ٢٤ ساعة — مثلاً 06:00."),
                    field(F::dayStart, "settingsDayStart", 140, true, {}, QStringLiteral("00:00")),
                    true);
            }
            m_switch = new SettingSwitch(v.allowExpiredOverride,
                                         edit ? std::function<void(bool)>([holder](bool on) {
                                             if (holder)
                                                 holder->setAllowExpiredOverride(on);
                                         })
                                              : std::function<void(bool)>());
            m_switch->setObjectName(QStringLiteral("settingsExpiredOverride"));
            row(QStringLiteral("السماح بصرف دفعة منتهية الصلاحية"),
                QStringLiteral("عند التفعيل يستطيع المدير الموافقة على صرف دفعة منتهية عند الحاجة، "
                               "وتُسجَّل الموافقة باسمه. عند الإيقاف يُرفض الصرف نهائياً ولا يُعرض أي "
                               "استثناء."),
                m_switch, true);
            // Empty is a valid choice here and means no allowance; the placeholder says so while
            // the field has no text.
            row(QStringLiteral("سماح تجاوز سقف الدين"),
                QStringLiteral("مبلغ يُسمح بتجاوز سقف دين العميل به قبل طلب موافقة المدير. اتركه "
                               "فارغاً لعدم السماح بأي تجاوز."),
                field(F::creditGrace, "settingsCreditGrace", 180, true, QStringLiteral("د.ع"),
                      QStringLiteral("بدون")));
            break;
        }
        case PharmacySectionKind::alerts: {
            options.title = QStringLiteral("التنبيهات");
            options.icon = PosIcon::alert;
            // As with the debt allowance, an empty field is a choice and not a missing value, and
            // the placeholder names it.
            row(QStringLiteral("حد النقص في المخزون"),
                QStringLiteral("الرقم العام. أي مادة لها حدّ خاص في بطاقتها يتقدّم على هذا. اتركه "
                               "فارغاً ليقتصر «نواقص المخزن» على المواد التي حُدِّد لها حدّ."),
                field(F::lowStockFloor, "settingsLowStockFloor", 150, true, QStringLiteral("وحدة"),
                      QStringLiteral("بدون")));
            row(QStringLiteral("التنبيه قبل انتهاء الصلاحية"),
                QStringLiteral("يحرّك النطاق الأوسع في صفحة الصلاحيات. تنبيه فقط — لا يمنع صرف "
                               "دفعة، وذلك ما يقرره «السماح بصرف دفعة منتهية»."),
                field(F::expiryWarning, "settingsExpiryWarning", 150, true, QStringLiteral("يوم")));
            row(QStringLiteral("تنبيه تأخر تسديد الديون"),
                QStringLiteral("يُحسب من تاريخ أقدم حركة غير مسددة على الحساب، لا من تاريخ آخر "
                               "فاتورة — عميل يسدّد نصف حسابه شهرياً ليس متأخراً."),
                field(F::debtOverdue, "settingsDebtOverdue", 150, true, QStringLiteral("يوم")));
            break;
        }
    }

    auto* card = new PageCard(options);
    card->setObjectName(objectName() + QStringLiteral("Card"));
    // The order in which the rows were added above is the order on the card.
    for (QWidget* part : settingRows(rows))
        card->addChild(part);

    // Without this bar `m_save` stays null, and showBar() takes that as the sign that there is
    // nothing to update.
    if (edit) {
        card->addChild(new SettingDivider);
        auto* bar = new QWidget;
        bar->setObjectName(QStringLiteral("settingsSaveBar"));
        auto* barColumn = new QVBoxLayout(bar);
        barColumn->setContentsMargins(dpi(16), dpi(12), dpi(16), dpi(14));
        barColumn->setSpacing(0);
        QWidget* noteBox = nullptr;
        // The note and pill boxes are placed once and stay empty until showBar() fills them, so
        // the bar is not rebuilt when a message comes or goes.
        m_barNote = settingsHost(noteBox);
        barColumn->addWidget(noteBox);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        QWidget* pillBox = nullptr;
        m_pill = settingsHost(pillBox);
        line->addWidget(pillBox, 0, Qt::AlignVCenter);
        // The stretch keeps the pill at the start side and pushes the two buttons to the end side.
        line->addStretch(1);
        ButtonOptions cancel;
        cancel.label = QStringLiteral("إلغاء");
        cancel.name = QStringLiteral("settingsCancel");
        // Neither button gets an action here. showBar() sets it from the state, and show() reaches
        // showBar() right after the build.
        m_cancel = new Button(st::ghostButtonFit, cancel);
        m_cancel->setObjectName(QStringLiteral("settingsCancel"));
        line->addWidget(m_cancel);
        line->addSpacing(dpi(8));
        ButtonOptions save;
        save.label = QStringLiteral("حفظ");
        save.icon = PosIcon::check;
        save.name = QStringLiteral("settingsSave");
        m_save = new Button(st::primaryButtonFit, save);
        m_save->setObjectName(QStringLiteral("settingsSave"));
        line->addWidget(m_save);
        barColumn->addLayout(line);
        card->addChild(bar);
    }
    m_column->addWidget(card);
    // Done after the rows are in the card, because follow() watches the parent that the field has
    // by then.
    for (SettingsTextField* box : m_boxes)
        box->follow(m_layout);
}

// Writes the state into the widgets that exist. The text fields emit their change signal during
// setText(), so the flag is up for the whole loop; otherwise each write would go to the holder as
// an edit and could start another update.
void PharmacySection::update(const PharmacySectionView& v) {
    m_updating = true;
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        const QString text = v.texts.value(it.key());
        // Only a different text is written. When the user types 5 after "12" and the state then
        // holds "125", the field already matches and is left alone; writing it again would move
        // the cursor to the end.
        if (it.value()->text() != text)
            it.value()->setText(text);
    }
    m_updating = false;
    // Only the money and selling cards have a switch, so any kind other than money means the
    // expired-batch setting.
    if (m_switch)
        m_switch->setValue(v.kind == PharmacySectionKind::money ? v.groupThousands
                                                                : v.allowExpiredOverride);
    // The set holds one chip or none. When the amount matches no chip, the empty set clears the
    // earlier selection.
    if (m_chips) {
        QSet<std::int64_t> on;
        if (v.chipSelected)
            on.insert(*v.chipSelected);
        m_chips->setSelected(on);
    }
    if (m_payment)
        m_payment->setValue(v.paymentMethod);
    // update() runs on every keystroke, so the logo row is rebuilt only when its part of the state
    // differs. That avoids decoding the picture again and replacing buttons in use.
    if (m_logo && m_shownLogo != v.logo) {
        m_shownLogo = v.logo;
        showLogo(v);
    }
    showBar(v);
}

void PharmacySection::showBar(const PharmacySectionView& v) {
    if (!m_save)
        return;
    // Cleared first in any case, so a message that has left the state also leaves the screen. The
    // pill below is handled the same way.
    clearLayout(m_barNote);
    if (v.bar.error) {
        auto* note =
            new SettingNote(*v.bar.error, PosIcon::alert, Tone::warn, QMargins(0, 0, 0, 12));
        note->setObjectName(QStringLiteral("settingsSaveError"));
        m_barNote->addWidget(note);
    }
    clearLayout(m_pill);
    if (v.bar.pill) {
        PagePillOptions pill;
        pill.label = *v.bar.pill;
        pill.color = roleOf(v.bar.pillTone).strong;
        pill.dot = true;
        auto* part = new PagePill(pill);
        part->setObjectName(QStringLiteral("settingsSavePill"));
        m_pill->addWidget(part);
    }
    QPointer<PharmacySectionViewHolder> holder(m_view);
    m_save->setLabel(v.bar.saveLabel);
    // An empty action leaves the button with nothing to run while the bar is disabled. Saving is
    // asynchronous and is not waited for; its progress and failure return through the state as the
    // label, the pill and the error note. The holder is guarded, as the action may outlive it.
    m_save->setAction(v.bar.buttonsEnabled ? std::function<void()>([holder] {
        if (holder)
            runUnawaited(holder->save());
    })
                                           : std::function<void()>());
    m_cancel->setAction(v.bar.buttonsEnabled ? std::function<void()>([holder] {
        if (holder)
            holder->revert();
    })
                                             : std::function<void()>());
}

// Replaces everything in the logo box: the picture if there is one, the pick button, the remove
// button and an error line below.
void PharmacySection::showLogo(const PharmacySectionView& v) {
    clearLayout(m_logo);
    QPointer<PharmacySectionViewHolder> holder(m_view);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(dpi(8));
    if (v.logo.logo)
        line->addWidget(new SettingsLogoPreview(*v.logo.logo));
    ButtonOptions pick;
    pick.label = v.logo.pickLabel;
    pick.icon = PosIcon::camera;
    pick.name = QStringLiteral("settingsLogoPick");
    // When the logo is not active, the buttons are still shown but get no action, so the row keeps
    // its form.
    if (v.logo.active) {
        pick.onTap = [holder] {
            if (holder)
                runUnawaited(holder->pickLogo());
        };
    }
    auto* pickButton = new Button(st::ghostButtonFit, pick);
    pickButton->setObjectName(QStringLiteral("settingsLogoPick"));
    line->addWidget(pickButton);
    // There is something to remove only when a logo is set, so this button comes and goes together
    // with the preview.
    if (v.logo.logo) {
        ButtonOptions clear;
        clear.icon = PosIcon::trash;
        clear.tooltip = QStringLiteral("إزالة");
        clear.name = QStringLiteral("settingsLogoClear");
        if (v.logo.active) {
            clear.onTap = [holder] {
                if (holder)
                    runUnawaited(holder->clearLogo());
            };
        }
        auto* clearButton = new Button(st::iconButton, clear);
        clearButton->setObjectName(QStringLiteral("settingsLogoClear"));
        // The button shows only an icon, so a screen reader needs the name given in words.
        clearButton->setAccessibleName(QStringLiteral("إزالة"));
        line->addWidget(clearButton);
    }
    line->addStretch(1);
    auto* row = new QWidget;
    // The line was filled without a parent; setting it on `row` makes the widgets children of
    // `row`, so they are removed together with it at the next rebuild.
    row->setLayout(line);
    m_logo->addWidget(row);
    // The gap is added with the error, so a row without one carries no empty space below it.
    if (v.logo.error) {
        auto* error = new TextBlock(*v.logo.error, AppText::sans(12).withColor(Roles::warn.strong));
        error->setObjectName(QStringLiteral("settingsLogoError"));
        m_logo->addSpacing(dpi(6));
        m_logo->addWidget(error);
    }
}

}  // namespace velora
