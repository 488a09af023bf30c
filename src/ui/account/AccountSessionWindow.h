#pragma once

#include "core/account/AccountSessionPresenting.h"

#include <QPointer>
#include <QWidget>

namespace kavel {

struct AccountSignIn;

// The small "Kavel Account" window around the sign-in view. Built on demand, brought to the
// front while open, rebuilt once closed; a successful sign-in through it closes it.
class AccountSessionWindow : public AccountSessionPresenting
{
public:
    static constexpr QSize contentSize { 440, 430 };

    explicit AccountSessionWindow(const AccountSignIn &signIn);
    ~AccountSessionWindow() override;

    void show() override;
    void close() override;

    // The open window, if any (tests and the onboarding look at it).
    QWidget *window() const { return m_window; }

private:
    const AccountSignIn &m_signIn;
    QPointer<QWidget> m_window;
};

} // namespace kavel
