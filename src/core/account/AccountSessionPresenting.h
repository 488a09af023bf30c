#pragma once

namespace kavel {

// The account window, as the session coordinator sees it.
class AccountSessionPresenting
{
public:
    virtual ~AccountSessionPresenting() = default;

    // Brings the window up, building it when there is none.
    virtual void show() = 0;
    virtual void close() = 0;
};

} // namespace kavel
