// SQLite's connections, statements and transactions as the program's databases use them: what is
// written reads back byte for byte, a transaction left unfinished leaves nothing, and every
// failure arrives as storage::Error, a damaged file told apart from other failures.
#include "storage/database.h"
#include "support/files.h"
#include "support/rowname.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using storage::Database;
using storage::Statement;
using storage::Transaction;
using testsupport::TempDir;

// Opens the file at path, creating it when missing, and makes sure the items table exists; because
// of IF NOT EXISTS a second call on the same path keeps the rows already there, which the
// read-only failure row depends on.
Database OpenTable(const std::string &path)
{
    Database db(path, Database::OpenMode::Create);
    db.exec("CREATE TABLE IF NOT EXISTS items (number INTEGER, share REAL, bytes BLOB)");
    return db;
}

TEST(Database, WrittenValuesReadBackByteForByte)
{
    const TempDir dir;
    Database db = OpenTable(dir.filePath("items.sqlite"));
    // A file name is bytes, not text: a NUL and bytes that are no UTF-8 must survive.
    const std::string bytes("a\0b\xFF\xFE", 5);
    Statement insert(db, "INSERT INTO items VALUES (?1, ?2, ?3)");
    // 1 << 40 is 1099511627776 and does not fit in 32 bits, so this value reads back unchanged
    // only if bind carries the full 64-bit integer.
    insert.bind(1, std::int64_t(1) << 40);
    insert.bindReal(2, 1.5);
    insert.bindBytes(3, bytes.data(), bytes.size());
    // An INSERT yields no row, so step returns false once it has run; an error would throw
    // instead.
    EXPECT_FALSE(insert.step());
    // The statement is reset before being stepped a second time with new values.
    insert.reset();
    insert.bind(1, -7);
    // A null pointer with length 0 is the edge case here: the typeof check below requires it to be
    // stored as a zero-length blob.
    insert.bindBytes(3, nullptr, 0);
    EXPECT_FALSE(insert.step());

    // ORDER BY rowid returns the rows in insert order, and typeof reports the storage class SQLite
    // actually kept for each value.
    Statement select(db, "SELECT number, share, bytes, typeof(bytes) FROM items ORDER BY rowid");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.integer(0), std::int64_t(1) << 40);
    // Reading the REAL column as text gives SQLite's own text form of 1.5.
    EXPECT_EQ(select.text(1), "1.5");
    EXPECT_EQ(select.bytes(2), bytes);
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.integer(0), -7);
    // An empty blob stays a blob, not a null.
    EXPECT_EQ(select.bytes(2), "");
    EXPECT_EQ(select.text(3), "blob");
    EXPECT_FALSE(select.step());
    // Only the two inserts reached the table, so the count is 2.
    EXPECT_EQ(db.integer("SELECT count(*) FROM items"), 2);
}

// One case of the transaction test: rowsAfter is the row count a second connection must see once
// the first one has closed.
struct TransactionRow
{
    std::string name;
    Transaction::Mode mode;
    bool commit;
    std::int64_t rowsAfter;
};

// GoogleTest prints a parameter in its failure messages through PrintTo; only the name is printed.
void PrintTo(const TransactionRow &row, std::ostream *out)
{
    *out << row.name;
}

class DatabaseTransaction : public testing::TestWithParam<TransactionRow>
{};

// The inner scope destroys the transaction and then the connection before another connection
// counts rows; a transaction never committed must leave the table empty.
TEST_P(DatabaseTransaction, KeepsItsWritesOnlyWhenCommitted)
{
    const TransactionRow &row = GetParam();
    const TempDir dir;
    const std::string path = dir.filePath("items.sqlite");
    {
        Database db = OpenTable(path);
        Transaction transaction(db, row.mode);
        db.exec("INSERT INTO items (number) VALUES (1)");
        if (row.commit)
            transaction.commit();
    }
    // A separate connection in Existing mode counts what reached the file, not what the writing
    // connection saw.
    Database other(path, Database::OpenMode::Existing);
    EXPECT_EQ(other.integer("SELECT count(*) FROM items"), row.rowsAfter);
}

// The four cases cover both transaction modes, each with and without commit.
INSTANTIATE_TEST_SUITE_P(
    Rows, DatabaseTransaction,
    testing::Values(TransactionRow{"DeferredCommitted", Transaction::Mode::Deferred, true, 1},
                    TransactionRow{"DeferredLeft", Transaction::Mode::Deferred, false, 0},
                    TransactionRow{"ImmediateCommitted", Transaction::Mode::Immediate, true, 1},
                    TransactionRow{"ImmediateLeft", Transaction::Mode::Immediate, false, 0}),
    testsupport::rowName<TransactionRow>);

