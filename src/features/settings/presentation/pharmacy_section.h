#pragma once

#include "features/settings/application/pharmacy_section_view.h"
#include "kit/layout/pos_layout.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace velora {

class Button;
class ModalTextField;
class PosLayoutScope;
class SettingSwitch;
template <class T>
class ModalChips;
template <class T>
class ModalSegmented;

// A text field of a pharmacy section: its width on wide layouts, the whole
// row where the setting rows stack (1100 and below); without the right at
// 60 % opacity and deaf to pointer and keys.
class SettingsTextField : public QWidget {
    Q_OBJECT
public:
    SettingsTextField(ModalTextField* field, int width, bool editable, QWidget* parent = nullptr);

    ModalTextField* field() const { return m_field; }
    bool isEditable() const { return m_editable; }
    void follow(const PosLayout& layout);
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_watched;
    ModalTextField* m_field;
    int m_width;
    bool m_editable;
    bool m_stacked = false;
};

// One of the four sections that edit the pharmacy's row (identity, money,
// selling, alerts): a card of setting rows and, with the right, the save bar.
// The fields are seeded by the view; what the person types goes to the view,
// which marks the section changed.
class PharmacySection : public QWidget {
    Q_OBJECT
public:
    PharmacySection(ProviderContainer& container, PharmacySectionKind kind,
                    QWidget* parent = nullptr);

    PharmacySectionViewHolder* view() const { return m_view; }

protected:
    bool event(QEvent* event) override;

private:
    void show(const PharmacySectionView& v);
    void build(const PharmacySectionView& v);
    void update(const PharmacySectionView& v);
    void showBar(const PharmacySectionView& v);
    void showLogo(const PharmacySectionView& v);
    QWidget* field(SettingsField which, const char* name, int width, bool mono,
                   const QString& suffix = {}, const QString& placeholder = {});
    void findScope();
    void follow(const PosLayout& layout);

    ProviderContainer& m_container;
    PharmacySectionViewHolder* m_view;
    QVBoxLayout* m_column;
    QString m_structure;
    bool m_updating = false;
    QMap<SettingsField, ModalTextField*> m_fields;
    QList<SettingsTextField*> m_boxes;
    QPointer<SettingSwitch> m_switch;
    ModalChips<std::int64_t>* m_chips = nullptr;
    ModalSegmented<QString>* m_payment = nullptr;
    QVBoxLayout* m_barNote = nullptr;
    QVBoxLayout* m_pill = nullptr;
    Button* m_cancel = nullptr;
    Button* m_save = nullptr;
    QVBoxLayout* m_logo = nullptr;
    std::optional<SettingsLogoView> m_shownLogo;
    QPointer<PosLayoutScope> m_scope;
    PosLayout m_layout;
};

}  // namespace velora
