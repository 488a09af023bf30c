#include "platform/linux/AtspiAccessibilityApi.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace kavel {

namespace {

const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kBusPath = QStringLiteral("/org/a11y/bus");
const QString kStatusInterface = QStringLiteral("org.a11y.Status");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// A desktop bus that does not answer this quickly is treated as absent.
constexpr int kBusTimeoutMs = 500;

std::optional<bool> accessibilityEnabled()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kBusService, kBusPath, kPropertiesInterface, QStringLiteral("Get"));
    call << kStatusInterface << QStringLiteral("IsEnabled");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

void enableAccessibility()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kBusService, kBusPath, kPropertiesInterface, QStringLiteral("Set"));
    call << kStatusInterface << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
}

} // namespace

bool AtspiAccessibilityApi::isProcessTrusted(bool prompt)
{
    const std::optional<bool> enabled = accessibilityEnabled();
    if (enabled.value_or(false)) {
        return true;
    }
    if (prompt && enabled.has_value()) {
        enableAccessibility();
    }
    return false;
}

// Reading other applications' elements over AT-SPI is not wired yet: every read reports that the
// interface cannot complete, which the capture rules turn into an empty capture.
AXElement AtspiAccessibilityApi::systemWideElement()
{
    return std::make_shared<AccessibilityElement>();
}

AXElement AtspiAccessibilityApi::applicationElement(qint64)
{
    return std::make_shared<AccessibilityElement>();
}

AXResult AtspiAccessibilityApi::copyAttribute(const AXElement &, const QString &)
{
    return {AXError::cannotComplete, {}};
}

AXResult AtspiAccessibilityApi::copyParameterizedAttribute(const AXElement &, const QString &, const AXValue &)
{
    return {AXError::cannotComplete, {}};
}

} // namespace kavel
