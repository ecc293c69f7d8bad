/*
 * Opens the per-user settings store under one fixed organization and application name, and reads
 * single values from it through a fresh QSettings object each time.
 */
#include "Settings.h"

#include <QCoreApplication>

namespace novarel::platform {

void SetApplicationIdentity() {
    QCoreApplication::setOrganizationName(QString::fromLatin1(kSettingsOrganization));
    QCoreApplication::setApplicationName(QString::fromLatin1(kSettingsApplication));
}

std::unique_ptr<QSettings> OpenSettings() {
    return std::make_unique<QSettings>(QString::fromLatin1(kSettingsOrganization),
                                       QString::fromLatin1(kSettingsApplication));
}

QVariant Setting(const QString& section, const QString& key, const QVariant& fallback) {
    auto settings = OpenSettings();
    // An empty section reads the key at the top level, outside any group.
    if (!section.isEmpty())
        settings->beginGroup(section);
    return settings->value(key, fallback);
}

} // namespace novarel::platform
