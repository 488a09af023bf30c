#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace kavel {

// One of the ten languages Kavel translates between; stored and sent as its upper-case code.
class Language
{
public:
    enum Value : quint8 { english, swedish, turkish, german, hungarian, french, spanish, portuguese, arabic, chinese };

    constexpr Language(Value value) noexcept // NOLINT(google-explicit-constructor): a case reads as a value
        : m_value(value)
    { }

    static const QList<Language> &allCases();
    // Exact, case-sensitive match of the upper-case code.
    static std::optional<Language> fromRawValue(QStringView rawValue);
    // A language code reported by the translation backend ("en-US", "pt-BR"): its first two letters count.
    static std::optional<Language> fromDetected(QStringView code);
    // The first supported language among the user's preferred languages, English when none.
    static Language fromPreferredLanguages(const QStringList &preferredLanguages);
    // fromPreferredLanguages() over the installed host's preferred languages.
    static Language fromSystemLanguage();
    // The preferred languages as a Linux session gives them: LANGUAGE's list, then LC_ALL,
    // LC_MESSAGES and LANG.
    static QStringList preferredLanguagesFromEnvironment(const QMap<QString, QString> &environment);

    constexpr Value value() const noexcept { return m_value; }
    QString rawValue() const;
    QString code() const { return rawValue(); }
    QString displayName() const;
    QString flag() const;
    QString localeIdentifier() const;
    QString displayNameWithFlag() const;

    friend constexpr bool operator==(Language, Language) = default;

private:
    Value m_value;
};

inline size_t qHash(Language language, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(language.value()), seed);
}

} // namespace kavel
