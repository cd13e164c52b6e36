/*
 * Tests the key-value store on real SQLite files: reading and writing, surviving a killed process,
 * several processes at once, a full disk, and files that are not a usable store. Such a file must
 * be moved aside unchanged under a ".broken-" name and replaced by an empty store, with one
 * warning in the log. Most tests work in a folder of their own and judge the outcome by the
 * store's contents, the files left beside it and the lines in the Log. Tests that need a second
 * process fork, and the child reports back through a pipe or its exit code.
 */
#include "engine/store/Store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <random>

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::Store;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;

using Entries = std::vector<std::pair<std::string, int32_t>>;

// A fresh folder for one test, deleted with everything in it at the end. It cannot be copied,
// since the first copy to go would delete the folder under the other. A forked child holds one
// too, so children must leave through _exit, which runs no destructors.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    // The process id keeps test processes running side by side apart, the counter the tests within
    // one process, and the random part leftovers of an earlier process with the same id.
    path_ = fs::temp_directory_path() /
            fmt::format("fallline-store-{}-{}-{:08x}", getpid(), ++counter, std::random_device{}());
    fs::create_directories(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // A destructor must not throw, so a failed clean-up is ignored.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::vector<std::string> LinesAt(const Log& log, LogLevel level) {
  std::vector<std::string> lines;
  for (const auto& line : log.Lines()) {
    if (line.level == level) lines.push_back(line.text);
  }
  return lines;
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL against a file directly, to build files the store did not write.
// With `keepLog`, the write-ahead log is left beside the file instead of being folded in.
void RawSql(const fs::path& file, const std::string& sql, bool keepLog = false) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // SQLite normally folds the log into the main file when the last connection closes; this setting
  // stops that.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keepLog ? 1 : 0, nullptr);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // Copied because the message belongs to SQLite and is freed next. The result is checked only
  // after the close, as a failed ASSERT returns at once and would leave the file open.
  const std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Fills a store with key-00000 = 0, key-00001 = 1 and so on. The store is closed on return, so
// callers may read or change the file directly.
void WriteStore(const fs::path& file, int keyCount) {
  Log log;
  auto store = Store::Open(file, log);
  for (int i = 0; i < keyCount; ++i) store->SetInt(fmt::format("key-{:05}", i), i);
}

class StoreTest : public testing::Test {
 protected:
  // Inside a folder that does not exist yet, so every open also has to create it.
  fs::path File() const { return dir.path() / "saves" / "store.db"; }

  // Files named "store.db.broken-YYYYMMDD-HHMMSS", optionally with a "-N" counter.
  std::vector<fs::path> AsideFiles() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(File().parent_path())) {
      if (IsAsideName(entry.path().filename().string())) found.push_back(entry.path());
    }
    return found;
  }

  // After the prefix come 15 characters of time stamp, then either nothing or a dash and digits.
  // "-2" passes and "-wal" does not, so a log moved aside together with its file is not counted as
  // a second broken file.
  static bool IsAsideName(std::string_view name) {
    constexpr std::string_view prefix = "store.db.broken-";
    constexpr std::string_view shape = "dddddddd-dddddd";
    // The length check comes before the loop, which indexes the name by the positions of the
    // shape.
    if (!name.starts_with(prefix) || name.size() < prefix.size() + shape.size()) return false;
    name.remove_prefix(prefix.size());
    for (size_t i = 0; i < shape.size(); ++i) {
      if (shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(name[i])) == 0
                          : name[i] != '-') {
        return false;
      }
    }
    name.remove_prefix(shape.size());
    if (name.empty()) return true;
    return name.size() >= 2 && name[0] == '-' &&
           std::all_of(name.begin() + 1, name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
  }

  void ExpectNoWarningsOrErrors(const Log& log) const {
    EXPECT_THAT(LinesAt(log, LogLevel::Warning), IsEmpty());
    EXPECT_THAT(LinesAt(log, LogLevel::Error), IsEmpty());
  }

  TempDir dir;
  Log log;
};

