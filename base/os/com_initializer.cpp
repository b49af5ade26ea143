/*
 * Empty set-up and tear-down; only the holder's lifetime carries meaning.
 */
#include "base/os/com_initializer.h"

namespace os {

ComInitializer::ComInitializer() = default;

ComInitializer::~ComInitializer() = default;

} // namespace os
