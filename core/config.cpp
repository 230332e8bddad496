/*
 * Builds the settings once per process: each field takes its environment variable when that is set
 * and non-empty, else the compiled-in value, while the version always comes from the build.
 * mutableConfig owns the single static instance, made on first call; config returns that same
 * object read-only, so changes made through mutableConfig show in every later read.
 */
#include "core/config.h"

#include "build_config.h"

#include <QUrl>

namespace core {
namespace {

QString setting(const char* env, const char* built) {
    const QString v = qEnvironmentVariable(env);
    return v.isEmpty() ? QString::fromUtf8(built) : v;
}

Config make() {
    Config c;
    c.backendUrl = setting("KELVORA_BACKEND_URL", KELVORA_BUILD_BACKEND_URL);
    c.anonKey = setting("KELVORA_ANON_KEY", KELVORA_BUILD_ANON_KEY);
    c.apiUrl = setting("KELVORA_API_URL", KELVORA_BUILD_API_URL);
    c.siteUrl = setting("KELVORA_SITE_URL", KELVORA_BUILD_SITE_URL);
    c.reviewerEmail = setting("KELVORA_REVIEWER_EMAIL", KELVORA_BUILD_REVIEWER_EMAIL);
    c.calendarUidDomain = setting("KELVORA_CALENDAR_UID_DOMAIN", KELVORA_BUILD_CALENDAR_UID_DOMAIN);
    c.calendarPageUrl = setting("KELVORA_CALENDAR_PAGE_URL", KELVORA_BUILD_CALENDAR_PAGE_URL);
    c.appVersion = QString::fromUtf8(KELVORA_BUILD_APP_VERSION);
    return c;
}

}  // namespace

QString Config::siteDomain() const { return QUrl(siteUrl).host(); }

Config& mutableConfig() {
    static Config c = make();
    return c;
}

const Config& config() { return mutableConfig(); }

}  // namespace core