class StoreOpsTest : public StoreTest, public testing::WithParamInterface<bool> {
 protected:
  std::unique_ptr<Store> OpenStore() {
    // The parameter is true for the store in memory and false for the one on disk; both must
    // behave alike.
    return GetParam() ? Store::OpenInMemory(log) : Store::Open(File(), log);
  }
};

TEST_P(StoreOpsTest, ReadsWritesListsAndDeletes) {
  auto store = OpenStore();
  EXPECT_EQ(store->GetInt("missing"), 0);
  EXPECT_EQ(store->GetInt("missing", -7), -7);
  EXPECT_FALSE(store->HasKey("missing"));

  // Byte order: upper case before lower case, prefixes first, UTF-8 after ASCII.
  store->SetInt("b", 1);
  store->SetInt("\xc3\xa9", INT32_MAX);
  store->SetInt("ab", INT32_MIN);
  store->SetInt("B", 0);
  store->SetInt("a", 5);
  store->SetInt("b", -2);  // overwrites

  EXPECT_EQ(store->GetInt("b", 99), -2);
  EXPECT_EQ(store->GetInt("B", 99), 0);  // a stored zero is not the default
  EXPECT_TRUE(store->HasKey("B"));
  EXPECT_THAT(store->All(), ElementsAre(Pair("B", 0), Pair("a", 5), Pair("ab", INT32_MIN),
                                        Pair("b", -2), Pair("\xc3\xa9", INT32_MAX)));

  store->DeleteAll();
  EXPECT_THAT(store->All(), IsEmpty());
  EXPECT_FALSE(store->HasKey("a"));
  EXPECT_EQ(store->GetInt("a", 3), 3);

  store->SetInt("after", 8);
  EXPECT_THAT(store->All(), ElementsAre(Pair("after", 8)));
  ExpectNoWarningsOrErrors(log);
}

