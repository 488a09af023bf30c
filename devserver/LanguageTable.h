#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kavel::devserver {

// The ten wire languages and what the engines call them.
struct LanguageInfo
{
    QString code; // wire code, "SV"
    QString dictCode; // FreeDict's ISO 639-3 code, "swe"
    QString englishName; // "Swedish"
    QString ownName; // "Svenska"
    QString spellTag; // Enchant dictionary tag, "sv_SE"
};

namespace LanguageTable {

std::optional<LanguageInfo> byCode(const QString &code);
// By the English or the language's own name, case-insensitively ("English", "Deutsch").
std::optional<LanguageInfo> byName(const QString &name);
QStringList codes();

} // namespace LanguageTable

} // namespace kavel::devserver
