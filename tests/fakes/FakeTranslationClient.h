/*
 * Fakes the backend translation client. Each call is recorded, then answer() takes the next
 * scripted reply, or defaultReply once none is left. It sleeps that reply's latency on the shared
 * Scheduler and returns its text or failure. Word and sentence calls wrap the text as a
 * translation, and verification puts it in the verified content.
 */
#pragma once

#include "core/backend/BackendWordTranslationClientProtocol.h"
#include "core/ports/Scheduler.h"

#include <QList>

namespace kavel::testing {

// Records every translation and verification call and answers each after its scripted latency on
// the test's clock; replies are taken in call order, then the defaults.
class FakeTranslationClient : public BackendWordTranslationClientProtocol
{
public:
    struct Call
    {
        QString endpoint; // "word", "sentence" or "verify"
        QString text;
        std::optional<QString> context;
        Language sourceLanguage = Language::english;
        // verify calls record their source language here, since verifyText takes no target.
        Language targetLanguage = Language::english;
        // Filled only by verify calls; translation calls leave it empty.
        QString translationLanguage;
    };

    struct Reply
    {
        std::chrono::milliseconds latency { 0 };
        // A translation answer with this text, or the failure.
        BackendResult<QString> result;
    };

    explicit FakeTranslationClient(Scheduler &clock)
        : m_clock(clock)
    { }

    QList<Call> calls;
    QList<Reply> replies;
    // Answers every call once replies is empty, and is never consumed.
    Reply defaultReply { std::chrono::milliseconds(0), QStringLiteral("translated") };

    // Builds the failed result for a Reply whose call should fail with error.
    static BackendResult<QString> failure(AccountUsageServiceError error) { return std::unexpected(error); }

    QCoro::Task<BackendResult<BackendWordTranslationResponse>> translateWord(QString text,
                                                                             std::optional<QString> context,
                                                                             Language source, Language target,
                                                                             std::stop_token = {}) override
    {
        // Recorded before the reply is awaited, so a test sees the call while the clock still
        // holds the answer.
        calls.append({ QStringLiteral("word"), text, context, source, target, {} });
        co_return toTranslation(co_await answer());
    }

    QCoro::Task<BackendResult<BackendWordTranslationResponse>>
    translateSentence(QString text, Language source, Language target, std::stop_token = {}) override
    {
        calls.append({ QStringLiteral("sentence"), text, std::nullopt, source, target, {} });
        co_return toTranslation(co_await answer());
    }

    QCoro::Task<BackendResult<BackendVerificationResponse>>
    verifyText(QString text, Language source, QString translationLanguage, std::stop_token = {}) override
    {
        calls.append({ QStringLiteral("verify"), text, std::nullopt, source, source, translationLanguage });
        const BackendResult<QString> result = co_await answer();
        if (!result) {
            co_return std::unexpected(result.error());
        }
        // Only the content is filled; the other response fields keep their defaults.
        BackendVerificationResponse response;
        response.result.content = *result;
        co_return response;
    }

private:
    QCoro::Task<BackendResult<QString>> answer()
    {
        // The reply is taken when the call starts, not when its latency ends. Replies therefore
        // pair with calls in call order even if a later call finishes first.
        const Reply reply = replies.isEmpty() ? defaultReply : replies.takeFirst();
        co_await m_clock.sleep(reply.latency);
        co_return reply.result;
    }

    static BackendResult<BackendWordTranslationResponse> toTranslation(const BackendResult<QString> &result)
    {
        if (!result) {
            return std::unexpected(result.error());
        }
        BackendWordTranslationResponse response;
        response.translation.text = *result;
        // Always en, whatever source language the call named.
        response.translation.detectedSourceLanguage = QStringLiteral("en");
        return response;
    }

    Scheduler &m_clock;
};

} // namespace kavel::testing
