// The registry of a Wine prefix on Linux: its text hives, read and written
// by the program itself. A change is written to a new file beside the hive
// and renamed over it, as wineserver saves it, keeping the hive's mode and
// owner; nothing is written while the prefix's wineserver runs, since it
// would overwrite the change with its own copy.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>

#include "platform/names.h"
#include "platform/places.h"
#include "platform/posix/unique_fd.h"
#include "platform/registry.h"
#include "platform/registry_hive.h"
#include "platform/wine_server.h"

namespace qm {
namespace {

std::string Fold(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// What identifies the file as read: a hive whose stamp differs was changed
// since, and is read again before an edit.
struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  struct timespec mtime {};
  mode_t mode = 0600;
  uid_t uid = 0;
  gid_t gid = 0;
  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

Stamp StampOf(const struct stat& st) {
  Stamp stamp;
  stamp.dev = st.st_dev;
  stamp.ino = st.st_ino;
  stamp.size = st.st_size;
  stamp.mtime = st.st_mtim;
  stamp.mode = st.st_mode & 07777;
  stamp.uid = st.st_uid;
  stamp.gid = st.st_gid;
  return stamp;
}

struct HiveFile {
  std::string path;
  std::string root;  // "HKEY_CURRENT_USER"
  bool loaded = false;
  bool missing = false;  // no such file: a hive without keys
  RegStatus status = RegStatus::kOk;
  Stamp stamp;
  hive::Hive hive;
  unsigned generation = 0;  // counts the loads, so that nothing read before is used after
};

// The pieces one after the other, many to a call.
bool WriteAll(int fd, const std::vector<std::string_view>& pieces) {
  size_t next = 0, done = 0;  // the first piece not written whole, and how much of it is
  while (true) {
    while (next < pieces.size() && done == pieces[next].size()) {
      ++next;
      done = 0;
    }
    if (next == pieces.size()) return true;
    struct iovec batch[256];
    int count = 0;
    for (size_t i = next; i < pieces.size() && count < 256; ++i) {
      const size_t skip = i == next ? done : 0;
      batch[count++] = {const_cast<char*>(pieces[i].data() + skip), pieces[i].size() - skip};
    }
    const ssize_t n = ::writev(fd, batch, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    for (size_t left = static_cast<size_t>(n); left > 0;) {
      const size_t step = std::min(left, pieces[next].size() - done);
      done += step;
      left -= step;
      if (done == pieces[next].size()) {
        ++next;
        done = 0;
      }
    }
  }
}

// Memory for the bytes of a hive, not cleared first since one read fills it.
// A hive may be tens of megabytes: such a buffer is asked for in huge pages
// where the kernel gives them on request, since faulting it in 4 KB pages
// costs far more than reading the file (ten times as much on a virtual
// machine). Empty when there is no memory.
std::shared_ptr<char> HiveBuffer(size_t size) {
  constexpr size_t kHugePage = size_t{2} << 20;
  if (size < 2 * kHugePage) return std::shared_ptr<char>(new char[size], std::default_delete<char[]>());
  const size_t length = size + kHugePage;  // room to start on a huge page boundary
  void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(mapped) + kHugePage - 1) & ~(kHugePage - 1);
  ::madvise(reinterpret_cast<void*>(start), length - (start - reinterpret_cast<uintptr_t>(mapped)),
            MADV_HUGEPAGE);
  return std::shared_ptr<char>(reinterpret_cast<char*>(start),
                               [mapped, length](char*) { ::munmap(mapped, length); });
}

// The folded name and the values of one section, merged with any other
// section of the same key (a value named twice: the later one holds).
struct MergedSection {
  std::string key;
  std::vector<std::string> components;
  std::vector<RegValue> values;
};

class WineRegistry final : public Registry {
 public:
  explicit WineRegistry(const std::string& prefix) : prefix_(prefix) {
    hives_[0].path = prefix + "/user.reg";
    hives_[0].root = "HKEY_CURRENT_USER";
    hives_[1].path = prefix + "/system.reg";
    hives_[1].root = "HKEY_LOCAL_MACHINE";
  }

  RegStatus Subkeys(const std::string& key, std::vector<std::string>* names) override {
    names->clear();
    HiveFile* file = nullptr;
    int node = -1;
    const RegStatus status = Locate(key, &file, &node);
    if (status != RegStatus::kOk) return status;
    for (int child : file->hive.Children(node)) names->push_back(file->hive.Name(child));
    return RegStatus::kOk;
  }

  RegStatus Values(const std::string& key, std::vector<RegValue>* values) override {
    values->clear();
    const std::vector<hive::ValueLine>* lines = nullptr;
    const RegStatus status = LinesOf(key, &lines);
    if (status != RegStatus::kOk) return status;
    // A name written twice (a hand-edited file): Wine keeps the later data.
    std::map<std::string, size_t> seen;
    for (const hive::ValueLine& line : *lines) {
      const auto [it, added] = seen.emplace(Fold(line.value.name), values->size());
      if (added) {
        values->push_back(line.value);
      } else {
        (*values)[it->second] = line.value;
      }
    }
    return RegStatus::kOk;
  }

  RegStatus ReadValue(const std::string& key, const std::string& name, RegValue* value) override {
    const std::vector<hive::ValueLine>* lines = nullptr;
    const RegStatus status = LinesOf(key, &lines);
    if (status != RegStatus::kOk) return status;
    // The last line of the name holds, as in Values.
    for (auto line = lines->rbegin(); line != lines->rend(); ++line) {
      if (names::EqualIgnoringCase(line->value.name, name)) {
        *value = line->value;
        return RegStatus::kOk;
      }
    }
    return RegStatus::kNotFound;
  }

  RegStatus Export(const RegEntry& entry, RegBackup* backup) override {
    HiveFile* file = nullptr;
    int node = -1;
    RegStatus status = Locate(entry.key, &file, &node);
    if (status != RegStatus::kOk) return status;
    if (!entry.wholeKey) {
      RegValue value;
      status = ReadValue(entry.key, entry.value, &value);
      if (status != RegStatus::kOk) return status;
      backup->push_back(RegSection{KeyName(*file, node), {std::move(value)}});
      return RegStatus::kOk;
    }
    // Parents first, subkeys in name order.
    RegBackup sections;
    std::vector<int> pending{node};
    while (!pending.empty()) {
      const int n = pending.back();
      pending.pop_back();
      RegSection section{KeyName(*file, n), {}};
      status = Values(section.key, &section.values);
      if (status != RegStatus::kOk) return status;
      sections.push_back(std::move(section));
      const std::vector<int> children = file->hive.Children(n);
      pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    backup->insert(backup->end(), sections.begin(), sections.end());
    return RegStatus::kOk;
  }

  RegStatus Writable() override {
    return WineServerRunning(prefix_) ? RegStatus::kWineRunning : RegStatus::kOk;
  }

  RegStatus Delete(const std::vector<RegEntry>& entries, const RegBackupSink& backup,
                   std::vector<RegStatus>* results) override {
    results->assign(entries.size(), RegStatus::kOk);
    const RegStatus writable = Writable();
    if (writable != RegStatus::kOk) {
      results->assign(entries.size(), writable);
      return writable;
    }
    // Hives not read yet are read when an entry needs them.
    for (HiveFile& file : hives_) {
      if (file.loaded) Refresh(&file);
    }

    // Each entry looked at again, and what is about to go collected with
    // its hive and key.
    struct Going {
      size_t entry;
      HiveFile* file;
      int node;
    };
    RegBackup sections;
    std::vector<Going> going;
    for (size_t i = 0; i < entries.size(); ++i) {
      HiveFile* file = nullptr;
      int node = -1;
      RegStatus status = Locate(entries[i].key, &file, &node);
      if (status == RegStatus::kOk && entries[i].wholeKey && node == hive::Hive::kRoot) {
        status = RegStatus::kNoPermission;  // never a whole hive
      }
      if (status == RegStatus::kOk) status = ExportUnchanged(entries[i], &sections);
      (*results)[i] = status;
      if (status == RegStatus::kOk) going.push_back({i, file, node});
    }
    if (!going.empty() && !backup(sections)) {
      for (const Going& g : going) (*results)[g.entry] = RegStatus::kBackupFailed;
      going.clear();
    }

    // One edit per hive. The values going from one key are picked out in
    // one pass over its lines, however many of them go.
    for (HiveFile& file : hives_) {
      hive::Edit edit;
      std::vector<int> removedKeys;
      std::map<int, std::vector<std::string>> valuesByKey;  // folded names
      std::vector<size_t> mine;
      for (const Going& g : going) {
        if (g.file != &file) continue;
        mine.push_back(g.entry);
        if (entries[g.entry].wholeKey) {
          const auto ranges = file.hive.TreeRanges(g.node);
          edit.removals.insert(edit.removals.end(), ranges.begin(), ranges.end());
          removedKeys.push_back(g.node);
        } else {
          valuesByKey[g.node].push_back(Fold(entries[g.entry].value));
        }
      }
      if (mine.empty()) continue;
      for (auto& [node, names] : valuesByKey) {
        std::sort(names.begin(), names.end());
        std::vector<hive::ValueLine> lines;
        file.hive.Values(node, &lines);
        for (const hive::ValueLine& line : lines) {
          if (std::binary_search(names.begin(), names.end(), Fold(line.value.name))) {
            edit.removals.emplace_back(line.begin, line.end);
          }
        }
      }
      KeepParents(file.hive, removedKeys, &edit);
      const RegStatus status = Write(&file, file.hive.Apply(edit));
      for (size_t i : mine) (*results)[i] = status;
    }
    for (RegStatus status : *results) {
      if (status != RegStatus::kOk && status != RegStatus::kNotFound) return status;
    }
    return RegStatus::kOk;
  }

  RegStatus Import(const RegBackup& backup) override {
    const RegStatus writable = Writable();
    if (writable != RegStatus::kOk) return writable;
    RegStatus result = RegStatus::kOk;
    for (HiveFile& file : hives_) {
      std::vector<MergedSection> sections;
      for (const RegSection& section : backup) {
        const std::string key = RegKeyPath(section.key);
        std::vector<std::string> components;
        if (!SplitKey(key, file, &components)) continue;
        auto same = std::find_if(sections.begin(), sections.end(),
                                 [&](const MergedSection& m) { return Fold(m.key) == Fold(key); });
        if (same == sections.end()) {
          sections.push_back(MergedSection{key, components, {}});
          same = sections.end() - 1;
        }
        for (const RegValue& value : section.values) {
          auto old = std::find_if(same->values.begin(), same->values.end(), [&](const RegValue& v) {
            return Fold(v.name) == Fold(value.name);
          });
          if (old != same->values.end()) *old = value;
          else same->values.push_back(value);
        }
      }
      if (sections.empty()) continue;
      Refresh(&file);
      if (!file.missing && file.status != RegStatus::kOk) {
        result = result == RegStatus::kOk ? file.status : result;
        continue;
      }
      hive::Edit edit;
      RegStatus status = file.missing ? RegStatus::kNotFound : PlanImport(file, sections, &edit);
      if (status == RegStatus::kOk) status = Write(&file, file.hive.Apply(edit));
      if (status != RegStatus::kOk && result == RegStatus::kOk) result = status;
    }
    return result;
  }

 private:
  // The hive of a key and its path components below the hive's root.
  bool SplitKey(const std::string& key, const HiveFile& file, std::vector<std::string>* components) {
    const std::string path = RegKeyPath(key);
    const std::string folded = Fold(path), root = Fold(file.root);
    if (folded.compare(0, root.size(), root) != 0) return false;
    if (path.size() > root.size() && path[root.size()] != '\\') return false;
    components->clear();
    size_t at = root.size();
    while (at < path.size()) {
      const size_t end = std::min(path.find('\\', at + 1), path.size());
      if (end > at + 1) components->push_back(path.substr(at + 1, end - at - 1));
      at = end;
    }
    return true;
  }

  RegStatus Locate(const std::string& key, HiveFile** file, int* node) {
    for (HiveFile& candidate : hives_) {
      std::vector<std::string> components;
      if (!SplitKey(key, candidate, &components)) continue;
      if (!candidate.loaded) Load(&candidate);
      if (candidate.status != RegStatus::kOk) return candidate.status;
      *file = &candidate;
      *node = candidate.hive.Find(components);
      return *node < 0 ? RegStatus::kNotFound : RegStatus::kOk;
    }
    return RegStatus::kNotFound;
  }

  static std::string KeyName(const HiveFile& file, int node) {
    const std::string path = file.hive.Path(node);
    return path.empty() ? file.root : file.root + "\\" + path;
  }

  static void Load(HiveFile* file) {
    ++file->generation;
    file->loaded = true;
    file->missing = false;
    file->status = RegStatus::kOk;
    file->hive.Load(std::string());
    UniqueFd fd(::open(file->path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid()) {
      file->missing = errno == ENOENT;
      file->status = file->missing ? RegStatus::kOk : RegStatus::kUnreadable;
      file->stamp = Stamp{};
      return;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
      file->status = RegStatus::kUnreadable;
      return;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    std::shared_ptr<char> bytes = HiveBuffer(size);
    if (!bytes) {
      file->status = RegStatus::kUnreadable;
      return;
    }
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::read(fd.get(), bytes.get() + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        file->status = RegStatus::kUnreadable;
        return;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    file->stamp = StampOf(st);
    file->status = file->hive.Load(std::move(bytes), done);
  }

  // Reads a hive not read yet, or again when the file is no longer the one
  // read.
  static void Refresh(HiveFile* file) {
    if (!file->loaded) return Load(file);
    struct stat st {};
    const bool exists = ::lstat(file->path.c_str(), &st) == 0;
    if (exists == file->missing || (exists && !(StampOf(st) == file->stamp))) Load(file);
  }

  // A key that only its subkeys imply would vanish with the last of them:
  // such a parent of removed keys, left with no subkey, gets an empty block.
  static void KeepParents(const hive::Hive& hive, const std::vector<int>& removed, hive::Edit* edit) {
    auto isRemoved = [&](int node) {
      for (int n = node; n > hive::Hive::kRoot; n = hive.Parent(n)) {
        if (std::find(removed.begin(), removed.end(), n) != removed.end()) return true;
      }
      return false;
    };
    std::vector<int> done;
    for (int node : removed) {
      const int parent = hive.Parent(node);
      if (parent == hive::Hive::kRoot || hive.HasBlock(parent) || isRemoved(parent)) continue;
      if (std::find(done.begin(), done.end(), parent) != done.end()) continue;
      const std::vector<int> children = hive.Children(parent);
      if (!std::all_of(children.begin(), children.end(), isRemoved)) continue;
      done.push_back(parent);
      const auto ranges = hive.TreeRanges(parent);
      const std::string lineBreak = hive.crlf() ? "\r\n" : "\n";
      std::string block = hive::FormatKeyLines(hive.Path(parent), std::time(nullptr), hive.crlf());
      if (ranges.back().second < hive.bytes().size()) block += lineBreak;
      edit->insertions.emplace_back(ranges.front().first, block);
    }
  }

  // The edit that puts the sections' keys and values into the hive.
  static RegStatus PlanImport(const HiveFile& file, const std::vector<MergedSection>& sections,
                              hive::Edit* edit) {
    const hive::Hive& hive = file.hive;
    const std::string lineBreak = hive.crlf() ? "\r\n" : "\n";
    for (const MergedSection& section : sections) {
      if (section.components.empty()) return RegStatus::kBadBackup;  // the hive's root
      const int node = hive.Find(section.components);
      if (node >= 0 && hive.HasBlock(node)) {
        std::vector<hive::ValueLine> lines;
        const RegStatus status = hive.Values(node, &lines);
        if (status != RegStatus::kOk) return status;
        const size_t end = hive.ValueInsertionPoint(node);
        for (const RegValue& value : section.values) {
          size_t at = std::string::npos;
          for (const hive::ValueLine& line : lines) {
            if (Fold(line.value.name) != Fold(value.name)) continue;
            edit->removals.emplace_back(line.begin, line.end);
            at = std::min(at, line.begin);
          }
          edit->insertions.emplace_back(at == std::string::npos ? end : at,
                                        hive::FormatValueLine(value, hive.crlf()));
        }
        continue;
      }
      // A new block, after the tree of the nearest key already there.
      int anchor = node;
      for (size_t depth = section.components.size(); anchor < 0 && depth > 0; --depth) {
        anchor = hive.Find(std::vector<std::string>(section.components.begin(),
                                                    section.components.begin() + depth - 1));
      }
      std::string path;
      for (const std::string& name : section.components) path += (path.empty() ? "" : "\\") + name;
      std::string block = hive::FormatKeyLines(path, std::time(nullptr), hive.crlf());
      for (const RegValue& value : section.values) {
        if (value.type == kRegLink && Fold(value.name) == "symboliclinkvalue") {
          block += "#link" + lineBreak;  // a link key, as Wine marks one
        }
      }
      for (const RegValue& value : section.values) block += hive::FormatValueLine(value, hive.crlf());
      const size_t at = hive.InsertionPoint(anchor < 0 ? hive::Hive::kRoot : anchor);
      edit->insertions.emplace_back(at, at == hive.bytes().size() ? lineBreak + block : block + lineBreak);
    }
    return RegStatus::kOk;
  }

  // The hive's new bytes beside it, then renamed over it.
  RegStatus Write(HiveFile* file, const std::vector<std::string_view>& bytes) {
    if (!file->loaded || file->missing || file->status != RegStatus::kOk) return RegStatus::kWriteFailed;
    if (WineServerRunning(prefix_)) return RegStatus::kWineRunning;
    std::string temporary = file->path + ".XXXXXX";
    UniqueFd fd(::mkstemp(temporary.data()));
    if (!fd.valid()) return RegStatus::kWriteFailed;
    bool ok = ::fchmod(fd.get(), file->stamp.mode) == 0;
    if (ok && ::geteuid() == 0) {
      (void)!::fchown(fd.get(), file->stamp.uid, file->stamp.gid);  // the prefix owner's, as before
    }
    ok = ok && WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    // Wine might have started meanwhile: the last look before the rename.
    if (ok && WineServerRunning(prefix_)) {
      ::unlink(temporary.c_str());
      return RegStatus::kWineRunning;
    }
    if (!ok || ::rename(temporary.c_str(), file->path.c_str()) != 0) {
      ::unlink(temporary.c_str());
      return RegStatus::kWriteFailed;
    }
    // Read again when next asked for: a clean seldom looks at a hive after
    // changing it.
    file->loaded = false;
    file->hive.Load(std::string_view());
    ++file->generation;
    return RegStatus::kOk;
  }

  // The value lines of a key, parsed once for a run of calls on the same
  // key: a rule or a clean that takes a thousand values of one key reads
  // them one at a time.
  RegStatus LinesOf(const std::string& key, const std::vector<hive::ValueLine>** lines) {
    HiveFile* file = nullptr;
    int node = -1;
    const RegStatus status = Locate(key, &file, &node);
    if (status != RegStatus::kOk) return status;
    if (lastLines_.file != file || lastLines_.node != node || lastLines_.generation != file->generation) {
      lastLines_.file = file;
      lastLines_.node = node;
      lastLines_.generation = file->generation;
      lastLines_.status = file->hive.Values(node, &lastLines_.lines);
    }
    *lines = &lastLines_.lines;
    return lastLines_.status;
  }

  std::string prefix_;
  HiveFile hives_[2];
  struct {
    const HiveFile* file = nullptr;
    int node = -1;
    unsigned generation = 0;
    RegStatus status = RegStatus::kOk;
    std::vector<hive::ValueLine> lines;
  } lastLines_;
};

}  // namespace

std::unique_ptr<Registry> OpenWineRegistry(const std::string& prefix) {
  return std::make_unique<WineRegistry>(prefix);
}

std::unique_ptr<Registry> OpenSystemRegistry(RegStatus* why) {
  if (why) *why = RegStatus::kNoRegistry;
  return nullptr;
}

std::unique_ptr<Registry> OpenRegistry(const Place& place, RegStatus* why) {
  if (place.kind == PlaceKind::kWindows || place.hostPath.empty()) {
    if (why) *why = RegStatus::kNoRegistry;
    return nullptr;
  }
  if (why) *why = RegStatus::kOk;
  return OpenWineRegistry(place.hostPath);
}

}  // namespace qm
