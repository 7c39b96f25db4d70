#include "tools/index_commands.h"

#include <algorithm>
#include <vector>

#include "storage/codepage.h"
#include "storage/engine.h"
#include "storage/key_expr.h"
#include "storage/path.h"
#include "tools/table_commands.h"

namespace dbftool {

namespace {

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
  storage::WorkArea& wa = Open(&engine, table, true, true);
  storage::CdxFile* index = Structural(wa);
  if (index == nullptr) throw ToolError(table + ": the table has no structural index");
  const uint32_t count = wa.RECCOUNT();
  int problems = 0;
  auto problem = [&](const std::string& text) {
    if (++problems <= 100) out << text << '\n';
  };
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
        actual.push_back(*e);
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
  engine.DBCLOSEALL();
  if (problems == 0) out << "ok\n";
  return problems == 0;
}

}  // namespace dbftool