TEST(Database, WriteAheadLogIsTheJournal)
{
    const TempDir dir;
    Database db = OpenTable(dir.filePath("items.sqlite"));
    db.useWriteAheadLog();
    Statement journal(db, "PRAGMA journal_mode");
    ASSERT_TRUE(journal.step());
    EXPECT_EQ(journal.text(0), "wal");
}

// One failure case. fail is a plain function pointer, so the lambdas in the rows must capture
// nothing; corrupt is what isCorrupt must answer for the error that fail raises.
struct FailureRow
{
    std::string name;
    // Given the folder, fails with storage::Error.
    void (*fail)(const TempDir &);
    bool corrupt;
};

void PrintTo(const FailureRow &row, std::ostream *out)
{
    *out << row.name;
}

class DatabaseFailure : public testing::TestWithParam<FailureRow>
{};

// FAIL() inside the try is not an exception, so the catch cannot swallow it: a case that raises no
// error is still reported.
TEST_P(DatabaseFailure, ThrowsTheErrorAndTellsCorruptionApart)
{
    const FailureRow &row = GetParam();
    const TempDir dir;
    try {
        row.fail(dir);
        FAIL() << "no error";
    } catch (const storage::Error &error) {
        EXPECT_NE(error.code, 0);
        // The code is printed when the corruption verdict is wrong, to show which SQLite error
        // came back.
        EXPECT_EQ(error.isCorrupt(), row.corrupt) << error.code;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DatabaseFailure,
    testing::Values(FailureRow{"MissingFileNotCreated",
                               [](const TempDir &dir) {
                                   // The constructor alone must throw: in Existing mode a missing
                                   // file is not created.
                                   Database(dir.filePath("missing.sqlite"),
                                            Database::OpenMode::Existing);
                               },
                               false},
                    FailureRow{"FileOfText",
                               [](const TempDir &dir) {
                                   const std::string path = dir.filePath("text.sqlite");
                                   // 4096 bytes of 'x' form no SQLite header. The query on
                                   // sqlite_master forces the file to be read even if opening it
                                   // did not, and the error must count as corruption.
                                   testsupport::writeText(path, std::string(4096, 'x'));
                                   Database db(path, Database::OpenMode::Existing);
                                   db.integer("SELECT count(*) FROM sqlite_master");
                               },
                               true},
                    FailureRow{"WriteToAFileOpenedReadOnly",
                               [](const TempDir &dir) {
                                   const std::string path = dir.filePath("items.sqlite");
                                   // This connection creates the file and its table and is gone by
                                   // the next line, so the read-only open finds a complete
                                   // database.
                                   OpenTable(path);
                                   Database db(path, Database::OpenMode::ReadOnly);
                                   db.exec("INSERT INTO items (number) VALUES (1)");
                               },
                               false},
                    FailureRow{"StatementWithAnError",
                               [](const TempDir &dir) {
                                   Database db = OpenTable(dir.filePath("items.sqlite"));
                                   // Preparing fails because items has no column named nothing, so
                                   // the constructor throws without any step.
                                   Statement(db, "SELECT nothing FROM items");
                               },
                               false},
                    FailureRow{"ConstraintBroken",
                               [](const TempDir &dir) {
                                   Database db(dir.filePath("items.sqlite"),
                                               Database::OpenMode::Create);
                                   db.exec("CREATE TABLE names (name TEXT UNIQUE)");
                                   db.exec("INSERT INTO names VALUES ('a')");
                                   Statement insert(db, "INSERT INTO names VALUES ('a')");
                                   // The duplicate 'a' breaks UNIQUE only when the statement runs,
                                   // so the error comes from step, not from preparing.
                                   insert.step();
                               },
                               false},
                    FailureRow{"LinkAtThePath",
                               [](const TempDir &dir) {
                                   const std::string path = dir.filePath("items.sqlite");
                                   OpenTable(dir.filePath("target.sqlite"));
                                   ::symlink(dir.filePath("target.sqlite").c_str(), path.c_str());
                                   Database db(path, Database::OpenMode::Existing);
                               },
                               false},
                    FailureRow{"CommitOutsideATransaction",
                               [](const TempDir &dir) {
                                   Database db = OpenTable(dir.filePath("items.sqlite"));
                                   // COMMIT with no transaction open is an SQLite error.
                                   db.exec("COMMIT");
                               },
                               false}),
    testsupport::rowName<FailureRow>);

// The layout the claim tests use; its applicationId and version are what a claimed file must carry
// afterwards, and its table matches the one OpenTable creates.
const storage::Layout ItemLayout = {0x4974656D, 3, nullptr,
                                    "CREATE TABLE items (number INTEGER, share REAL, bytes BLOB)"};

// One file the claim is tried on.
struct ClaimRow
{
    std::string name;
    // Run on a new file before the claim; none for a new file.
    const char *sql;
    // The items kept by a claim; -1 for a file that is not claimed.
    std::int64_t items;
};

void PrintTo(const ClaimRow &row, std::ostream *out)
{
    *out << row.name;
}

class DatabaseClaim : public testing::TestWithParam<ClaimRow>
{};

// A file is claimed only when it is new, is marked as the layout's, or is unmarked with exactly
// the layout's tables and version; any other file is refused as no database and left byte for
// byte as it was.
TEST_P(DatabaseClaim, ClaimsOnlyANewFileOrOneOfItsLayout)
{
    const ClaimRow &row = GetParam();
    const TempDir dir;
    const std::string path = dir.filePath("items.sqlite");
    {
        // Create mode makes the file, and the scope closes it before its bytes are read.
        Database made(path, Database::OpenMode::Create);
        if (row.sql != nullptr)
            made.exec(row.sql);
    }
    // The bytes on disk before the claim, compared with the file after a refused claim.
    const std::vector<unsigned char> before = testsupport::readBytes(path);
    Database db(path, Database::OpenMode::Existing);
    if (row.items >= 0) {
        storage::claim(db, ItemLayout);
        EXPECT_EQ(db.integer("PRAGMA application_id"), ItemLayout.applicationId);
        EXPECT_EQ(db.integer("PRAGMA user_version"), ItemLayout.version);
        // For the new file the claim must create the items table itself, so the count is 0; the
        // files that already hold a row keep it.
        EXPECT_EQ(db.integer("SELECT count(*) FROM items"), row.items);
        return;
    }
    try {
        storage::claim(db, ItemLayout);
        ADD_FAILURE() << "claimed";
    } catch (const storage::Error &error) {
        // A file that is not the layout's is refused with an error that counts as corruption.
        EXPECT_TRUE(error.isCorrupt()) << error.code;
    }
    // The connection is closed first, so the comparison sees the file once nothing holds it open.
    db.close();
    EXPECT_EQ(testsupport::readBytes(path), before);
}

// 1232364909 is 0x4974656D, the layout's applicationId, in decimal. The other rows differ from the
// layout in one way each: another id, user_version 2 against 3, an items table with a single
// column, or an extra notes table. The last of these shows that a file marked as the layout's is
// still refused when its tables differ.
INSTANTIATE_TEST_SUITE_P(
    Files, DatabaseClaim,
    testing::Values(ClaimRow{"New", nullptr, 0},
                    ClaimRow{"Marked",
                             "CREATE TABLE items (number INTEGER, share REAL, bytes BLOB);"
                             "INSERT INTO items (number) VALUES (1); PRAGMA application_id = "
                             "1232364909; PRAGMA user_version = 3",
                             1},
                    ClaimRow{"UnmarkedOfItsLayout",
                             "CREATE TABLE items (number INTEGER, share REAL, bytes BLOB);"
                             "INSERT INTO items (number) VALUES (1);"
                             "PRAGMA user_version = 3",
                             1},
                    ClaimRow{"MarkedByAnotherProgram",
                             "CREATE TABLE items (number INTEGER, share REAL, bytes BLOB);"
                             "PRAGMA application_id = 5; PRAGMA user_version = 3",
                             -1},
                    ClaimRow{"UnmarkedOfAnotherVersion",
                             "CREATE TABLE items (number INTEGER, share REAL, bytes BLOB);"
                             "PRAGMA user_version = 2",
                             -1},
                    ClaimRow{"UnmarkedOfAnotherLayout",
                             "CREATE TABLE items (number INTEGER); PRAGMA user_version = 3", -1},
                    ClaimRow{"MarkedWithATableMore",
                             "CREATE TABLE items (number INTEGER, share REAL, bytes BLOB);"
                             "CREATE TABLE notes (text TEXT); PRAGMA application_id = 1232364909;"
                             "PRAGMA user_version = 3",
                             -1}),
    testsupport::rowName<ClaimRow>);

} // namespace