TEST_P(StoreOpsTest, KeysAreDataNeverSql) {
  const std::vector<std::string> keys = {
      "x'); DROP TABLE entries; --",
      "\"double\" and 'single' quotes",
      "?1 :key @key $key",
      "% _ * \\",
      "",
      "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87",  // Cyrillic
  };
  auto store = OpenStore();
  Entries expected;
  for (size_t i = 0; i < keys.size(); ++i) {
    store->SetInt(keys[i], static_cast<int32_t>(i) + 100);
    expected.emplace_back(keys[i], static_cast<int32_t>(i) + 100);
  }
  // std::string compares bytes as unsigned values, the same order in which the store lists its
  // keys.
  std::sort(expected.begin(), expected.end());

  for (const auto& [key, value] : expected) EXPECT_EQ(store->GetInt(key), value) << key;
  EXPECT_EQ(store->All(), expected);
  EXPECT_FALSE(store->HasKey("x"));  // no pattern matching on keys
  // An empty view may carry a null pointer, which must still mean the empty key.
  store->SetInt(std::string_view(), -3);
  EXPECT_EQ(store->GetInt(""), -3);
  expected[0].second = -3;  // "" sorts first

  // A store in memory ends with its object, so reopening makes sense only for the file. The old
  // store is closed before the file is opened again.
  if (!GetParam()) {
    store.reset();
    store = Store::Open(File(), log);
    EXPECT_EQ(store->All(), expected);
  }
  ExpectNoWarningsOrErrors(log);
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, StoreOpsTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InMemory" : "File"; });

TEST_F(StoreTest, ValuesPersistAcrossReopen) {
  {
    auto store = Store::Open(File(), log);
    EXPECT_EQ(store->path(), File());
    store->SetInt("runs", 3);
    store->SetInt("best", -40);
  }
  auto store = Store::Open(File(), log);
  EXPECT_THAT(store->All(), ElementsAre(Pair("best", -40), Pair("runs", 3)));
  ExpectNoWarningsOrErrors(log);
}

TEST_F(StoreTest, BlobsKeepEveryByteBesideTheIntegersAndGoWithDeleteAll) {
  constexpr char kBytes[] = "run\0\xff\x01 bytes";
  // The bytes contain a zero, so the length is passed along; without it the string would stop
  // after "run". The 1 taken off is the literal's closing zero, which leaves 12 bytes.
  const std::string recording(kBytes, sizeof kBytes - 1);
  {
    auto store = Store::Open(File(), log);
    store->SetInt("level0besttime", 2708);
    store->SetBlob("level0bestrun", "old");
    store->SetBlob("level0bestrun", recording);
    store->SetBlob("empty", "");
    // One integer and three blobs; the overwritten blob counts as a write of its own.
    EXPECT_EQ(store->changes(), 4u);
  }
  auto store = Store::Open(File(), log);
  EXPECT_EQ(store->GetBlob("level0bestrun"), recording);
  // An empty blob is a stored value and differs from a missing one, which reads as nullopt.
  EXPECT_EQ(store->GetBlob("empty"), "");
  EXPECT_EQ(store->GetBlob("level1bestrun"), std::nullopt);
  EXPECT_THAT(store->All(), ElementsAre(Pair("level0besttime", 2708)));  // integers only
  store->DeleteBlob("empty");
  EXPECT_EQ(store->GetBlob("empty"), std::nullopt);
  store->DeleteAll();
  EXPECT_EQ(store->GetBlob("level0bestrun"), std::nullopt);
  ExpectNoWarningsOrErrors(log);
}

TEST_F(StoreTest, AStoreFromBeforeBlobsKeepsItsIntegersAndGainsTheTable) {
  fs::create_directories(File().parent_path());
  // The application id marks the file as the store's own. The same table without it is treated as
  // a foreign database, as the broken-file cases below show.
  RawSql(File(),
         "PRAGMA application_id = 1179407188;"  // "FLST"
         "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
         "INSERT INTO entries VALUES ('currentlevel', 4);");
  {
    auto store = Store::Open(File(), log);
    EXPECT_THAT(store->All(), ElementsAre(Pair("currentlevel", 4)));
    store->SetBlob("level4bestrun", "run");
  }
  auto store = Store::Open(File(), log);
  EXPECT_EQ(store->GetBlob("level4bestrun"), "run");
  EXPECT_THAT(AsideFiles(), IsEmpty());
  ExpectNoWarningsOrErrors(log);
}

TEST_F(StoreTest, FlushLeavesEveryWriteInTheMainFile) {
  auto store = Store::Open(File(), log);
  for (int i = 0; i < 50; ++i) store->SetInt(fmt::format("k{:02}", i), i);
  // The store stays open while its file is copied, so it is Flush and not the closing that must
  // have moved the writes over.
  store->Flush();

  // The copy has no write-ahead log beside it, so only what reached the main file counts.
  const fs::path copy = dir.path() / "copy.db";
  fs::copy_file(File(), copy);
  Log copyLog;
  auto copied = Store::Open(copy, copyLog);
  EXPECT_EQ(copied->All(), store->All());
  EXPECT_EQ(copied->All().size(), 50u);
  ExpectNoWarningsOrErrors(copyLog);
  ExpectNoWarningsOrErrors(log);
}

TEST_F(StoreTest, CountsCommittedWritesOnly) {
  auto store = Store::Open(File(), log);
  EXPECT_EQ(store->changes(), 0u);
  store->SetInt("a", 1);
  store->SetInt("a", 1);
  EXPECT_EQ(store->GetInt("a"), 1);
  EXPECT_TRUE(store->HasKey("a"));
  store->Flush();
  // Writing the same value again counts, while reading and flushing do not. DeleteAll below adds
  // one, however many rows it removes.
  EXPECT_EQ(store->changes(), 2u);
  store->DeleteAll();
  EXPECT_EQ(store->changes(), 3u);
}

TEST_F(StoreTest, AnEmptyFileBecomesAStoreQuietly) {
  fs::create_directories(File().parent_path());
  // Zero bytes are accepted as a new store, whereas a single byte is already a broken file; see
  // the OneByte case.
  WriteBytes(File(), "");
  auto store = Store::Open(File(), log);
  store->SetInt("a", 1);
  EXPECT_EQ(store->GetInt("a"), 1);
  EXPECT_THAT(AsideFiles(), IsEmpty());
  ExpectNoWarningsOrErrors(log);
}

TEST_F(StoreTest, ADamagedRowReadsAsTheDefault) {
  WriteStore(File(), 2);  // key-00000 = 0, key-00001 = 1
  // SQLite lets a column hold values of other types. 4294967296 is an integer but is 2^32, too
  // wide for int32_t, and cut to 32 bits it would read as 0 and not as the default.
  RawSql(File(),
         "INSERT INTO entries VALUES ('text', 'abc'), ('real', 1.5), ('wide', 4294967296), "
         "('blob', x'01');");

  auto store = Store::Open(File(), log);
  for (const char* key : {"text", "real", "wide", "blob"}) {
    // The damaged rows still exist as keys, but reading them gives the default and All leaves them
    // out.
    EXPECT_TRUE(store->HasKey(key)) << key;
    EXPECT_EQ(store->GetInt(key, -5), -5) << key;
  }
  EXPECT_THAT(store->All(), ElementsAre(Pair("key-00000", 0), Pair("key-00001", 1)));

  store->SetInt("text", 9);  // a write repairs the row
  EXPECT_EQ(store->GetInt("text", -5), 9);
  ExpectNoWarningsOrErrors(log);
}

// A write-ahead-logged store written by a child that is killed with SIGKILL partway through.
// Every write the child reported as done must survive, and the file must open cleanly.
TEST_F(StoreTest, KeepsEveryReportedWriteWhenTheWriterIsKilled) {
  // Reads one whole int from the pipe. A read may be interrupted or deliver fewer bytes than asked
  // for, so it goes on until all have come; false means the pipe has ended or failed.
  auto readIndex = [](int fd, int& index) {
    char* out = reinterpret_cast<char*>(&index);
    size_t got = 0;
    while (got < sizeof index) {
      const ssize_t n = read(fd, out + got, sizeof index - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  };

  // Grows over the rounds, so each reopening also checks what earlier rounds wrote.
  std::map<std::string, int32_t> reported;
  // Several rounds so the kill lands at different points, each on the store the last one left.
  for (int killAfter : {1, 7, 60, 400, 3000}) {
    SCOPED_TRACE(fmt::format("killed after {} writes", killAfter));
    const std::string prefix = fmt::format("round{}-", killAfter);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      try {
        Log childLog;
        auto store = Store::Open(File(), childLog);
        for (int i = 0; i < 10'000'000; ++i) {
          store->SetInt(prefix + std::to_string(i), i * 3 + 1);
          // The order matters: the index is sent only after the write has returned without an
          // error, so whatever the parent reads was reported as done.
          if (!LinesAt(childLog, LogLevel::Error).empty()) _exit(2);
          if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
        }
      } catch (...) {
        _exit(4);
      }
      _exit(0);
    }

    // The parent must let go of its writing end, or the last read loop would wait for ever after
    // the child is dead instead of seeing the end of the pipe.
    close(fds[1]);
    std::vector<int> indices;
    int index = 0;
    while (static_cast<int>(indices.size()) < killAfter && readIndex(fds[0], index)) {
      indices.push_back(index);
    }
    kill(child, SIGKILL);
    int status = 0;
    // Once the child has been reaped nothing more can enter the pipe, so draining it below gives
    // the complete list of reports.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Reports already in the pipe were made before the kill landed.
    while (readIndex(fds[0], index)) indices.push_back(index);
    close(fds[0]);
    // A child that stopped by itself, for example with 2 after a logged error, has not tested the
    // kill at all.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "child ended on its own, status " << status;
    ASSERT_GE(static_cast<int>(indices.size()), killAfter);
    for (int i : indices) reported[prefix + std::to_string(i)] = i * 3 + 1;

    Log reopenLog;
    auto store = Store::Open(File(), reopenLog);
    ExpectNoWarningsOrErrors(reopenLog);
    // The written values are i * 3 + 1 and thus at least 1, so the default of -1 can only mean a
    // lost key.
    for (const auto& [key, value] : reported) EXPECT_EQ(store->GetInt(key, -1), value) << key;
    // At most the one write in flight at the kill may be there unreported.
    const auto all = store->All();
    const auto thisRound = std::count_if(
        all.begin(), all.end(), [&](const auto& entry) { return entry.first.starts_with(prefix); });
    // The dash in the prefix keeps the rounds apart. The child may die, or wait on a full pipe,
    // between writing a key and reporting it, which accounts for the one extra.
    EXPECT_GE(thisRound, static_cast<long>(indices.size()));
    EXPECT_LE(thisRound, static_cast<long>(indices.size()) + 1);
  }
  EXPECT_THAT(AsideFiles(), IsEmpty());
}

// Copies of the game started together on a store file that does not exist yet: each one must
// find or make the same store, none may take another's half-made file for a broken one, and
// every copy's write is there afterwards.
TEST_F(StoreTest, CopiesStartedTogetherShareOneFreshStore) {
  constexpr int kCopies = 8;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    const fs::path file = dir.path() / fmt::format("shared-{}.db", round);
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int copy = 0; copy < kCopies; ++copy) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // A child that kept its own writing end open would hold the gate shut for itself and for
        // the others.
        close(gate[1]);
        char byte;
        // Every copy waits here until the gate closes, so they open at the same moment.
        while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
        }
        try {
          Log childLog;
          auto store = Store::Open(file, childLog);
          store->SetInt(fmt::format("copy-{}", copy), copy);
          store->Flush();
          const bool quiet = LinesAt(childLog, LogLevel::Warning).empty() &&
                             LinesAt(childLog, LogLevel::Error).empty();
          // Exit code 1 means the copy logged a warning or an error, 2 that it threw. Each would
          // show that it mistook a file still being made by another copy for a broken one, or
          // failed to get at it.
          _exit(quiet ? 0 : 1);
        } catch (...) {
          _exit(2);
        }
      }
      children.push_back(child);
    }
    close(gate[0]);
    // Nothing is sent through the gate: when the last writing end is closed, the waiting reads
    // return 0 and the copies go on.
    close(gate[1]);
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    // The file is opened again after the copies have ended, so the writes are checked as they were
    // left on disk.
    Log reopenLog;
    auto store = Store::Open(file, reopenLog);
    ExpectNoWarningsOrErrors(reopenLog);
    for (int copy = 0; copy < kCopies; ++copy)
      EXPECT_EQ(store->GetInt(fmt::format("copy-{}", copy), -1), copy);
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_THAT(entry.path().filename().string(), testing::Not(HasSubstr(".broken-")));
  }
}

