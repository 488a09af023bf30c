#pragma once

#include "core/ports/Random.h"

#include <QList>

namespace kavel::testing {

// Answers queued fractions of the range, or its middle when none are queued; records each call.
class FakeRandom : public Random
{
public:
    double uniform(double low, double high) override
    {
        calls.append({ low, high });
        const double fraction = fractions.isEmpty() ? 0.5 : fractions.takeFirst();
        return low + fraction * (high - low);
    }

    QList<double> fractions;
    QList<QPair<double, double>> calls;
};

} // namespace kavel::testing
