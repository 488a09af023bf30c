/*
 * Holds a fixed table of ten languages and answers lookups over it by wire code or by name, plus
 * the list of all wire codes. Each lookup walks the table in its declared order, so the first
 * match wins and codes() lists them from EN to ZH.
 */
#include "devserver/LanguageTable.h"

#include <array>

namespace kavel::devserver::LanguageTable {

namespace {

const std::array<LanguageInfo, 10> &table()
{
    // A function-local static is built once on first use, with thread-safe initialisation, and
    // every lookup shares it; callers get copies of entries.
    static const std::array<LanguageInfo, 10> languages { {
        { QStringLiteral("EN"), QStringLiteral("eng"), QStringLiteral("English"), QStringLiteral("English"),
          QStringLiteral("en_US") },
        { QStringLiteral("SV"), QStringLiteral("swe"), QStringLiteral("Swedish"), QStringLiteral("Svenska"),
          QStringLiteral("sv_SE") },
        { QStringLiteral("TR"), QStringLiteral("tur"), QStringLiteral("Turkish"), QStringLiteral("Türkçe"),
          QStringLiteral("tr_TR") },
        { QStringLiteral("DE"), QStringLiteral("deu"), QStringLiteral("German"), QStringLiteral("Deutsch"),
          QStringLiteral("de_DE") },
        { QStringLiteral("HU"), QStringLiteral("hun"), QStringLiteral("Hungarian"), QStringLiteral("Magyar"),
          QStringLiteral("hu_HU") },
        { QStringLiteral("FR"), QStringLiteral("fra"), QStringLiteral("French"), QStringLiteral("Français"),
          QStringLiteral("fr_FR") },
        { QStringLiteral("ES"), QStringLiteral("spa"), QStringLiteral("Spanish"), QStringLiteral("Español"),
          QStringLiteral("es_ES") },
        { QStringLiteral("PT"), QStringLiteral("por"), QStringLiteral("Portuguese"), QStringLiteral("Português"),
          QStringLiteral("pt_PT") },
        { QStringLiteral("AR"), QStringLiteral("ara"), QStringLiteral("Arabic"), QStringLiteral("العربية"),
          QStringLiteral("ar") },
        { QStringLiteral("ZH"), QStringLiteral("zho"), QStringLiteral("Chinese"), QStringLiteral("中文"),
          QStringLiteral("zh_CN") },
    } };
    return languages;
}

} // namespace

std::optional<LanguageInfo> byCode(const QString &code)
{
    // Exact, case-sensitive comparison: "SV" finds Swedish, but "sv" or " SV" finds nothing.
    for (const LanguageInfo &language : table()) {
        if (language.code == code) {
            return language;
        }
    }
    return std::nullopt;
}

std::optional<LanguageInfo> byName(const QString &name)
{
    // Surrounding whitespace is dropped first, so " deutsch " matches German through its own name.
    const QString wanted = name.trimmed();
    for (const LanguageInfo &language : table()) {
        if (wanted.compare(language.englishName, Qt::CaseInsensitive) == 0
            || wanted.compare(language.ownName, Qt::CaseInsensitive) == 0) {
            return language;
        }
    }
    return std::nullopt;
}

QStringList codes()
{
    QStringList list;
    for (const LanguageInfo &language : table()) {
        list.append(language.code);
    }
    return list;
}

} // namespace kavel::devserver::LanguageTable