// A child whose files may not grow past a few pages, as on a full disk, writes one key after
// another; the first failed write is logged and the later ones are not.
TEST_F(StoreTest, AFailingWriteIsLoggedOnceNotOncePerWrite) {
  // The limit on file size cannot be raised again by an ordinary process, so it is set in a child
  // and the other tests are not affected.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      Log childLog;
      auto store = Store::Open(File(), childLog);
      // By default this signal kills a process that exceeds the limit. Ignored, it turns the
      // attempt into a failed write, which is what the store has to cope with.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{64 * 1024, 64 * 1024};
      // Set after the store is open, so that creating it succeeds and the limit of 64 KiB strikes
      // only later, in the middle of the writes.
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
      int failed = 0;
      for (int i = 0; i < 200; ++i) {
        store->SetInt(fmt::format("key-{}", i), i);
        // SetInt returns nothing here, so a failed write is noticed by reading the key back.
        if (store->GetInt(fmt::format("key-{}", i), -1) != i) ++failed;
      }
      const auto errors = LinesAt(childLog, LogLevel::Error);
      if (failed < 10) _exit(11);  // the limit did not make writes fail
      // The number of lines is capped at 100 because an exit code has just 8 bits: 12 + 100 = 112
      // fits. Code 13 does not occur, as one line is the right result.
      if (errors.size() != 1) _exit(12 + static_cast<int>(std::min<size_t>(errors.size(), 100)));
      if (errors[0].find("writing 'key-") == std::string::npos) _exit(9);
    } catch (...) {
      _exit(8);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "11: no write failed; 12 + n: n error lines";
}

