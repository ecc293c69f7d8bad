// Per-user settings under "Local AppWizard-Generated Applications" / "Novarel".
#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace novarel::platform {

inline constexpr const char* kSettingsOrganization = "Local AppWizard-Generated Applications";
inline constexpr const char* kSettingsApplication = "Novarel";

// Gives the application its organization and name, so QSettings() finds the program's key.
void SetApplicationIdentity();

std::unique_ptr<QSettings> OpenSettings();

// Reads one value, e.g. Setting("Login", account) or Setting("", "InitialLoginPassword").
QVariant Setting(const QString& section, const QString& key, const QVariant& fallback = {});

} // namespace novarel::platform
