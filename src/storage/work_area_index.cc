// The index side of WorkArea: attaching compound index files, choosing the
// controlling tag, moving and seeking in tag order, building tags and keeping
// every tag's keys in step with the records.  The state lives in IndexOrder;
// records are read and written by work_area.cc.
#include <errno.h>

#include <algorithm>
#include <cstring>

#include "storage/path.h"
#include "storage/work_area.h"

namespace storage {

IndexOrder::Index* WorkArea::AttachIndex(const std::string& resolved, bool create) {
  if (IndexOrder::Index* attached = order_.Attached(resolved)) return attached;
  std::unique_ptr<CdxFile> file;
  const bool existed = FILE_EXISTS(resolved);
  if (existed && options_.readonly && !options_.shared) {
    // A cached reader would not see keys added after its open: bring the
    // file up to date first through a shared reader.
    std::unique_ptr<CdxFile> probe = CdxFile::Open(resolved, false, true);
    IndexOrder::Index ahead;
    ahead.file = std::move(probe);
    for (CdxTag* t : ahead.file->Tags()) {
      ahead.tags.push_back(
          IndexOrder::BoundTag{t, KeyExpr::Parse(t->expression(), header_.fields)});
    }
    CatchUp(&ahead);
  }
  if (existed) {
    file = CdxFile::Open(resolved, !options_.readonly, options_.shared);
  } else if (create) {
    file = CdxFile::Create(resolved, options_.shared);
  } else {
    throw StorageError(Error::Io(ErrorCode::kOpen, "DBSETINDEX", resolved,
                                 "Open error, index file not found", ENOENT)
                           .Retryable()
                           .WithDefault());
  }
  std::unique_ptr<IndexOrder::Index> index = order_.Make(std::move(file), header_.fields);
  if (existed) CatchUp(index.get());
  return order_.Add(std::move(index));
}

void WorkArea::RebuildCutShort(const std::string& resolved) {
  if (!CdxFile::CutShort(resolved)) return;
  // The index's change lock, on the file as it stands: a change under way
  // elsewhere ends first, and a second opener rebuilding the same file waits
  // here and then finds it whole.  When the file cannot be written, or any
  // other opener keeps it open, it is left for AttachIndex to refuse.
  BlockFile old;
  int err = 0;
  if (!old.Open(resolved, true, &err) || !old.LockWait(kCdxLockByte, true, kAppendLockWaitMs) ||
      old.LockedElsewhere(kOpenLockByte, true) || !CdxFile::CutShort(resolved)) {
    return;
  }
  std::vector<CdxFile::TagDef> defs;
  std::vector<KeyExpr> exprs;
  try {
    defs = CdxFile::ReadTagDefs(resolved);
    for (const CdxFile::TagDef& d : defs)
      exprs.push_back(KeyExpr::Parse(d.expression, header_.fields));
  } catch (const StorageError&) {
    return;  // the tag list itself is unusable: refused on attach
  }
  if (defs.empty()) return;

  // The keys of every record, deleted ones included, read a chunk at a time.
  RefreshCount();
  const uint32_t count = count_;
  const size_t rl = buf_.size();
  std::vector<std::string> keys(defs.size());
  std::vector<uint32_t> recnos(count);
  std::string key;
  const uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, (1u << 20) / rl));
  std::vector<uint8_t> chunk;
  for (uint32_t first = 1; first <= count; first += per) {
    const uint32_t n = std::min(per, count - first + 1);
    chunk.resize(static_cast<size_t>(n) * rl);
    while (!file_.ReadExact(RecordOffset(first), chunk.data(), chunk.size())) {
      IoError("DBUSEAREA", ErrorCode::kRead);
    }
    for (uint32_t i = 0; i < n; ++i) {
      std::string_view bytes(reinterpret_cast<const char*>(chunk.data()) + i * rl, rl);
      for (size_t t = 0; t < defs.size(); ++t) {
        exprs[t].Evaluate(bytes, &key);
        keys[t].append(key);
      }
      recnos[first - 1 + i] = first + i;
    }
  }

  // Written whole under a name of its own, then put in place: a kill during
  // the rebuild leaves the old file, still marked, for the next open.
  const std::string fresh = resolved + ".rebuilt";
  RemoveFile(fresh);
  std::vector<int> key_lengths;
  for (const KeyExpr& e : exprs) key_lengths.push_back(e.key_length());
  WriteWholeIndex(fresh, defs, key_lengths, &keys, recnos, count);
  if (!RenameFile(fresh, resolved, &err)) {
    RemoveFile(fresh);
    throw StorageError(Error::Corruption("DBUSEAREA", resolved,
                                         "index file damaged (a change to it was cut short) and "
                                         "cannot be rebuilt in place (" +
                                             std::string(std::strerror(err)) + "), rebuild it")
                           .WithDefault());
  }
}

