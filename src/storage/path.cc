/*
 * Turns Windows-style names into paths on the local file system and answers small questions about
 * them. ResolvePath splits a name on either separator and drops empty components. It asks
 * MatchEntry for each component in turn against the folder built so far, so a folder's spelling is
 * settled before the names under it are looked up. The name helpers work on text alone, while
 * SameFile, FILE_EXISTS and FERASE go to the disk through StatFile.
 */
#include "storage/path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "storage/block_file.h"

namespace storage {

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Finds the entry of `dir` whose name equals `name` without regard to ASCII
// case.  Returns `name` itself when it exists as spelled or nothing matches.
std::string MatchEntry(const std::string& dir, const std::string& name) {
  if (memory_files::Enabled()) return memory_files::MatchEntry(dir, name);
  std::string full = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
  struct stat st;
  // lstat does not follow a symbolic link, so a link spelled exactly is taken as it stands. The
  // folder is listed only when the exact spelling fails.
  if (lstat(full.c_str(), &st) == 0) return name;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return name;
  std::string best;
  bool found = false;
  while (struct dirent* e = readdir(d)) {
    const char* n = e->d_name;
    // Keeps the smallest of several case-insensitive matches in byte order: with "DATOS" and
    // "datos" both present, "DATOS" wins, since 'D' sorts before 'd'.
    if (strcasecmp(n, name.c_str()) == 0 && (!found || best.compare(n) > 0)) {
      best = n;
      found = true;
    }
  }
  closedir(d);
  return found ? best : name;
}

}  // namespace

bool HasExtension(std::string_view path) {
  size_t slash = path.find_last_of("\\/");
  size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of('.');
  // dot > start refuses a dot that leads the last component or lies in a folder: ".cdx" and
  // "a.b\c" both have no extension.
  return dot != std::string_view::npos && dot > start;
}

std::string BaseName(std::string_view path) {
  size_t slash = path.find_last_of("\\/");
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = last.find_last_of('.');
  // dot > 0 keeps a leading dot, so ".cdx" stays ".cdx", while "Nomencla.Cdx" becomes "Nomencla".
  if (dot != std::string_view::npos && dot > 0) last = last.substr(0, dot);
  return std::string(last);
}

std::string DirName(std::string_view path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ResolvePath(std::string_view path, std::string_view default_ext) {
  std::string p(path);
  // A name ending in a separator names a folder and gets no extension. "Datos\NOMENCLA" with
  // ".dbf" becomes "Datos\NOMENCLA.dbf" before any lookup.
  if (!default_ext.empty() && !p.empty() && !IsSep(p.back()) && !HasExtension(p)) {
    p += default_ext;
  }
  std::vector<std::string> parts;
  std::string cur;
  for (char c : p) {
    if (IsSep(c)) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);

  std::string out;
  size_t i = 0;
  if (!p.empty() && IsSep(p[0])) {
    out.assign(1, '/');
    i = 1;  // parts[0] is the empty name before the leading separator
  }
  for (; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    // Doubled and trailing separators leave empty parts, which are skipped: "a\\b\" gives "a/b".
    if (part.empty()) continue;
    // '.' and '..' pass through without a lookup, and later components are matched against the
    // folder text as built, for example "../Datos".
    std::string name = (part == "." || part == "..") ? part : MatchEntry(out, part);
    if (out.empty()) {
      out = name;
    } else if (out == "/") {
      out += name;
    } else {
      out += "/" + name;
    }
  }
  // Empty input gives "."; a lone separator gives "/".
  if (out.empty()) out.assign(1, '.');
  return out;
}

bool SameFile(std::string_view a, std::string_view b) {
  struct stat sa, sb;
  return StatFile(std::string(a), &sa) && StatFile(std::string(b), &sb) && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool FILE_EXISTS(std::string_view path) {
  struct stat st;
  std::string p = ResolvePath(path);
  return StatFile(p, &st) && S_ISREG(st.st_mode);
}

int FERASE(std::string_view path) {
  std::string p = ResolvePath(path);
  struct stat st;
  if (!StatFile(p, &st) || !S_ISREG(st.st_mode)) return -1;
  // A read-only file, or a table or index some work area holds open, stays.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return -1;
  BlockFile probe;
  int err = 0;
  // A probe open that fails skips the lock check and the delete goes on. A probe that opens
  // refuses the delete when kOpenLockByte is reported locked elsewhere against a write lock.
  if (probe.Open(p, false, &err) && probe.LockedElsewhere(kOpenLockByte, true)) return -1;
  probe.Close();
  if (memory_files::Enabled()) return RemoveFile(p) ? 0 : -1;
  return unlink(p.c_str()) == 0 ? 0 : -1;
}

}  // namespace storage
