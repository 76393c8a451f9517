// The process-wide settings record.
#include "base/settings.h"

namespace quorbel {

Settings& settings() {
    static Settings record;
    return record;
}

}  // namespace quorbel
