// The registry interface of shell_registration.h over HKEY_CLASSES_ROOT.
#pragma once

#include "engine/shell_registration.h"

namespace quorbel {

const RegistryOps& classesRootRegistry();

}  // namespace quorbel
