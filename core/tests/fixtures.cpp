#include "core/tests/fixtures.h"

#include <algorithm>
#include <random>

#include "core/file_io.h"

namespace corvatel::test {

void TempDir::SetUp() {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("corvatel-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    io::FaultInjector::reset();
}

void TempDir::TearDown() {
    io::FaultInjector::reset();
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
}

std::string TempDir::path(std::string_view name) const { return (dir_ / name).string(); }

std::string TempDir::write(std::string_view name, const std::string& bytes) const {
    if (!WriteFile(dir_ / name, bytes)) ADD_FAILURE() << "cannot write " << path(name);
    return path(name);
}

std::string TempDir::read(std::string_view name) const { return ReadFile(dir_ / name); }

std::vector<std::string> TempDir::listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

::testing::AssertionResult SameBytes(const char* actualExpr, const char* expectedExpr,
                                     std::string_view actual, std::string_view expected) {
    const std::string difference = ByteDifference(actual, expected);
    if (difference.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actualExpr << " and " << expectedExpr << ": " << difference;
}

}  // namespace corvatel::test

namespace corvatel {

void PrintTo(const CurrentExe& exe, std::ostream* os) {
    using ::testing::PrintToString;
    const FieldView& v = exe.view;
    *os << "{file " << PrintToString(exe.file) << ", VersionIndex " << exe.VersionIndex
        << ", ExeLength " << exe.ExeLength << ", HasArchive " << exe.HasArchive << ", kind "
        << (exe.kind ? std::string(KindName(*exe.kind)) : std::string("none")) << ", builtin "
        << exe.builtin << ", FoundNames " << PrintToString(exe.FoundNames) << ", FoundOffsets "
        << PrintToString(exe.FoundOffsets) << ", stamp "
        << (exe.stamp ? "size " + std::to_string(exe.stamp->size) : std::string("none"))
        << ", caption " << PrintToString(v.versionCaption) << ", boxes";
    for (const FieldBox& b : v.boxes)
        *os << " [" << (b.visible ? "shown " : "hidden ") << PrintToString(b.label) << " "
            << PrintToString(b.text) << " at " << b.pos << " width " << b.width << "]";
    *os << ", editNames " << v.editNamesVisible << ", archive " << v.archiveVisible << ", run "
        << v.runEnabled << "}";
}

}  // namespace corvatel
