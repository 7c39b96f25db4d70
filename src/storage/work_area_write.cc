// The writing side of WorkArea that makes whole new files: packing a table,
// copying one, creating one.  Each writes its file in full under the pending
// name and renames it into place, so that a cut at any moment leaves the old
// file or the new one (work_area.cc settles what a killed pack left at open).
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "storage/path.h"
#include "storage/work_area.h"

namespace storage {

void WorkArea::DBPACK() {
  CheckWritable("DBPACK");
  if (options_.shared) {
    ctx_->Raise(
        Error::Misuse(ErrorCode::kExclusive, "DBPACK", file_.path(), "Exclusive use required")
            .WithDefault());
    return;
  }
  WriteRecord();
  // The packed table and its structural index are written in full under
  // pending names, put on disk, and renamed into place: a pack cut short at
  // any moment leaves the old pair or the new one (see SettlePendingPack).
  const std::string table = file_.path();
  const std::string structural_path = StructuralPath(table);
  IndexOrder::Index* structural = nullptr;
  for (auto& index : order_.indexes()) {
    if (SameFile(index->file->path(), structural_path)) structural = index.get();
  }
  const std::string table_new = PendingName(table), index_new = PendingName(structural_path);
  auto fail = [&](const char* what, int os_error) {
    RemoveFile(index_new);
    RemoveFile(table_new);
    ctx_->Raise(
        Error::Io(ErrorCode::kWrite, "DBPACK", table, std::string("Write error: ") + what, os_error)
            .WithDefault());
  };
  RemoveFile(index_new);  // a leftover is never taken for this pack's

  BlockFile out;
  int err = 0;
  if (!out.Create(table_new, &err)) return fail("cannot create the packed table", err);
  out.TryLock(kOpenLockByte, true);
  out.SetCached(true);
  const uint64_t hl = header_.header_length;
  const size_t rl = buf_.size();
  std::vector<uint8_t> head(hl);
  while (!file_.ReadExact(0, head.data(), head.size())) IoError("DBPACK", ErrorCode::kRead);
  std::vector<uint8_t> rec(rl);
  std::vector<std::string> keys(structural ? structural->tags.size() : 0);
  std::vector<uint32_t> recnos;
  std::string key;
  uint32_t kept = 0;
  bool ok = true;
  for (uint32_t r = 1; r <= count_ && ok; ++r) {
    while (!file_.ReadExact(RecordOffset(r), rec.data(), rl)) IoError("DBPACK", ErrorCode::kRead);
    if (rec[0] == '*') continue;
    ++kept;
    ok = out.Write(hl + static_cast<uint64_t>(kept - 1) * rl, rec.data(), rl);
    std::string_view bytes(reinterpret_cast<const char*>(rec.data()), rl);
    for (size_t t = 0; t < keys.size(); ++t) {
      structural->tags[t].expr.Evaluate(bytes, &key);
      keys[t].append(key);
    }
    if (structural) recnos.push_back(kept);
  }
  StampHeaderDate(head.data(), ctx_->today());
  PutU32(head.data() + 4, kept);
  ok = ok && out.Write(0, head.data(), head.size()) &&
       out.Write(hl + static_cast<uint64_t>(kept) * rl, &kEofByte, 1) && out.Sync();
  if (!ok) return fail("cannot write the packed table", out.last_error());

  if (structural != nullptr) {
    bool built = Guard("DBPACK", [&] {
      std::vector<CdxFile::TagDef> defs;
      std::vector<int> key_lengths;
      for (const IndexOrder::BoundTag& bound : structural->tags) {
        defs.push_back({bound.tag->name(), bound.tag->expression()});
        key_lengths.push_back(bound.expr.key_length());
      }
      WriteWholeIndex(index_new, defs, key_lengths, &keys, recnos, kept);
      return true;
    });
    if (!built) return fail("cannot build the packed index", 0);
  }

  // The pack takes effect here.
  if (!out.RenameTo(table, &err)) return fail("cannot put the packed table in place", err);
  if (structural != nullptr && !RenameFile(index_new, structural_path, &err)) {
    Corrupt("DBPACK", "the packed index cannot be put in place (" + std::string(strerror(err)) +
                          "); rebuild the index");
    return;
  }
  // Go on with the new files; the old ones are gone.
  file_.Swap(out);
  DropRun();
  out.Close();
  count_ = kept;
  header_.record_count = kept;
  changed_ = false;
  order_.Reset();
  if (structural != nullptr) {
    const std::string focus = ORDNAME();
    order_.Focus(0);
    Guard("DBPACK", [&] {
      structural->file->Close();
      structural->file = CdxFile::Open(structural_path, true, false);
      order_.Bind(structural, header_.fields);
    });
    if (!focus.empty()) ORDSETFOCUS(focus);
  }
  // Any other index is rebuilt where it stands.
  RebuildTags(structural);
  DBGOTOP();
}

void WorkArea::DBCOPY(std::string_view target, const std::vector<std::string>& field_names) {
  std::vector<FieldDef> fields;
  std::vector<int> source_index;
  if (field_names.empty()) {
    fields = header_.fields;
    for (size_t i = 0; i < fields.size(); ++i) source_index.push_back(static_cast<int>(i));
  } else {
    for (const std::string& n : field_names) {
      const FieldDef* f = Field(n, "__DBCOPY");
      if (f == nullptr) return;
      fields.push_back(*f);
      source_index.push_back(FieldIndex(n));
    }
  }
  if (target.empty() || target.back() == '/' || target.back() == '\\') {
    ctx_->Raise(
        Error::Misuse(ErrorCode::kArgument, "__DBCOPY", std::string(target), "No target table name")
            .WithDefault());
    return;
  }
  std::string resolved = ResolvePath(target, ".dbf");
  if (resolved == file_.path() || SameFile(resolved, file_.path())) {
    ctx_->Raise(
        Error::Misuse(ErrorCode::kArgument, "__DBCOPY", resolved, "Cannot copy a table onto itself")
            .WithDefault());
    return;
  }
  // The target is written in full under a pending name and renamed into
  // place, so that it never holds part of the records.
  TableHeader h;
  h.codepage_mark = header_.codepage_mark;
  h.fields = fields;
  std::vector<uint8_t> head = BuildHeader(&h);
  StampHeaderDate(head.data(), ctx_->today());
  const std::string pending = PendingName(resolved);
  BlockFile out;
  bool made = PrepareTarget(ctx_, "__DBCOPY", resolved, [&](int* err) {
    if (!out.Create(pending, err)) return false;
    out.SetCached(true);
    return true;
  });
  if (!made) return;
  const bool whole = field_names.empty() && h.record_length == buf_.size();
  const uint64_t hl = h.header_length, rl = h.record_length;
  std::vector<uint8_t> rec(rl, ' ');
  uint32_t n = 0;
  bool ok = true;
  for (DBGOTOP(); !eof_ && ok; DBSKIP(1)) {
    if (whole) {
      std::memcpy(rec.data() + 1, buf_.data() + 1, buf_.size() - 1);
    } else {
      for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& from = header_.fields[source_index[i]];
        const FieldDef& to = h.fields[i];
        std::memcpy(rec.data() + to.offset, buf_.data() + from.offset,
                    static_cast<size_t>(std::min(from.width, to.width)));
      }
    }
    ok = out.Write(hl + n * rl, rec.data(), rl);
    ++n;
  }
  PutU32(head.data() + 4, n);
  int err = 0;
  ok = ok && out.Write(0, head.data(), head.size()) && out.Write(hl + n * rl, &kEofByte, 1) &&
       out.Sync();
  if (!ok) err = out.last_error();
  if (ok && !out.RenameTo(resolved, &err)) ok = false;
  out.Close();
  if (!ok) {
    RemoveFile(pending);
    ctx_->Raise(
        Error::Io(ErrorCode::kWrite, "__DBCOPY", resolved, "Write error", err).WithDefault());
  }
}