TEST_F(StoreTest, OpenRefusesADeviceInTheFilesPlace) {
  fs::create_directories(File().parent_path());
  // Opening must refuse the device and leave the link in place: neither replace it nor move it
  // aside like a broken file.
  fs::create_symlink("/dev/null", File());
  EXPECT_THROW(Store::Open(File(), log), std::runtime_error);
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_THAT(AsideFiles(), IsEmpty());
}

// One way for a file to be unusable. The function builds it at the given path, and the name
// becomes part of the test's name, so it must consist of letters, digits and underscores.
struct BrokenCase {
  const char* name;
  std::function<void(const fs::path&)> make;
};

class BrokenFileTest : public StoreTest, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenFileTest, IsMovedAsideUntouchedAndReplacedByAnEmptyStore) {
  fs::create_directories(File().parent_path());
  // An ASSERT inside the function returns from that function alone; without this check the test
  // would go on with a half-built file.
  ASSERT_NO_FATAL_FAILURE(GetParam().make(File()));
  // The bytes are taken before the store sees the file, so that even a repair or a folded-in log
  // would show as a difference.
  const std::string original = ReadBytes(File());
  const fs::path walFile = File().string() + "-wal";
  const bool hasLog = fs::exists(walFile);
  const std::string originalLog = hasLog ? ReadBytes(walFile) : "";