void WorkArea::CatchUp(IndexOrder::Index* index) {
  // Records an append counted but whose keys never went in (the process was
  // killed in between) get their keys now, so that no tag silently misses a
  // record of the table.  A record still locked elsewhere is an append under
  // way: its own process adds the keys.
  CdxFile* file = index->file.get();
  std::optional<uint32_t> covered = file->covered();
  RefreshCount();
  if (!covered || *covered >= count_ || index->tags.empty()) return;
  if (!ctx_->settings.repair_on_open) return;
  if (file->writable()) {
    CatchUp(file, index->tags);
    return;
  }
  // A read-only opener adds them through an open of its own for writing,
  // when it may write the file; else the index is refused.
  std::unique_ptr<CdxFile> writer;
  try {
    writer = CdxFile::Open(file->path(), true, true);
  } catch (const StorageError&) {
  }
  if (writer == nullptr) {
    throw StorageError(Error::Corruption("DBUSEAREA", file->path(),
                                         "Index file lacks the keys of records " +
                                             std::to_string(*covered + 1) + " to " +
                                             std::to_string(count_) +
                                             "; open the table for writing or rebuild the index")
                           .WithDefault());
  }
  std::vector<IndexOrder::BoundTag> tags;
  for (CdxTag* t : writer->Tags()) {
    tags.push_back(IndexOrder::BoundTag{t, KeyExpr::Parse(t->expression(), header_.fields)});
  }
  CatchUp(writer.get(), tags);
  writer->Close();
}

void WorkArea::CatchUp(CdxFile* file, std::vector<IndexOrder::BoundTag>& tags) {
  CdxFile::Guard change(file, true);
  uint32_t done = file->covered().value_or(count_);
  std::vector<uint8_t> rec(buf_.size());
  std::string key;
  for (uint32_t r = done + 1; r <= count_; ++r) {
    if (options_.shared && file_.LockedElsewhere(kRecordLockBase + r, true)) break;
    if (!file_.ReadExact(RecordOffset(r), rec.data(), rec.size())) break;
    std::string_view bytes(reinterpret_cast<const char*>(rec.data()), rec.size());
    for (IndexOrder::BoundTag& t : tags) {
      t.expr.Evaluate(bytes, &key);
      t.tag->Insert(key, r);
    }
    done = r;
  }
  file->SetCovered(done);
  change.Commit();
}

std::vector<CdxFile*> WorkArea::Indexes() const { return order_.Files(); }

void WorkArea::UpdateKeys() {
  if (!order_.indexes().empty() && !eof_) {
    std::string_view now(reinterpret_cast<const char*>(buf_.data()), buf_.size());
    std::string_view before = OrigBytes();
    std::string new_key, old_key;
    for (auto& index : order_.indexes()) {
      // All tags of one file in one change (one lock, one counter update);
      // a retry after a failure repeats it, which Insert and Remove allow.
      Guard("DBCOMMIT", [&] {
        std::optional<CdxFile::Guard> change;
        for (IndexOrder::BoundTag& t : index->tags) {
          t.expr.Evaluate(now, &new_key);
          if (!key_pending_) {
            t.expr.Evaluate(before, &old_key);
            if (old_key == new_key) continue;
          }
          if (!change) change.emplace(index->file.get(), true);
          if (!key_pending_) t.tag->Remove(old_key, recno_);
          t.tag->Insert(new_key, recno_);
        }
        if (change && key_pending_) {
          // An appended record: the index now covers it, and with it every
          // record before it when they were covered already.
          std::optional<uint32_t> covered = index->file->covered();
          if (covered && *covered + 1 == recno_) index->file->SetCovered(recno_);
        }
        if (change) change->Commit();
      });
    }
  }
  ReleaseOrig();
  key_pending_ = false;
}

std::string WorkArea::CurrentKey(const IndexOrder::BoundTag& t) const {
  return t.expr.Evaluate(OrigBytes());
}

bool WorkArea::LoadVisible(uint32_t recno) { return Load(recno) && !Hidden(); }

void WorkArea::CheckEntry(const CdxFile* file, uint32_t recno) {
  if (recno <= count_) return;
  RefreshCount();
  if (recno <= count_) return;
  throw StorageError(Error::Corruption("DBSKIP", file->path(),
                                       "index file damaged (record " + std::to_string(recno) +
                                           " beyond the table's " + std::to_string(count_) +
                                           " records), rebuild it"));
}

