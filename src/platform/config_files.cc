#include "platform/config_files.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qm {

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kLargestConfigFile = 4u << 20;

fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string SettingsFilePath() {
#ifdef _WIN32
  const std::string appData = Env("APPDATA");
  return appData.empty() ? std::string() : appData + "\\Quillmoder\\settings.ini";
#else
  std::string config = Env("XDG_CONFIG_HOME");
  // The base directory specification ignores a relative value.
  if (config.empty() || config.front() != '/') {
    const std::string home = Env("HOME");
    if (home.empty()) return {};
    config = home + "/.config";
  }
  return config + "/quillmoder/settings.ini";
#endif
}

ConfigRead ReadConfigFile(const std::string& path, std::string* bytes) {
  std::error_code error;
  const fs::path file = PathOf(path);
  const fs::file_status status = fs::status(file, error);
  if (status.type() == fs::file_type::not_found) return ConfigRead::kMissing;
  if (error || !fs::is_regular_file(status) || fs::file_size(file, error) > kLargestConfigFile || error) {
    return ConfigRead::kUnreadable;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return ConfigRead::kUnreadable;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.bad() ? ConfigRead::kUnreadable : ConfigRead::kRead;
}

bool WriteConfigFile(const std::string& path, const std::string& bytes) {
  std::error_code error;
  const fs::path file = PathOf(path);
  fs::create_directories(file.parent_path(), error);
  fs::path fresh = file;
  fresh += ".new";
  {
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
      fs::remove(fresh, error);
      return false;
    }
  }
  fs::rename(fresh, file, error);
  if (!error) return true;
  fs::remove(fresh, error);
  return false;
}

std::string SetConfigFileAside(const std::string& path) {
  for (int attempt = 1; attempt < 100; ++attempt) {
    const std::string aside = path + ".broken" + (attempt == 1 ? "" : "-" + std::to_string(attempt));
    std::error_code error;
    if (fs::exists(PathOf(aside), error) || error) continue;
    fs::rename(PathOf(path), PathOf(aside), error);
    return error ? std::string() : aside;
  }
  return {};
}

}  // namespace qm
