/*
 * Gives each test a directory of its own under a random name and deletes it with its contents when
 * the TempDir is destroyed. The free functions read, probe and list paths in it, and each string
 * path is turned into a filesystem path only through native_path.
 */
#include "temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

fs::path native_path(const std::string& path) {
  return fs::u8path(path);
}

TempDir::TempDir() : TempDir(fs::temp_directory_path().u8string()) {}

TempDir::TempDir(const std::string& parent) {
  // A random name, taken only if nothing bears it yet.
  std::random_device seed;
  std::mt19937_64 random(
      (uint64_t{seed()} << 32) ^ seed() ^
      static_cast<uint64_t>(
          std::chrono::steady_clock::now().time_since_epoch().count()));
  // create_directory returns false both when the name is taken and when creation fails, so each
  // clash draws a new number; after 100 misses the process aborts.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate =
        native_path(parent) / ("vontrale_test_" + std::to_string(random()));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.u8string();
      return;
    }
  }
  std::abort();
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(native_path(path_), ignored);
}

std::string TempDir::operator/(const std::string& name) const {
  return path_ + "/" + name;
}

Bytes read_file(const std::string& path) {
  std::ifstream in(native_path(path), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in),
               std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
  std::error_code ignored;
  // symlink_status rather than status, so a dangling link still counts as existing.
  return fs::exists(fs::symlink_status(native_path(path), ignored));
}

std::vector<std::string> list_directory(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(native_path(path), ignored)) {
    names.push_back(entry.path().filename().u8string());
  }
  // Sorting makes the result independent of the order the filesystem returns entries in.
  std::sort(names.begin(), names.end());
  return names;
}
