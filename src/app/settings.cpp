// The process-wide settings record.
#include "app/settings.h"

namespace quorbel {

Settings& settings() {
    static Settings record;
    return record;
}

}  // namespace quorbel
