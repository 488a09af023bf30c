/*
 * Scales one draw from Qt's global generator, a double in [0, 1), into [low, high).
 */
#include "core/app/SystemRandom.h"

#include <QRandomGenerator>

namespace kavel {

double SystemRandom::uniform(double low, double high)
{
    return low + QRandomGenerator::global()->generateDouble() * (high - low);
}

} // namespace kavel
