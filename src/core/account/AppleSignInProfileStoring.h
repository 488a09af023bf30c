#pragma once

#include "core/account/AuthModels.h"

#include <optional>

namespace kavel {

class PreferenceStore;

// Remembers, per Apple user, the e-mail and user name Apple supplies only on some sign-ins.
class AppleSignInProfileStoring
{
public:
    virtual ~AppleSignInProfileStoring() = default;

    virtual std::optional<AppleSignInProfile> profile(const QString &userID) const = 0;
    virtual void save(const AppleSignInProfile &profile, const QString &userID) = 0;
};

// Profiles as JSON in a preference store (the shared group suite); unreadable data is no profile.
class UserDefaultsAppleSignInProfileStore : public AppleSignInProfileStoring
{
public:
    static constexpr QLatin1StringView storagePrefix { "apple_sign_in_profile." };

    explicit UserDefaultsAppleSignInProfileStore(PreferenceStore *userDefaults);

    std::optional<AppleSignInProfile> profile(const QString &userID) const override;
    void save(const AppleSignInProfile &profile, const QString &userID) override;

private:
    PreferenceStore *m_userDefaults;
};

} // namespace kavel
