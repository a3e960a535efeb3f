#include "app/root/pharmacy_app.h"

#include "app/kit/display_scaler.h"
#include "app/kit/keyboard_inset_guard.h"
#include "app/theme/app_text.h"
#include "app/theme/tokens.h"
#include "core/providers/provider_container.h"
#include "data/boot/boot_providers.h"
#include "data/repositories/display_scale_providers.h"

#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QVBoxLayout>

namespace velora {

namespace {

QWidget* placeholderHome(const QString& fileName, const std::optional<QString>& pharmacyId) {
    auto* home = new QWidget;
    home->setObjectName(QStringLiteral("pharmacyHomePlaceholder"));
    home->setAutoFillBackground(true);
    QPalette palette = home->palette();
    palette.setColor(QPalette::Window, T::page);
    home->setPalette(palette);
    auto* layout = new QVBoxLayout(home);
    layout->addStretch(1);
    auto* heading = new QLabel(QStringLiteral("قاعدة بيانات الصيدلية مفتوحة"), home);
    heading->setAlignment(Qt::AlignCenter);
    heading->setFont(AppText::sans(19).withWeight(800).font());
    layout->addWidget(heading);
    auto* note = new QLabel(QStringLiteral("شاشة الدخول لم تُبنَ بعد."), home);
    note->setAlignment(Qt::AlignCenter);
    note->setFont(AppText::sans(13.5).font());
    layout->addWidget(note);
    QString details = QStringLiteral("الملف: ") + fileName;
    details +=
        QStringLiteral("\nالصيدلية: ") + pharmacyId.value_or(QStringLiteral("غير معروفة بعد"));
    auto* facts = new QLabel(details, home);
    facts->setObjectName(QStringLiteral("pharmacyHomeFacts"));
    facts->setAlignment(Qt::AlignCenter);
    facts->setFont(AppText::sans(12).font());
    layout->addWidget(facts);
    layout->addStretch(1);
    return home;
}

}  // namespace

PharmacyApp::PharmacyApp(ProviderContainer& container, QString fileName,
                         std::optional<QString> pharmacyId, QWidget* parent)
    : QWidget(parent) {
    setWindowTitle(title());
    setLocale(QLocale(QLocale::Arabic, QLocale::Iraq));
    setLayoutDirection(Qt::RightToLeft);

    m_guard = new KeyboardInsetGuard(this);
    m_scaler = new DisplayScaler(container.read(bootDisplayScaleProvider), m_guard);
    m_guard->setChild(m_scaler);
    m_home = placeholderHome(fileName, pharmacyId);
    m_scaler->setChild(m_home);

    QPointer<DisplayScaler> scaler = m_scaler;
    const int booted = container.read(bootDisplayScaleProvider);
    container.listen(displayScaleProvider, m_scaler,
                     [scaler, booted](const AsyncValue<int>& scale) {
                         if (scaler) {
                             const int percent = scale.valueOr(booted);
                             if (percent != scaler->scale()) {
                                 scaler->setScale(percent);
                             }
                         }
                     },
                     {.fireImmediately = true});
}

void PharmacyApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_guard->setGeometry(rect());
}

}  // namespace velora
