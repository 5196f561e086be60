// Every input a fuzz campaign found a fault with, replayed through the same body as its
// target. The files live in regressions/<target>/; a fault shows as a crash, a sanitizer
// report (in the sanitizer build) or the test's time-out.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzBodies.h"
#include "FuzzMovie.h"

namespace fs = std::filesystem;

namespace {

struct Reproducer {
    std::string target; // format, avm1, player, render, abc
    fs::path file;
};

std::vector<Reproducer> reproducers() {
    std::vector<Reproducer> all;
    const fs::path root = YX_FUZZ_REGRESSIONS_DIR;
    for (const char* target : {"format", "avm1", "player", "render", "abc"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(root / target, ec))
            // Dot files (the folder keepers) are not inputs.
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                all.push_back({target, entry.path()});
    }
    std::sort(all.begin(), all.end(), [](const Reproducer& a, const Reproducer& b) {
        return a.file < b.file;
    });
    return all;
}

std::vector<uint8_t> readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class FuzzRegression : public ::testing::TestWithParam<Reproducer> {};

TEST_P(FuzzRegression, RunsToTheEnd) {
    const Reproducer& r = GetParam();
    const std::vector<uint8_t> bytes = readAll(r.file);
    ASSERT_FALSE(bytes.empty()) << r.file;
    if (r.target == "format") yx::fuzz::runFormat(bytes.data(), bytes.size());
    else if (r.target == "avm1") yx::fuzz::runAvm1(bytes.data(), bytes.size());
    else if (r.target == "abc") yx::fuzz::runAbc(bytes.data(), bytes.size());
    else if (r.target == "player") yx::fuzz::runMovie(bytes.data(), bytes.size(), yx::fuzz::MovieRun::Play);
    else yx::fuzz::runMovie(bytes.data(), bytes.size(), yx::fuzz::MovieRun::PlayAndDraw);
}

std::string caseName(const ::testing::TestParamInfo<Reproducer>& info) {
    std::string name = info.param.target + "_" + info.param.file.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Found, FuzzRegression, ::testing::ValuesIn(reproducers()), caseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

} // namespace

int main(int argc, char** argv) {
    yx::fuzz::initMovieFuzzing();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
