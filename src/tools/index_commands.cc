#include "tools/index_commands.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "storage/codepage.h"
#include "storage/engine.h"
#include "storage/key_expr.h"
#include "storage/path.h"
#include "storage/value.h"
#include "tools/record_count.h"
#include "tools/table_commands.h"
#include "tools/table_open.h"

namespace dbftool {

namespace {

// How long check waits for an append under way to end.
constexpr int kHoldWaitMs = 5000;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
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
  storage::WorkArea& wa = OpenToWrite(&engine, table, false);
  std::string target = index_file;
  if (target.empty()) target = storage::DirName(wa.path()) + storage::BaseName(wa.path()) + ".cdx";
  wa.ORDSETFOCUS(0);
  wa.ORDCREATE(target, tag, expression);
  engine.DBCLOSEALL();
}

void Tags(const std::string& table, std::ostream& out) {
  storage::Engine engine;
  storage::WorkArea& wa = OpenToRead(&engine, table);
  const CountFinding finding = CompareCount(wa);
  storage::CdxFile* index = Structural(wa);
  if (index == nullptr) throw ToolError(table + ": the table has no structural index");
  for (storage::CdxTag* t : index->Tags()) {
    out << t->name() << '\t' << t->expression() << '\t' << t->key_length() << '\t' << t->Count()
        << '\n';
  }
  engine.DBCLOSEALL();
  ThrowIfDamaged(table, finding);
}

void Seek(const std::string& table, const std::string& tag, const std::string& key, bool soft,
          std::ostream& out) {
  storage::Engine engine;
  storage::WorkArea& wa = OpenToRead(&engine, table);
  const CountFinding finding = CompareCount(wa);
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
  ThrowIfDamaged(table, finding);
}

bool Check(const std::string& table, const std::vector<std::string>& required_tags,
           std::ostream& out) {
  storage::Engine engine;
  engine.settings().deleted_hidden = false;
  // Read-only, repairing nothing: what a change cut short left behind is
  // told as found, and no byte of the table or its index changes.
  storage::WorkArea& wa = OpenToRead(&engine, table);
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
    // Counts as the open found them (others may have appended since).
    const CountFinding counted = CompareCount(wa);
    if (counted.damage()) {
      problem(counted.text);
    } else if (counted.kind != CountFinding::Kind::kAgrees) {
      out << "note: " << counted.text << '\n';
    }

    const std::vector<storage::CdxTag*> tags = index->Tags();
    std::string names;
    for (storage::CdxTag* t : tags) names += (names.empty() ? "" : ", ") + t->name();
    out << "tags: " << (names.empty() ? "none" : names) << '\n';
    for (const std::string& wanted : required_tags) {
      if (index->FindTag(wanted) == nullptr) problem("tag " + Upper(wanted) + " is missing");
    }

    // Appends whose keys their process has yet to write: not held against
    // the tags.  Records past the covered count may also be appends cut
    // short before their keys went in, which the next open for writing adds.
    const uint32_t covered = index->covered().value_or(count);
    std::vector<bool> pending(count + 1, false);
    for (uint32_t r = covered + 1; r <= count; ++r) pending[r] = wa.LockedElsewhere(r);
    std::set<uint32_t> unkeyed;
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
    for (storage::CdxTag* t : tags) {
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
        problem(name + ": " + e.error().description());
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
        problem(name + ": " + e.error().description());
        continue;
      }
      std::vector<bool> keyed(count + 1, false);
      for (const storage::CdxEntry& e : actual) {
        if (e.recno <= count) keyed[e.recno] = true;
      }
      std::erase_if(expected, [&](const storage::CdxEntry& e) {
        if (e.recno <= covered || keyed[e.recno]) return false;
        unkeyed.insert(e.recno);
        return true;
      });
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
    if (!unkeyed.empty()) {
      out << "note: " << unkeyed.size() << " records from " << *unkeyed.begin() << " to "
          << *unkeyed.rbegin()
          << " have no keys in the index yet (an append cut short; the next open for writing "
             "adds them)\n";
    }
  }
  engine.DBCLOSEALL();
  if (problems == 0) out << "ok\n";
  return problems == 0;
}

}  // namespace dbftool