// A pack writes the new table and its structural index beside the old ones
// under these names, then renames them into place: first the table (the
// moment the pack takes effect), then the index.  A copy, a creation and an
// index rebuild write their targets the same way.
std::string PendingName(const std::string& resolved) { return resolved + ".new"; }

bool PrepareTarget(Context* ctx, const char* op, const std::string& resolved,
                   const std::function<bool(int*)>& create) {
  for (;;) {
    struct stat st;
    const char* refusal = nullptr;
    if (StatFile(resolved, &st)) {
      if (!S_ISREG(st.st_mode)) {
        refusal = S_ISDIR(st.st_mode) ? "Create error, a folder has that name"
                                      : "Create error, not a regular file";
      } else {
        // Refuse to replace a table that is open somewhere.
        BlockFile probe;
        int err = 0;
        if (probe.Open(resolved, false, &err) && probe.LockedElsewhere(kOpenLockByte, true)) {
          refusal = "Create error, file in use";
        }
      }
    }
    if (refusal != nullptr) {
      Error e = Error::Io(ErrorCode::kCreate, op, resolved, refusal, 0).Retryable().WithDefault();
      if (ctx->Raise(e) == ErrorAction::kRetry) continue;
      return false;
    }
    int err = 0;
    if (create(&err)) return true;
    Error e =
        Error::Io(ErrorCode::kCreate, op, resolved, "Create error", err).Retryable().WithDefault();
    if (ctx->Raise(e) != ErrorAction::kRetry) return false;
  }
}

