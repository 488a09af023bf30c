#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kavel {

// The parts of a structured person name that a display name is formed from.
struct PersonName
{
    std::optional<QString> namePrefix;
    std::optional<QString> givenName;
    std::optional<QString> middleName;
    std::optional<QString> familyName;
    std::optional<QString> nameSuffix;

    // The parts present, joined with blanks in reading order.
    QString formatted() const;

    friend bool operator==(const PersonName &, const PersonName &) = default;
};

// The parts of an Apple sign-in that the system uses. E-mail and name may be missing on any sign-in.
struct AppleSignInCredential
{
    QString userID;
    std::optional<QByteArray> identityTokenData;
    std::optional<QByteArray> authorizationCodeData;
    std::optional<QString> email;
    std::optional<PersonName> fullName;

    friend bool operator==(const AppleSignInCredential &, const AppleSignInCredential &) = default;
};

} // namespace kavel
