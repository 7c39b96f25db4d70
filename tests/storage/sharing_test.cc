// Shared and exclusive opening, record locks and visibility of changes
// between two work areas of one program and between two processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "storage/engine.h"
#include "storage/path.h"
#include "test_util.h"

namespace {

using storage::Engine;

class SharingTest : public ::testing::Test {
 protected:
  SharingTest() {
    db.DBCREATE("Archivos.DBF", {{"NOMBRE", 'C', 10, 0}, {"BONOS", 'N', 6, 0}});
    EXPECT_TRUE(db.DBUSEAREA(true, "", "Archivos", "", false));
    db.Current().DBAPPEND();
    db.Current().FieldPut("NOMBRE", std::string("FACENE2009"));
    db.DBCLOSEAREA();
  }
  testutil::ScratchDir dir;
  Engine db;
};

TEST_F(SharingTest, TwoAliasesOnOneFile) {
  ASSERT_TRUE(db.DBUSEAREA(true, "", "ARCHIVOS", "Buscoarch"));
  ASSERT_TRUE(db.DBUSEAREA(true, "", "archivos.dbf", "Archivos"));
  EXPECT_EQ(db.SELECT("archivos"), 2);
  EXPECT_EQ(db.SELECT("BUSCOARCH"), 1);
  EXPECT_EQ(db.SELECT(), 2);  // the last opened is current
  auto& a = db.Area("ARCHIVOS");
  auto& b = db.Area("buscoarch");

  // Appends through one alias are seen by the other's movements.
  a.DBAPPEND();
  a.FieldPut("NOMBRE", std::string("FACFEB2009"));
  EXPECT_EQ(b.RECCOUNT(), 2u);
  a.DBUNLOCK();
  b.DBGOBOTTOM();
  EXPECT_EQ(b.GetText("NOMBRE"), "FACFEB2009");

  // Record locks exclude each other; independent cursors.
  a.DBGOTO(1);
  ASSERT_TRUE(a.RLOCK());
  b.DBGOTO(1);
  EXPECT_FALSE(b.RLOCK());
  EXPECT_EQ(b.RECNO(), 1u);
  a.FieldPut("BONOS", 7.0);
  a.DBUNLOCK();
  ASSERT_TRUE(b.RLOCK());  // re-reads the record under the lock
  EXPECT_EQ(b.GetNumber("BONOS"), 7);
  // Locking another record releases the first.
  b.DBGOTO(2);
  ASSERT_TRUE(b.RLOCK());
  EXPECT_TRUE(a.RLOCK());  // a still stands on 1
  a.DBUNLOCK();

  // Changing a shared record needs its lock.
  b.DBUNLOCK();
  EXPECT_THROW(b.FieldPut("BONOS", 1.0), storage::StorageError);

  // An exclusive open fails while the file is open and creates no area.
  EXPECT_FALSE(db.DBUSEAREA(true, "", "Archivos", "Excl", false));
  EXPECT_TRUE(db.NETERR());
  EXPECT_EQ(db.SELECT("Excl"), 0);
  EXPECT_EQ(db.SELECT(), 2);

  db.DBCLOSEALL();
  ASSERT_TRUE(db.DBUSEAREA(true, "", "Archivos", "Excl", false));
  EXPECT_FALSE(db.NETERR());
  // ... and keeps every later open out, shared or exclusive.
  EXPECT_FALSE(db.DBUSEAREA(true, "", "Archivos", "Other"));
  EXPECT_TRUE(db.NETERR());
  EXPECT_TRUE(db.Current().RLOCK());  // exclusive: always granted
  // Opening the same alias twice is a programming error.
  EXPECT_THROW(db.DBUSEAREA(true, "", "Archivos", "excl"), storage::StorageError);
}

// Runs `child` in a forked process; the parent waits on `ready` until the
// child has written one byte to it.
class Child {
 public:
  template <typename F>
  explicit Child(F child) {
    if (pipe(to_parent_) != 0 || pipe(to_child_) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(to_parent_[0]);
      close(to_child_[1]);
      int rc = child(*this) ? 0 : 1;
      _exit(rc);
    }
    close(to_parent_[1]);
    close(to_child_[0]);
  }
  // In the child: tell the parent to go on, then wait for its answer.
  void Signal() {
    char c = 1;
    (void)!write(to_parent_[1], &c, 1);
  }
  void WaitParent() {
    char c;
    (void)!read(to_child_[0], &c, 1);
  }
  // In the parent.
  void WaitChild() {
    char c;
    (void)!read(to_parent_[0], &c, 1);
  }
  void Release() {
    char c = 1;
    (void)!write(to_child_[1], &c, 1);
  }
  int Join() {
    int status = 0;
    waitpid(pid_, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int to_parent_[2], to_child_[2];
  pid_t pid_;
};

// A table of `n` records in tag order by NOMBRE ("N0001", "N0002", ...),
// large enough that its later records and index pages lie pages away from
// the start of the files.
void MakeNamed(Engine& db, int n) {
  db.DBCREATE("Nombres.DBF",
              {{"NOMBRE", 'C', 10, 0}, {"BONOS", 'N', 6, 0}, {"RELLENO", 'C', 50, 0}},
              {.replace_existing = true});
  ASSERT_TRUE(db.DBUSEAREA(true, "", "Nombres", "", false));
  auto& t = db.Current();
  for (int i = 1; i <= n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%04d", i);
    t.DBAPPEND();
    t.FieldPut("NOMBRE", std::string(name));
    t.FieldPut("BONOS", double(i));
  }
  t.ORDCREATE("Nombres.CDX", "Nombre", "NOMBRE");
  db.DBCLOSEAREA();
}

// A reader that is already walking the table in tag order sees another
// process's committed changes on its next skip and seek: a changed field, a
// key that moved, an appended record.
TEST_F(SharingTest, OpenReaderSeesAnotherProcessChangesInTagOrder) {
  MakeNamed(db, 2000);
  ASSERT_TRUE(db.DBUSEAREA(true, "", "Nombres"));
  auto& t = db.Current();
  t.ORDSETFOCUS("Nombre");
  int seen = 0;
  for (t.DBGOTOP(); !t.DBEOF(); t.DBSKIP()) ++seen;
  ASSERT_EQ(seen, 2000);
  ASSERT_TRUE(t.DBSEEK("N1500"));
  EXPECT_EQ(t.GetNumber("BONOS"), 1500);

  Child child([](Child& self) {
    Engine other;
    if (!other.DBUSEAREA(true, "", "Nombres")) return false;
    auto& o = other.Current();
    o.ORDSETFOCUS("Nombre");
    if (!o.DBSEEK("N1501") || !o.RLOCK()) return false;
    o.FieldPut("BONOS", 77.0);
    o.DBUNLOCK();
    if (!o.DBSEEK("N1502") || !o.RLOCK()) return false;
    o.FieldPut("NOMBRE", std::string("A0000"));  // moves to the front
    o.DBUNLOCK();
    o.DBAPPEND();
    o.FieldPut("NOMBRE", std::string("N1500X"));
    o.FieldPut("BONOS", 9.0);
    o.DBUNLOCK();
    self.Signal();
    self.WaitParent();
    return true;
  });
  child.WaitChild();
  t.DBSKIP();  // from N1500: the appended N1500X comes next
  EXPECT_EQ(t.GetText("NOMBRE"), "N1500X    ");
  EXPECT_EQ(t.RECNO(), 2001u);
  t.DBSKIP();
  EXPECT_EQ(t.GetText("NOMBRE"), "N1501     ");
  EXPECT_EQ(t.GetNumber("BONOS"), 77);
  t.DBSKIP();  // N1502 is gone from here
  EXPECT_EQ(t.GetText("NOMBRE"), "N1503     ");
  t.DBGOTOP();
  EXPECT_EQ(t.RECNO(), 1502u);
  EXPECT_TRUE(t.DBSEEK("A0000"));
  EXPECT_FALSE(t.DBSEEK("N1502"));
  EXPECT_EQ(t.RECCOUNT(), 2001u);
  child.Release();
  EXPECT_EQ(child.Join(), 0);
}

// Files cut short under a shared reader (by a program that ignores the
// locks) give end of file or a storage error, never a crash of the reader.
TEST_F(SharingTest, FilesCutUnderASharedReaderAreErrorsNotCrashes) {
  MakeNamed(db, 2000);
  ASSERT_TRUE(db.DBUSEAREA(true, "", "Nombres"));
  auto& t = db.Current();
  t.DBGOTO(1900);
  ASSERT_EQ(t.GetNumber("BONOS"), 1900);
  const auto header_length = t.header().header_length;
  ASSERT_EQ(truncate("Nombres.DBF", header_length), 0);
  t.DBGOTO(1950);  // a record whose page is gone
  EXPECT_TRUE(t.DBEOF());
  EXPECT_EQ(t.RECCOUNT(), 0u);
  db.DBCLOSEALL();

  MakeNamed(db, 2000);
  ASSERT_TRUE(db.DBUSEAREA(true, "", "Nombres", "Otra"));
  auto& u = db.Current();
  u.ORDSETFOCUS("Nombre");
  u.DBGOTOP();
  u.DBSKIP(1000);
  ASSERT_EQ(u.GetNumber("BONOS"), 1001);
  ASSERT_EQ(truncate("Nombres.CDX", 0), 0);
  EXPECT_THROW(u.DBSKIP(), storage::StorageError);
  EXPECT_THROW(u.DBSEEK("N0005"), storage::StorageError);
}

TEST_F(SharingTest, LocksAndChangesBetweenProcesses) {
  Child child([](Child& self) {
    Engine other;
    if (!other.DBUSEAREA(true, "", "ARCHIVOS")) return false;
    auto& t = other.Current();
    t.DBGOTO(1);
    if (!t.RLOCK()) return false;
    self.Signal();  // record 1 is locked here
    self.WaitParent();
    t.FieldPut("BONOS", 42.0);
    t.DBAPPEND();  // writes record 1, locks the new record 2
    t.FieldPut("NOMBRE", std::string("FACMAR2009"));
    t.DBUNLOCK();
    self.Signal();
    self.WaitParent();
    return true;
  });
  child.WaitChild();
  ASSERT_TRUE(db.DBUSEAREA(true, "", "Archivos"));
  auto& t = db.Current();
  EXPECT_FALSE(t.RLOCK());  // held by the other process
  // Exclusive use is refused while the other process has the file open.
  EXPECT_FALSE(db.DBUSEAREA(true, "", "Archivos", "X", false));
  EXPECT_TRUE(db.NETERR());
  child.Release();
  child.WaitChild();
  EXPECT_EQ(t.RECCOUNT(), 2u);
  t.DBGOTO(1);
  EXPECT_EQ(t.GetNumber("BONOS"), 42);
  t.DBSKIP();
  EXPECT_EQ(t.GetText("NOMBRE"), "FACMAR2009");
  EXPECT_TRUE(t.RLOCK());
  child.Release();
  EXPECT_EQ(child.Join(), 0);
}

TEST_F(SharingTest, ExclusiveOpenInAnotherProcessKeepsUsOut) {
  Child child([](Child& self) {
    Engine other;
    if (!other.DBUSEAREA(true, "", "Archivos", "", false)) return false;
    self.Signal();
    self.WaitParent();
    return true;
  });
  child.WaitChild();
  EXPECT_FALSE(db.DBUSEAREA(true, "", "Archivos"));
  EXPECT_TRUE(db.NETERR());
  EXPECT_EQ(storage::FERASE("archivos.dbf"), -1);  // in use elsewhere
  child.Release();
  EXPECT_EQ(child.Join(), 0);
  EXPECT_TRUE(db.DBUSEAREA(true, "", "Archivos"));
}

}  // namespace
