#pragma once

namespace kavel {

// Randomness for jitter.
class Random
{
public:
    virtual ~Random() = default;

    // A uniformly drawn value in [low, high].
    virtual double uniform(double low, double high) = 0;
};

} // namespace kavel