void WorkArea::PrefetchAhead(int direction) {
  const CdxTag::Cursor& c = order_.cursor();
  const uint32_t* recnos = c.leaf->recnos.data();
  const size_t n = c.leaf->recnos.size();
  if (direction > 0) {
    // The entry that has just come within reach; on entering a leaf, every
    // one up to it.
    const size_t to = c.index + kPrefetchAhead;
    for (size_t i = c.index == 0 ? 1 : to; i <= to && i < n; ++i) {
      file_.Prefetch(RecordOffset(recnos[i]), header_.record_length);
    }
  } else if (c.index > 0) {
    const size_t to = c.index > kPrefetchAhead ? c.index - kPrefetchAhead : 0;
    for (size_t i = c.index + 1 == n ? c.index - 1 : to; i >= to && i < c.index; --i) {
      file_.Prefetch(RecordOffset(recnos[i]), header_.record_length);
      if (i == 0) break;
    }
  }
}

bool WorkArea::CursorLand(CdxTag* tag, const CdxFile* file, bool placed, int direction) {
  order_.Forget();
  while (placed) {
    if (WorthPrefetching()) PrefetchAhead(direction);
    CheckEntry(file, order_.cursor().recno());
    if (LoadVisible(order_.cursor().recno())) {
      order_.Stand(tag, recno_);
      return true;
    }
    placed = order_.Skip(tag, file, direction);
  }
  return false;
}

void WorkArea::TagFirst(int direction) {
  CdxTag* tag = order_.controlling()->tag;
  const CdxFile* file = order_.FileOf(order_.controlling());
  Guard("DBGOTOP", [&] {
    bool placed = direction > 0 ? tag->First(&order_.cursor()) : tag->Last(&order_.cursor());
    if (!CursorLand(tag, file, placed, direction)) SetEof();
  });
}

void WorkArea::TagStep(int direction) {
  if (eof_) {
    if (direction < 0) {
      TagFirst(-1);
      if (eof_) bof_ = true;
    }
    return;
  }
  CdxTag* tag = order_.controlling()->tag;
  // The common step: the next entry in the decoded leaf, a record the table
  // holds and shows.  Anything else (a record hidden or unreadable, the end
  // of the leaf, a changed file) goes the whole way below, from where this
  // left the cursor.
  bool from_here = false;
  if (order_.StandsOn(tag, recno_) && tag->StepInLeaf(&order_.cursor(), direction)) {
    const uint32_t recno = order_.cursor().recno();
    order_.Forget();
    from_here = true;
    if (recno <= count_) {
      if (WorthPrefetching()) PrefetchAhead(direction);
      if ((LoadCached(recno) || LoadMapped(recno) || Load(recno)) && !Hidden()) {
        order_.Stand(tag, recno_);
        return;
      }
    }
  }
  TagStepFurther(tag, direction, from_here);
}

void WorkArea::TagStepFurther(CdxTag* tag, int direction, bool from_here) {
  const CdxFile* file = order_.FileOf(order_.controlling());
  bool landed = Guard("DBSKIP", [&] {
    if (from_here) {
      // The cursor's entry was looked at above: checked again when it
      // names no record of the table, else passed.  A retry goes by value.
      from_here = false;
      const uint32_t recno = order_.cursor().recno();
      if (recno > count_) return CursorLand(tag, file, true, direction);
      return CursorLand(tag, file, order_.Skip(tag, file, direction), direction);
    }
    CdxTag::Stepped stepped = CdxTag::Stepped::kStale;
    if (order_.StandsOn(tag, recno_)) stepped = tag->Skip(&order_.cursor(), direction);
    bool placed = stepped == CdxTag::Stepped::kMoved;
    if (stepped == CdxTag::Stepped::kStale) {
      // From the record's key as it stands, which a change just written may
      // have moved.
      std::string key = CurrentKey(*order_.controlling());
      placed = direction > 0 ? tag->Next(key, recno_, &order_.cursor())
                             : tag->Prev(key, recno_, &order_.cursor());
      if (placed)
        CheckOrder(file, order_.cursor().key(), order_.cursor().recno(), key, recno_, direction);
    }
    return CursorLand(tag, file, placed, direction);
  });
  if (landed) return;
  if (direction > 0) {
    SetEof();
  } else {
    TagFirst(+1);
    bof_ = true;
  }
}

