/*
 * Keeps Apple profiles as JSON in a preference store, keyed by the prefix plus the Apple user ID;
 * with a null store, reads return nothing and writes do nothing.
 */
#include "core/account/AppleSignInProfileStoring.h"

#include "core/account/JsonFields.h"
#include "core/ports/PreferenceStore.h"

namespace kavel {

UserDefaultsAppleSignInProfileStore::UserDefaultsAppleSignInProfileStore(PreferenceStore *userDefaults)
    : m_userDefaults(userDefaults)
{ }

std::optional<AppleSignInProfile> UserDefaultsAppleSignInProfileStore::profile(const QString &userID) const
{
    if (!m_userDefaults) {
        return std::nullopt;
    }
    const auto data = m_userDefaults->data(storagePrefix + userID);
    if (!data) {
        return std::nullopt;
    }
    // Data that fails to decode reads as no profile, not as an error.
    auto profile = JsonFields::decode<AppleSignInProfile>(*data, QDateTime());
    return profile ? std::optional(*profile) : std::nullopt;
}

void UserDefaultsAppleSignInProfileStore::save(const AppleSignInProfile &profile, const QString &userID)
{
    if (m_userDefaults) {
        m_userDefaults->setData(storagePrefix + userID, JsonFields::dump(profile.toJsonValue()));
    }
}

} // namespace kavel
