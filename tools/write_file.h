#pragma once

// Writes the generators' output files whole; false when the file cannot be
// opened or not everything reached the disk.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}
