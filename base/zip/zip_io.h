#pragma once

// The file access that minizip uses for our archives: every archive is an os::File, so paths go
// through the program's path expansion and its UTF-8 boundary, and a failed write or flush is
// seen by minizip as an error. The "file name" minizip passes to the open function is a pointer
// to the std::u16string path.

#include <minizip/ioapi.h>

// The functions minizip calls to open, read, write, seek and close an archive file.
zlib_filefunc64_def zip_io_functions();
