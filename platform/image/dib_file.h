#pragma once

// The device shell's loader of a device-independent bitmap from a file: a BMP file read whole
// and decoded by the project's BMP reader into a bitmap object.

#include <string>

#include "platform/gdi/gdi_owner.h"

namespace platform {

// The bitmap of the BMP file at `path` (UTF-16, no path macros); an empty owner when the file
// cannot be read or is not a BMP picture the reader takes.
GdiOwner load_dib_file(const std::u16string& path);

} // namespace platform
