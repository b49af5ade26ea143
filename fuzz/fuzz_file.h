#pragma once

// The readers under test take a path: each input is written to one scratch file of this
// process first (removed when the process exits).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/utf8.h"

inline const std::string& fuzz_scratch_path(const char* name) {
  static const std::string path = [name] {
    std::string made = "/tmp/marvento-" + std::string(name) + "-" + std::to_string(getpid());
    std::atexit([] { std::remove(fuzz_scratch_path(nullptr).c_str()); });
    return made;
  }();
  return path;
}

inline std::u16string write_fuzz_input(const char* name, const std::uint8_t* data,
                                       std::size_t size) {
  const std::string& path = fuzz_scratch_path(name);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return platform::utf8_to_utf16(path);
}