void WorkArea::DBSETINDEX(std::string_view path) {
  if (path.empty()) return;
  WriteRecord();
  std::string resolved = ResolvePath(path, ".cdx");
  IndexOrder::Index* index = Guard("DBSETINDEX", [&] { return AttachIndex(resolved, false); });
  if (index == nullptr) return;
  if (order_.controlling() == nullptr && !index->tags.empty()) {
    order_.Focus(index->tags.front().tag);
    DBGOTOP();
  }
}

std::string WorkArea::ORDNAME() const { return order_.Name(); }

std::string WorkArea::ORDSETFOCUS(std::string_view tag) {
  std::string previous = ORDNAME();
  WriteRecord();
  order_.Focus(tag);
  return previous;
}

std::string WorkArea::ORDSETFOCUS(int position) {
  std::string previous = ORDNAME();
  WriteRecord();
  order_.Focus(position);
  return previous;
}

void WorkArea::ORDCONDSET(std::function<bool()> progress) {
  order_.SetProgress(std::move(progress));
}

void WorkArea::ORDCREATE(std::string_view index_path, std::string_view tag,
                         std::string_view expression) {
  std::function<bool()> progress = order_.TakeProgress();
  CheckWritable("ORDCREATE");
  WriteRecord();
  RefreshCount();
  KeyExpr expr;
  bool parsed = Guard("ORDCREATE", [&] {
    expr = KeyExpr::Parse(expression, header_.fields);
    return true;
  });
  if (!parsed) return;

  // Every record, deleted ones included, in the current order.
  std::string keys, key;
  std::vector<uint32_t> recnos;
  keys.reserve(static_cast<size_t>(count_) * expr.key_length());
  recnos.reserve(count_);
  auto visit = [&](uint32_t recno) {
    if (!Load(recno)) return true;
    expr.Evaluate(std::string_view(reinterpret_cast<const char*>(buf_.data()), buf_.size()), &key);
    keys.append(key);
    recnos.push_back(recno);
    return !progress || progress();
  };
  if (order_.controlling() == nullptr) {
    for (uint32_t r = 1; r <= count_; ++r) {
      if (!visit(r)) break;
    }
  } else {
    CdxTag* t = order_.controlling()->tag;
    Guard("ORDCREATE", [&] {
      for (auto e = t->First(); e; e = t->Next(e->key, e->recno)) {
        if (!visit(e->recno)) break;
      }
    });
  }
  SortEntries(expr.key_length(), &keys, &recnos);

  std::string resolved = ResolvePath(index_path, ".cdx");
  const bool whole = recnos.size() == count_;
  CdxTag* built = Guard("ORDCREATE", [&]() -> CdxTag* {
    IndexOrder::Index* index = AttachIndex(resolved, true);
    CdxTag* t = index->file->CreateTag(tag, expression, expr.key_length(), keys, recnos);
    order_.Bind(index, header_.fields);
    if (whole && index->tags.size() == 1) {
      // The file's only tag knows every record.
      CdxFile::Guard change(index->file.get(), true);
      index->file->SetCovered(count_);
      change.Commit();
    }
    return t;
  });
  if (built == nullptr) return;
  order_.Focus(built);

  MarkStructuralIndex(resolved);
  DBGOTOP();
}

void WorkArea::MarkStructuralIndex(const std::string& resolved) {
  const std::string structural =
      ResolvePath(DirName(file_.path()) + BaseName(file_.path()) + ".cdx");
  if (!SameFile(structural, resolved) || (header_.flags & kFlagStructuralIndex) != 0) return;
  header_.flags |= kFlagStructuralIndex;
  while (!file_.Write(kHeaderFlagsOffset, &header_.flags, 1)) {
    IoError("ORDCREATE", ErrorCode::kWrite);
  }
  changed_ = true;
}

