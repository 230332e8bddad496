#pragma once
#include <QString>

namespace core {

// Build settings, each overridable at run time by its environment variable (read once, at first use):
// KELVORA_BACKEND_URL, KELVORA_ANON_KEY, KELVORA_API_URL, KELVORA_SITE_URL, KELVORA_REVIEWER_EMAIL,
// KELVORA_CALENDAR_UID_DOMAIN, KELVORA_CALENDAR_PAGE_URL.
struct Config {
    QString backendUrl;
    QString anonKey;
    QString apiUrl;
    QString siteUrl;
    QString reviewerEmail;  // empty: no reviewer address
    QString calendarUidDomain;
    QString calendarPageUrl;
    QString appVersion;
    // The product site's host name, shown in texts such as the update failure.
    [[nodiscard]] QString siteDomain() const;
};

const Config& config();
// Tests change settings after start-up.
Config& mutableConfig();

}  // namespace core
