// Every platform test program may reach the host's display libraries.
#include "platform/display/host_library_leaks.h"