bool WorkArea::RebuildIndex(std::string_view index_path, const std::vector<CdxFile::TagDef>& tags,
                            const std::function<bool()>& progress) {
  CheckWritable("ORDCREATE");
  if (options_.shared) {
    ctx_->Raise(
        Error::Misuse(ErrorCode::kExclusive, "ORDCREATE", file_.path(), "Exclusive use required")
            .WithDefault());
    return false;
  }
  WriteRecord();
  RefreshCount();
  std::vector<KeyExpr> exprs;
  const bool parsed = Guard("ORDCREATE", [&] {
    for (const CdxFile::TagDef& t : tags)
      exprs.push_back(KeyExpr::Parse(t.expression, header_.fields));
    return true;
  });
  if (!parsed || tags.empty()) return false;

  // Every record's keys, a tag at a time, so that the progress callback sees
  // the records go by once per tag.
  std::vector<std::string> keys(tags.size());
  std::vector<int> key_lengths;
  std::vector<uint32_t> recnos;
  recnos.reserve(count_);
  std::string key;
  for (size_t t = 0; t < tags.size(); ++t) {
    key_lengths.push_back(exprs[t].key_length());
    keys[t].reserve(static_cast<size_t>(count_) * exprs[t].key_length());
    for (uint32_t r = 1; r <= count_; ++r) {
      if (!Load(r)) return false;
      exprs[t].Evaluate(std::string_view(reinterpret_cast<const char*>(buf_.data()), buf_.size()),
                        &key);
      keys[t].append(key);
      if (t == 0) recnos.push_back(r);
      if (progress && !progress()) {
        DBGOTOP();
        return false;
      }
    }
  }

  // The old file, when attached here, is let go: the new one takes its name,
  // and no opener of it may be left (see PrepareTarget).
  const std::string resolved = ResolvePath(index_path, ".cdx");
  bool old_attached = false;
  if (IndexOrder::Index* old = order_.Attached(resolved)) {
    old_attached = true;
    Guard("ORDCREATE", [&] { old->file->Close(); });
    order_.Remove(old);
  }
  auto put_back = [&] {
    if (old_attached) Guard("ORDCREATE", [&] { AttachIndex(resolved, false); });
    DBGOTOP();
    return false;
  };
  const std::string pending = PendingName(resolved);
  const bool written = PrepareTarget(ctx_, "ORDCREATE", resolved, [&](int* err) {
    std::vector<std::string> attempt = keys;  // written tags give their keys up
    try {
      WriteWholeIndex(pending, tags, key_lengths, &attempt, recnos, count_);
      return true;
    } catch (const StorageError& e) {
      *err = e.error().os_error();
      RemoveFile(pending);
      return false;
    }
  });
  if (!written) return put_back();
  int err = 0;
  if (!RenameFile(pending, resolved, &err)) {
    RemoveFile(pending);
    ctx_->Raise(Error::Io(ErrorCode::kWrite, "ORDCREATE", resolved,
                          "Write error: cannot put the new index in place", err)
                    .WithDefault());
    return put_back();
  }

  MarkStructuralIndex(resolved);
  IndexOrder::Index* index = Guard("ORDCREATE", [&] { return AttachIndex(resolved, false); });
  if (index != nullptr && !index->tags.empty()) order_.Focus(index->tags.front().tag);
  DBGOTOP();
  return index != nullptr;
}

void WorkArea::RebuildTags(const IndexOrder::Index* skip) {
  std::string key;
  for (auto& index : order_.indexes()) {
    if (index.get() == skip) continue;
    for (IndexOrder::BoundTag& t : index->tags) {
      std::string keys;
      std::vector<uint32_t> recnos;
      for (uint32_t r = 1; r <= count_; ++r) {
        if (!Load(r)) break;
        t.expr.Evaluate(std::string_view(reinterpret_cast<const char*>(buf_.data()), buf_.size()),
                        &key);
        keys.append(key);
        recnos.push_back(r);
      }
      SortEntries(t.expr.key_length(), &keys, &recnos);
      Guard("DBPACK", [&] {
        index->file->CreateTag(t.tag->name(), t.tag->expression(), t.expr.key_length(), keys,
                               recnos);
      });
    }
    Guard("DBPACK", [&] { order_.Bind(index.get(), header_.fields); });
  }
}

bool WorkArea::DBSEEK(std::string_view key, std::optional<bool> soft) {
  WriteRecord();
  bof_ = false;
  found_ = false;
  if (order_.controlling() == nullptr) {
    SetEof();
    return false;
  }
  const bool soft_seek = soft.value_or(ctx_->settings.soft_seek);
  std::string k(key.substr(0, static_cast<size_t>(order_.controlling()->expr.key_length())));
  CdxTag* tag = order_.controlling()->tag;
  const CdxFile* file = order_.FileOf(order_.controlling());
  bool stands = Guard("DBSEEK", [&] {
    order_.Forget();
    bool placed = tag->SeekGE(k, &order_.cursor());
    // Matches whose records are deleted are passed over for the next one.
    while (placed && order_.cursor().key().substr(0, k.size()) == k) {
      CheckEntry(file, order_.cursor().recno());
      if (LoadVisible(order_.cursor().recno())) {
        found_ = true;
        order_.Stand(tag, recno_);
        return true;
      }
      placed = order_.Skip(tag, file, +1);
    }
    if (!soft_seek) return false;
    return CursorLand(tag, file, placed, +1);
  });
  if (!stands) SetEof();
  return found_;
}

}  // namespace storage
