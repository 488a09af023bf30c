#pragma once

#include "devserver/LanguageTable.h"

#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace kavel::devserver {

struct EngineTranslation
{
    QString text;
    QString detectedSourceLanguage;
};

// How an engine names itself in the "billing" member.
struct EngineIdentity
{
    QString meteringSource;
    QString provider;
    QString model;
};

// What answers translations and verifications. Completions may come at once or later, always on
// the thread that asked; an error text means the engine could not answer (the client sees 503).
class TranslationEngine
{
public:
    using TranslationDone = std::function<void(std::expected<EngineTranslation, QString>)>;
    // The verifier's answer text: the verification JSON in a fenced json block.
    using VerificationDone = std::function<void(std::expected<QString, QString>)>;

    virtual ~TranslationEngine() = default;

    virtual void translate(const QString &text, const std::optional<QString> &context, const LanguageInfo &source,
                           const LanguageInfo &target, TranslationDone done)
        = 0;
    // translationLanguage is the free-text language name for explanations and the translation.
    virtual void verify(const QString &text, const LanguageInfo &source, const QString &translationLanguage,
                        VerificationDone done)
        = 0;
    virtual EngineIdentity identity() const = 0;
};

} // namespace kavel::devserver
