#include "tools/index_commands.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "storage/codepage.h"
#include "storage/engine.h"
#include "storage/key_expr.h"
#include "storage/path.h"
#include "storage/value.h"
#include "tools/table_commands.h"

namespace dbftool {

namespace {

// How long check waits for an append under way to end.
constexpr int kHoldWaitMs = 5000;

storage::WorkArea& Open(storage::Engine* engine, const std::string& table, bool shared,
                        bool readonly) {
  if (!engine->DBUSEAREA(true, "", table, "T", shared, readonly)) {
    throw ToolError(table + ": table is in use elsewhere or access is denied");
  }
  return engine->Current();
}

// The structural index of `wa`, or nullptr when the table has none.
storage::CdxFile* Structural(storage::WorkArea& wa) {
  std::string path =
      storage::ResolvePath(storage::DirName(wa.path()) + storage::BaseName(wa.path()) + ".cdx");
  for (storage::CdxFile* f : wa.Indexes()) {
    if (storage::SameFile(f->path(), path)) return f;
  }
  return nullptr;
}

}  // namespace

void Index(const std::string& table, const std::string& tag, const std::string& expression,
           const std::string& index_file) {
  storage::Engine engine;
  storage::WorkArea& wa = Open(&engine, table, false, false);
  std::string target = index_file;
  if (target.empty()) target = storage::DirName(wa.path()) + storage::BaseName(wa.path()) + ".cdx";
  wa.ORDSETFOCUS(0);
  wa.ORDCREATE(target, tag, expression);
  engine.DBCLOSEALL();
}

void Tags(const std::string& table, std::ostream& out) {
  storage::Engine engine;
  storage::WorkArea& wa = Open(&engine, table, true, true);
  storage::CdxFile* index = Structural(wa);
  if (index == nullptr) throw ToolError(table + ": the table has no structural index");
  for (storage::CdxTag* t : index->Tags()) {
    out << t->name() << '\t' << t->expression() << '\t' << t->key_length() << '\t' << t->Count()
        << '\n';
  }
  engine.DBCLOSEALL();
}

void Seek(const std::string& table, const std::string& tag, const std::string& key, bool soft,
          std::ostream& out) {
  storage::Engine engine;
  storage::WorkArea& wa = Open(&engine, table, true, true);
  wa.ORDSETFOCUS(tag);
  if (wa.ORDNAME().empty()) throw ToolError(table + ": no tag " + tag);
  bool found = wa.DBSEEK(storage::FromUtf8(key, wa.codepage()), soft);
  if (wa.DBEOF()) {
    out << "EOF";
  } else {
    out << wa.RECNO();
  }
  out << ' ' << (found ? "found" : "notfound") << '\n';
  engine.DBCLOSEALL();
}

bool Check(const std::string& table, std::ostream& out) {
  storage::Engine engine;
  engine.settings().deleted_hidden = false;
  // For writing when allowed: the open then adds keys a killed append left
  // out, as any program's open would.
  if (!engine.DBUSEAREA(true, "", table, "T", true, false) &&
      !engine.DBUSEAREA(true, "", table, "T", true, true)) {
    throw ToolError(table + ": table is in use elsewhere or access is denied");
  }
  storage::WorkArea& wa = engine.Current();
  storage::CdxFile* index = Structural(wa);
  if (index == nullptr) throw ToolError(table + ": the table has no structural index");
  int problems = 0;
  auto problem = [&](const std::string& text) {
    if (++problems <= 100) out << text << '\n';
  };

  {
    // A view that does not change while others append and write: no append
    // starts, and no record or key is written, until the check ends.
    if (!wa.HoldAppends(kHoldWaitMs)) throw ToolError(table + ": an append did not end in time");
    struct Release {
      storage::WorkArea& wa;
      ~Release() { wa.ReleaseAppends(); }
    } release{wa};
    storage::CdxFile::Guard view(index, false);

    const uint32_t count = wa.RECCOUNT();
    // Counts as the open found them (others may have appended since).  A
    // count below the records is an append cut short before its header
    // write, which the open counted in: said, but no problem.  A count above
    // them with nothing after the records but the end-of-file byte is a
    // change cut short after its header write and before its records: said,
    // but no problem either, as those records were never acknowledged.  Any
    // other count above them means records that are not there.
    const uint32_t held = wa.header().record_count;
    if (wa.stated_count() < held) {
      out << "note: header counts " << wa.stated_count() << " records; the file holds " << held
          << " (an append cut short; the open counted them in)\n";
    } else if (wa.stated_count() > held) {
      const uint64_t records_end =
          wa.header().header_length + uint64_t{held} * wa.header().record_length;
      std::ifstream raw(wa.path(), std::ios::binary | std::ios::ate);
      const auto size = static_cast<uint64_t>(std::max<std::streamoff>(raw.tellg(), 0));
      raw.seekg(static_cast<std::streamoff>(records_end));
      char mark = 0;
      const bool more = size > records_end && raw.get(mark);
      if (!more || (mark == static_cast<char>(storage::kEofByte) &&
                    size - records_end < wa.header().record_length)) {
        out << "note: header counts " << wa.stated_count() << " records; the file holds " << held
            << " (a change cut short before its records were written; the open counts what the "
               "file holds)\n";
      } else {
        problem("header counts " + std::to_string(wa.stated_count()) + " records; the file holds " +
                std::to_string(held));
        // The table ends at the first record whose deletion mark is neither
        // blank nor '*'.
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(mark));
        problem("record " + std::to_string(held + 1) + ": deletion mark " + hex +
                " is neither blank nor '*': the table ends before it");
      }
    }
    // Appends whose keys their process has yet to write.
    const uint32_t covered = index->covered().value_or(count);
    std::vector<bool> pending(count + 1, false);
    for (uint32_t r = covered + 1; r <= count; ++r) pending[r] = wa.LockedElsewhere(r);
    // Numbers are written with a point; a decimal comma (another program's
    // locale) reads as the point, but no other reader need take it.
    for (uint32_t r = 1; r <= count; ++r) {
      if (pending[r]) continue;
      wa.DBGOTO(r);
      const std::string_view record = wa.RecordBytes();
      for (const storage::FieldDef& f : wa.fields()) {
        if (f.type != 'N' && f.type != 'F') continue;
        const std::string_view text =
            record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
        const storage::NumberText form = storage::ClassifyNumberText(text);
        if (form == storage::NumberText::kDecimalComma) {
          problem("record " + std::to_string(r) + ": " + f.name + " '" + std::string(text) +
                  "' is written with a decimal comma");
        } else if (form == storage::NumberText::kMalformed) {
          problem("record " + std::to_string(r) + ": " + f.name + " '" + std::string(text) +
                  "' is not a number");
        }
      }
    }
    for (storage::CdxTag* t : index->Tags()) {
      const std::string name = t->name();
      std::vector<storage::CdxEntry> expected;
      try {
        storage::KeyExpr expr = storage::KeyExpr::Parse(t->expression(), wa.fields());
        if (expr.key_length() != t->key_length()) {
          problem(name + ": key length " + std::to_string(t->key_length()) + ", expression gives " +
                  std::to_string(expr.key_length()));
          continue;
        }
        for (uint32_t r = 1; r <= count; ++r) {
          if (pending[r]) continue;
          wa.DBGOTO(r);
          expected.push_back({expr.Evaluate(wa.RecordBytes()), r});
        }
      } catch (const storage::StorageError& e) {
        problem(name + ": " + e.error().description);
        continue;
      }
      std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return a.key != b.key ? a.key < b.key : a.recno < b.recno;
      });
      std::vector<storage::CdxEntry> actual;
      try {
        t->Verify();
        for (auto e = t->First(); e && actual.size() <= count; e = t->Next(e->key, e->recno)) {
          if (e->recno > count || !pending[e->recno]) actual.push_back(*e);
        }
      } catch (const storage::StorageError& e) {
        problem(name + ": " + e.error().description);
        continue;
      }
      if (actual.size() != expected.size()) {
        problem(name + ": " + std::to_string(actual.size()) + " keys for " +
                std::to_string(expected.size()) + " records");
      }
      for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        if (actual[i] == expected[i]) continue;
        problem(name + ": entry " + std::to_string(i + 1) + " is record " +
                std::to_string(actual[i].recno) + " with key '" + actual[i].key +
                "', expected record " + std::to_string(expected[i].recno) + " with key '" +
                expected[i].key + "'");
        break;
      }
    }
  }
  engine.DBCLOSEALL();
  if (problems == 0) out << "ok\n";
  return problems == 0;
}

}  // namespace dbftool
