// The ways a BlockFile reaches the disk: files on a network file system are
// read without a mapping, and the bus-error handler that guards mapped reads
// is there only while a mapping lives.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "storage/block_file.h"
#include "storage/engine.h"
#include "storage/network_fs.h"
#include "test_util.h"

namespace {

using storage::BlockFile;
namespace network_fs = storage::network_fs;

bool Mapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find(path) != std::string::npos) return true;
  }
  return false;
}

void (*BusHandler())(int, siginfo_t*, void*) {
  struct sigaction now;
  sigaction(SIGBUS, nullptr, &now);
  return now.sa_sigaction;
}

// Puts a detector in place for one test.
struct Detector {
  explicit Detector(network_fs::Detector d) : old(network_fs::SetDetector(d)) {}
  ~Detector() { network_fs::SetDetector(old); }
  network_fs::Detector old;
};

bool Network(int) { return true; }
bool Local(int) { return false; }

void WriteFile(const std::string& path, const std::string& bytes) {
  BlockFile f;
  int err = 0;
  ASSERT_TRUE(f.Create(path, &err)) << err;
  ASSERT_TRUE(f.Write(0, bytes.data(), bytes.size()));
}

TEST(NetworkFsTest, KnowsTheNetworkFileSystems) {
  const struct {
    uint64_t f_type;
    bool network;
  } cases[] = {
      {0x6969, true},      {0x517B, true},      {0xFE534D42, true},
      {0xFF534D42, true},  {0x65735546, true},  {0xEF53, false},
      {0x01021994, false}, {0x794C7630, false}, {0x58465342, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(network_fs::IsNetworkType(c.f_type), c.network) << std::hex << c.f_type;
  }
}

// A shared reader maps a local file, never a network one, and both see a
// change another opener made at once.
TEST(NetworkFsTest, SharedReaderMapsOnlyLocalFiles) {
  testutil::ScratchDir dir;
  for (bool network : {false, true}) {
    SCOPED_TRACE(network ? "network" : "local");
    Detector d(network ? Network : Local);
    const std::string path = dir / (network ? "net.bin" : "local.bin");
    WriteFile(path, std::string(10000, 'a'));
    BlockFile reader, writer;
    int err = 0;
    ASSERT_TRUE(reader.Open(path, false, &err));
    ASSERT_TRUE(writer.Open(path, true, &err));
    reader.SetMapped(true);
    writer.SetMapped(true);
    char got[4] = {};
    ASSERT_TRUE(reader.ReadExact(9000, got, 3));
    EXPECT_STREQ(got, "aaa");
    EXPECT_EQ(Mapped(path), !network);
    ASSERT_TRUE(writer.Write(9000, "xyz", 3));
    ASSERT_TRUE(reader.ReadExact(9000, got, 3));
    EXPECT_STREQ(got, "xyz");
    ASSERT_TRUE(writer.Write(10000, "end", 3));
    EXPECT_EQ(reader.Size(), 10003u);
    ASSERT_TRUE(reader.ReadExact(10000, got, 3));
    EXPECT_STREQ(got, "end");
  }
}

// Tables on a network file system work in shared use through positioned
// reads alone.
TEST(NetworkFsTest, SharedTablesOnANetworkFileSystem) {
  testutil::ScratchDir dir;
  Detector d(Network);
  storage::Engine db;
  db.DBCREATE("Red.DBF", {{"NOMBRE", 'C', 10, 0}});
  ASSERT_TRUE(db.DBUSEAREA(true, "", "Red", "", false));
  db.Current().ORDCREATE("Red.cdx", "NOMBRE", "NOMBRE");
  db.DBCLOSEALL();
  ASSERT_TRUE(db.DBUSEAREA(true, "", "Red", "A"));
  ASSERT_TRUE(db.DBUSEAREA(true, "", "Red", "B"));
  auto& a = db.Area("A");
  auto& b = db.Area("B");
  b.ORDSETFOCUS("NOMBRE");
  for (const char* name : {"PEREZ", "ALVAREZ", "GOMEZ"}) {
    a.DBAPPEND();
    a.FieldPut("NOMBRE", std::string(name));
    a.DBCOMMIT();
  }
  a.DBUNLOCK();
  EXPECT_EQ(b.RECCOUNT(), 3u);
  ASSERT_TRUE(b.DBSEEK("GOMEZ"));
  EXPECT_EQ(b.RECNO(), 3u);
  b.DBGOTOP();
  EXPECT_EQ(b.GetText("NOMBRE"), "ALVAREZ   ");
  EXPECT_FALSE(Mapped(dir / "Red.DBF"));
  EXPECT_FALSE(Mapped(dir / "Red.cdx"));
  db.DBCLOSEALL();
}

int foreign_bus_errors = 0;
void CountBusError(int, siginfo_t*, void*) { ++foreign_bus_errors; }

// The handler is installed with the first live mapping and the one before
// it comes back with the last; in between, a page cut away under a mapped
// read gives a short read and never reaches the handler before ours.
TEST(BusGuardTest, HandlerOnlyWhileMapped) {
  testutil::ScratchDir dir;
  Detector d(Local);
  struct sigaction mine, before;
  std::memset(&mine, 0, sizeof mine);
  mine.sa_sigaction = CountBusError;
  mine.sa_flags = SA_SIGINFO;
  ASSERT_EQ(sigaction(SIGBUS, &mine, &before), 0);
  const long page = sysconf(_SC_PAGESIZE);
  WriteFile(dir / "one.bin", std::string(4 * page, 'a'));
  WriteFile(dir / "two.bin", std::string(4 * page, 'b'));
  {
    BlockFile one, two;
    int err = 0;
    ASSERT_TRUE(one.Open(dir / "one.bin", false, &err));
    ASSERT_TRUE(two.Open(dir / "two.bin", false, &err));
    one.SetMapped(true);
    two.SetMapped(true);
    EXPECT_EQ(BusHandler(), CountBusError);  // nothing mapped before a read
    char c = 0;
    ASSERT_TRUE(one.ReadExact(3 * page, &c, 1));
    ASSERT_TRUE(two.ReadExact(3 * page, &c, 1));
    EXPECT_NE(BusHandler(), CountBusError);
    one.Close();
    EXPECT_NE(BusHandler(), CountBusError);  // two is still mapped

    ASSERT_EQ(truncate((dir / "two.bin").c_str(), page), 0);
    size_t got = 99;
    ASSERT_TRUE(two.Read(3 * page, &c, 1, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(foreign_bus_errors, 0);
    // The mapping went with the fault: the handler is back already.
    EXPECT_EQ(BusHandler(), CountBusError);
    ASSERT_TRUE(two.ReadExact(0, &c, 1));
    EXPECT_EQ(c, 'b');
  }
  EXPECT_EQ(BusHandler(), CountBusError);
  sigaction(SIGBUS, &before, nullptr);
}

}  // namespace
