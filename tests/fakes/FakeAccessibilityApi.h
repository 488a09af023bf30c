/*
 * Fakes the accessibility port with an in-memory tree. Tests fill the attribute tables of
 * FakeElement objects, and the copy calls look an attribute up by name in the element they are
 * handed. Application elements are created per process id on first request and kept. Trust checks
 * and parameterized queries are recorded in call order.
 */
#pragma once

#include "core/ports/AccessibilityApi.h"

#include <QHash>
#include <QList>

namespace kavel::testing {

// An element of the fake tree: a name for test messages and its attributes.
class FakeElement : public AccessibilityElement
{
public:
    explicit FakeElement(QString name)
        : name(std::move(name))
    { }

    QString name;
    // Answers for copyAttribute, keyed by attribute name; a name with no entry answers noValue.
    QHash<QString, AXResult> attributes;
    // Keyed by attribute name alone, so every parameter of the same attribute gets one answer.
    QHash<QString, AXResult> parameterized;
};

// A scripted accessibility tree. Unset attributes answer "no value".
class FakeAccessibilityApi : public AccessibilityApi
{
public:
    FakeAccessibilityApi();

    bool trusted = true;
    QList<bool> trustQueries; // the prompt flag of each query
    std::shared_ptr<FakeElement> systemWide;
    QHash<qint64, std::shared_ptr<FakeElement>> applications;
    // Appended before the element is checked, so a query on a foreign element is recorded too.
    QList<QPair<QString, AXValue>> parameterizedQueries;

    bool isProcessTrusted(bool prompt) override;
    AXElement systemWideElement() override { return systemWide; }
    AXElement applicationElement(qint64 pid) override;
    AXResult copyAttribute(const AXElement &element, const QString &attribute) override;
    AXResult copyParameterizedAttribute(const AXElement &element, const QString &attribute,
                                        const AXValue &parameter) override;
};

inline FakeAccessibilityApi::FakeAccessibilityApi()
    : systemWide(std::make_shared<FakeElement>(QStringLiteral("systemWide")))
{ }

inline bool FakeAccessibilityApi::isProcessTrusted(bool prompt)
{
    trustQueries.append(prompt);
    return trusted;
}

inline AXElement FakeAccessibilityApi::applicationElement(qint64 pid)
{
    // The created element is stored, so later calls for the same pid return the same element and a
    // test can script it through applications.
    auto it = applications.find(pid);
    if (it == applications.end()) {
        // A process that has quit still yields an element, which answers nothing.
        it = applications.insert(pid, std::make_shared<FakeElement>(QStringLiteral("app %1").arg(pid)));
    }
    return *it;
}

inline AXResult FakeAccessibilityApi::copyAttribute(const AXElement &element, const QString &attribute)
{
    // A null element or one not made by this fake answers illegalArgument rather than noValue.
    const auto *fake = dynamic_cast<const FakeElement *>(element.get());
    if (!fake) {
        return { AXError::illegalArgument, {} };
    }
    return fake->attributes.value(attribute, AXResult { AXError::noValue, {} });
}

inline AXResult FakeAccessibilityApi::copyParameterizedAttribute(const AXElement &element, const QString &attribute,
                                                                 const AXValue &parameter)
{
    parameterizedQueries.append({ attribute, parameter });
    const auto *fake = dynamic_cast<const FakeElement *>(element.get());
    if (!fake) {
        return { AXError::illegalArgument, {} };
    }
    return fake->parameterized.value(attribute, AXResult { AXError::noValue, {} });
}

} // namespace kavel::testing
