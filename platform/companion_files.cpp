/*
 * Keeps one process-wide table, guarded by a mutex, that maps a file's path to its companion paths
 * keyed by suffix. Setting an entry overwrites it, clearing drops all of a path's entries, and a
 * lookup returns a copy or an empty string.
 */
#include "platform/companion_files.h"

#include <map>
#include <mutex>

namespace qm {
namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// path -> suffix -> companion path
std::map<std::string, std::map<std::string, std::string, std::less<>>>& Table() {
  static std::map<std::string, std::map<std::string, std::string, std::less<>>> table;
  return table;
}

}  // namespace

void SetCompanionPath(const std::string& path, std::string_view suffix,
                      const std::string& companion) {
  const std::lock_guard<std::mutex> hold(Lock());
  // operator[] creates the path's inner map on first use; setting the same path and suffix again
  // replaces the companion.
  Table()[path][std::string(suffix)] = companion;
}

void ClearCompanionPaths(const std::string& path) {
  const std::lock_guard<std::mutex> hold(Lock());
  Table().erase(path);
}

std::string CompanionPath(const std::string& path, std::string_view suffix) {
  const std::lock_guard<std::mutex> hold(Lock());
  const auto found = Table().find(path);
  if (found == Table().end()) return {};
  const auto entry = found->second.find(suffix);
  return entry == found->second.end() ? std::string() : entry->second;
}

}  // namespace qm