  {
    auto store = Store::Open(File(), log);
    EXPECT_THAT(store->All(), IsEmpty());
    store->SetInt("fresh", 1);
    EXPECT_EQ(store->GetInt("fresh"), 1);
  }

  const std::vector<fs::path> aside = AsideFiles();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadBytes(aside[0]), original);
  if (hasLog) {
    // The log must move along under the matching name, since SQLite looks for it at the database's
    // name plus "-wal".
    EXPECT_EQ(ReadBytes(aside[0].string() + "-wal"), originalLog);
  }
  const std::vector<std::string> warnings = LinesAt(log, LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr(File().string()));
  EXPECT_THAT(warnings[0], HasSubstr(aside[0].string()));
  EXPECT_THAT(LinesAt(log, LogLevel::Error), IsEmpty());

  // The replacement is a proper store: it reopens without complaint and kept the write.
  Log reopenLog;
  auto store = Store::Open(File(), reopenLog);
  EXPECT_THAT(store->All(), ElementsAre(Pair("fresh", 1)));
  ExpectNoWarningsOrErrors(reopenLog);
}

// The seed is fixed, so the bytes are the same in each run. Every call starts from it again, so a
// short result equals the beginning of a longer one.
std::string Garbage(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A store with enough keys to span many pages, checkpointed into the main file.
std::string ValidStoreBytes(const fs::path& file) {
  WriteStore(file, 2000);
  std::string bytes = ReadBytes(file);
  // Removed so that the caller can put its damaged version at the same path.
  fs::remove(file);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFileTest,
    testing::Values(
        BrokenCase{"Garbage", [](const fs::path& f) { WriteBytes(f, Garbage(10000)); }},
        BrokenCase{"Text", [](const fs::path& f) { WriteBytes(f, "not a database\n"); }},
        // Too short for a header: SQLite alone would take it for an empty database.
        BrokenCase{"OneByte", [](const fs::path& f) { WriteBytes(f, "x"); }},
        BrokenCase{"TruncatedHeader",
                   [](const fs::path& f) { WriteBytes(f, ValidStoreBytes(f).substr(0, 60)); }},
        BrokenCase{"TruncatedPages",
                   [](const fs::path& f) {
                     const std::string bytes = ValidStoreBytes(f);
                     // Half of more than four pages is over two pages, so the cut leaves the
                     // header and the table's root in place. The damage is then the missing rest,
                     // not a bad start.
                     ASSERT_GT(bytes.size(), 4 * 4096u);
                     WriteBytes(f, bytes.substr(0, bytes.size() / 2));
                   }},
        BrokenCase{"DamagedTablePage",
                   [](const fs::path& f) {
                     // Pages are 4096 bytes and numbered from 1, so page 2 begins at offset 4096.
                     // The header on page 1 stays valid, and reading it alone would not reveal the
                     // damage.
                     std::string bytes = ValidStoreBytes(f);
                     // Page 2 is the table's root; wreck its b-tree header.
                     bytes.replace(4096, 64, Garbage(64));
                     WriteBytes(f, bytes);
                   }},
        BrokenCase{"UnrelatedDatabase",
                   [](const fs::path& f) {
                     // A sound SQLite database that belongs to something else; it has to be kept
                     // just as carefully as a damaged one.
                     RawSql(f,
                            "CREATE TABLE scores(name TEXT, points INTEGER);"
                            "INSERT INTO scores VALUES ('someone', 12);");
                   }},
        BrokenCase{"GarbageWithALog",
                   [](const fs::path& f) {
                     WriteBytes(f, Garbage(5000));
                     WriteBytes(f.string() + "-wal", "its log");
                   }},
        BrokenCase{"UnrelatedDatabaseWithPendingLog",
                   [](const fs::path& f) {
                     RawSql(f,
                            "PRAGMA journal_mode = WAL;"
                            "CREATE TABLE scores(name TEXT, points INTEGER);"
                            "INSERT INTO scores VALUES ('someone', 12);",
                            true);
                     // If the log were empty there would be nothing pending, and the case would
                     // repeat the plain unrelated database. Here the rows are in the log, so the
                     // main file without it would lose them.
                     ASSERT_GT(fs::file_size(f.string() + "-wal"), 0u);
                   }},
        BrokenCase{"ForeignDatabaseWithOurTableShape",
                   [](const fs::path& f) {
                     // The columns match but the application id is not set, so the shape of the
                     // table is not enough to claim the file.
                     RawSql(f,
                            "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value INTEGER "
                            "NOT NULL); INSERT INTO entries VALUES ('a', 1);");
                   }},
        BrokenCase{"OurDatabaseWithATrigger",
                   [](const fs::path& f) {
                     // The id and the table are right, but the trigger would empty the table after
                     // each insert, so the store has to look at what else the database contains.
                     WriteStore(f, 1);
                     RawSql(f,
                            "CREATE TRIGGER wipe AFTER INSERT ON entries "
                            "BEGIN DELETE FROM entries; END;");
                   }},
        BrokenCase{"OurDatabaseWithWrongColumns",
                   [](const fs::path& f) {
                     // The id set by the store outlives the dropped table, so just the column's
                     // type and its missing NOT NULL give the file away.
                     WriteStore(f, 1);
                     RawSql(f,
                            "DROP TABLE entries;"
                            "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value TEXT);");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, MovingAsideNeverOverwritesAnEarlierBrokenFile) {
  fs::create_directories(File().parent_path());
  // Take the plain timestamped name for this second and the next few, so a counter is needed.
  const std::time_t now = std::time(nullptr);
  std::vector<fs::path> placeholders;
  // Takes the names for three seconds, the current one included. The store must be opened within
  // that time to run into one of them.
  for (std::time_t t = now; t < now + 3; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    placeholders.push_back(fs::path(File().string() + ".broken-" + stamp));
    WriteBytes(placeholders.back(), "earlier");
  }
  WriteBytes(File(), "garbage");

  auto store = Store::Open(File(), log);

  for (const auto& placeholder : placeholders) EXPECT_EQ(ReadBytes(placeholder), "earlier");
  std::vector<fs::path> added;
  for (const auto& path : AsideFiles()) {
    if (std::find(placeholders.begin(), placeholders.end(), path) == placeholders.end()) {
      added.push_back(path);
    }
  }
  ASSERT_EQ(added.size(), 1u);
  // The plain name counts as the first, so the counter starts at 2.
  EXPECT_THAT(added[0].string(), testing::EndsWith("-2"));
  EXPECT_EQ(ReadBytes(added[0]), "garbage");
}

TEST_F(StoreTest, OpenThrowsWhenNoFileCanBeCreated) {
  // A regular file where the folder should be.
  WriteBytes(dir.path() / "saves", "in the way");
  EXPECT_THROW(Store::Open(File(), log), std::runtime_error);
  EXPECT_EQ(ReadBytes(dir.path() / "saves"), "in the way");

  // A folder where the file should be is left alone, not moved aside.
  const fs::path folder = dir.path() / "folder.db";
  fs::create_directories(folder);
  EXPECT_THROW(Store::Open(folder, log), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
