#pragma once

#include "core/ports/Random.h"

namespace kavel {

// Random over the system's generator.
class SystemRandom : public Random
{
public:
    double uniform(double low, double high) override;
};

} // namespace kavel