void CreateTable(Context* ctx, std::string_view path, std::vector<FieldDef> fields,
                 const CreateOptions& options) {
  std::string resolved = ResolvePath(path, ".dbf");
  std::string why;
  if (!ValidateStructure(&fields, &why)) {
    ctx->Raise(Error::Misuse(ErrorCode::kArgument, "DBCREATE", resolved, "Bad structure: " + why)
                   .WithDefault());
    return;
  }
  // A table of that name (in any letter case: the path resolved to it) holds
  // somebody's records: it is replaced only when the caller says so.
  const RenameMode mode =
      options.replace_existing ? RenameMode::kReplace : RenameMode::kKeepExisting;
  if (!options.replace_existing && NameTaken(resolved)) {
    struct stat st;
    const bool regular = StatFile(resolved, &st) && S_ISREG(st.st_mode);
    const bool folder = !regular && StatFile(resolved, &st) && S_ISDIR(st.st_mode);
    ctx->Raise(Error::Io(ErrorCode::kCreate, "DBCREATE", resolved,
                         regular  ? "Create error, file exists"
                         : folder ? "Create error, a folder has that name"
                                  : "Create error, not a regular file",
                         EEXIST)
                   .WithDefault());
    return;
  }
  TableHeader h;
  h.codepage_mark = options.codepage_mark;
  h.fields = fields;
  std::vector<uint8_t> bytes = BuildHeader(&h);
  StampHeaderDate(bytes.data(), ctx->today());
  bytes.push_back(kEofByte);
  // Written under a pending name and renamed into place: an old table of
  // that name stays whole until the new one replaces it.
  const std::string pending = PendingName(resolved);
  PrepareTarget(ctx, "DBCREATE", resolved, [&](int* err) {
    BlockFile f;
    bool ok = f.Create(pending, err);
    if (ok &&
        !(f.Write(0, bytes.data(), bytes.size()) && f.Sync() && f.RenameTo(resolved, err, mode))) {
      if (*err == 0) *err = f.last_error();
      ok = false;
    }
    f.Close();
    if (!ok) RemoveFile(pending);
    return ok;
  });
}

}  // namespace storage
