// Shared and exclusive opening, record locks and visibility of changes
// between two work areas of one program and between two processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
