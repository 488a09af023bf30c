#pragma once

#include "core/ports/HostInfo.h"

namespace kavel {

// The identity and optional sign-in values this build was configured with.
BundleInfo buildBundleInfo();

} // namespace kavel
