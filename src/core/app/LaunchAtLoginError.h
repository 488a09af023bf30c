#pragma once

#include <QString>

namespace kavel {

// Why launch at login could not be changed, apart from the login-item service's own refusals.
class LaunchAtLoginError
{
public:
    enum class Kind { unavailable };

    static LaunchAtLoginError unavailable() { return LaunchAtLoginError(Kind::unavailable); }

    Kind kind() const { return m_kind; }
    QString errorDescription() const;

    friend bool operator==(const LaunchAtLoginError &, const LaunchAtLoginError &) = default;

private:
    explicit LaunchAtLoginError(Kind kind)
        : m_kind(kind)
    { }

    Kind m_kind;
};

} // namespace kavel
