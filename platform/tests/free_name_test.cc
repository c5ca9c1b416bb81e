#include "platform/free_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/fake_file_system.h"
#include "testing/error_of.h"

namespace quillane {

namespace {

struct FreeNameCase {
  size_t name_limit;
  std::string base;
  std::vector<std::string> taken;  // names in the folder already
  std::string written;
};

void PrintTo(const FreeNameCase& c, std::ostream* os) {
  *os << "limit " << c.name_limit << ", base " << testing::PrintToString(c.base);
}

class FreeNameTest : public testing::TestWithParam<FreeNameCase> {};

// The name of the "+" series, cut where the folder's own name limit asks,
// never inside a character.
TEST_P(FreeNameTest, TakesTheFirstFreeNameThatFitsTheFolder) {
  const FreeNameCase& c = GetParam();
  FakeFileSystem file_system;
  file_system.AddFolder("/out");
  for (const std::string& name : c.taken) file_system.AddFile("/out/" + name, "old");
  file_system.SetNameLimit(c.name_limit);
  const std::unique_ptr<Folder> folder = file_system.OpenFolder("/out");
  EXPECT_EQ(CreateUnderFreeName(file_system, *folder, c.base, ".tsv", "new"), c.written);
  EXPECT_EQ(file_system.Contents("/out/" + c.written), "new");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreeNameTest,
    testing::Values(FreeNameCase{255, "voc", {"voc.tsv", "voc+.tsv"}, "voc++.tsv"},
                    FreeNameCase{12, "abcdefgh", {}, "abcdefgh.tsv"},
                    FreeNameCase{12, "abcdefghij", {}, "abcdefgh.tsv"},
                    FreeNameCase{12, "abcdefghij", {"abcdefgh.tsv"}, "abcdefg+.tsv"},
                    FreeNameCase{12, "abcdefgh", {"abcdefgh.tsv"}, "abcdefg+.tsv"},
                    // "é" is two bytes: never cut in half.
                    FreeNameCase{12, "aéééé", {}, "aééé.tsv"},
                    FreeNameCase{12, "aéééé", {"aééé.tsv"}, "aééé+.tsv"},
                    FreeNameCase{12, "aéééé", {"aééé.tsv", "aééé+.tsv"}, "aéé++.tsv"},
                    // A cut base that ends in "+" may give a name twice: the
                    // series goes on.
                    FreeNameCase{7, "ab+c", {"ab+.tsv"}, "a++.tsv"}));

TEST(FreeNameTest, NoNameLeftThatFitsCannotBeCreated) {
  FakeFileSystem file_system;
  file_system.AddFile("/out/a.tsv", "old");
  file_system.AddFile("/out/+.tsv", "old");
  file_system.SetNameLimit(5);
  const std::unique_ptr<Folder> folder = file_system.OpenFolder("/out");
  EXPECT_EQ(ErrorOf([&] { CreateUnderFreeName(file_system, *folder, "a", ".tsv", "new"); }),
            "Impossible de créer le fichier /out/++.tsv");
}

}  // namespace
}  // namespace quillane
