// yxswf check: run conformance cases and judge them against their expected output.
#include <cstdio>
#include <filesystem>
#include <map>

#include "Commands.h"
#include "engine/format/Strings.h"
#include "support/CaseRunner.h"

namespace yxswf {

int cmdCheck(const Args& args) {
    std::vector<std::string> dirs;
    bool summary = false;
    CaseOptions options;
    std::string locale = "en_US";
    bool takeOptions = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!takeOptions || a.empty() || a[0] != '-') {
            dirs.push_back(a);
        } else if (a == "--") {
            takeOptions = false;
        } else if (a == "--help" || a == "-h") {
            std::fputs("usage: yxswf check [--summary] [--images DIR] [--locale NAME] [--] CASE_DIR...\n"
                       "  Runs each case folder (case.toml, the movie, expected trace and images)\n"
                       "  and prints PASS name or FAIL name: reason, then 'N passed, M failed'.\n"
                       "  A folder without case.toml is searched for case folders below it.\n"
                       "  --summary      print only the failures and the last line\n"
                       "  --images DIR   also write each rendered image into DIR\n"
                       "  --locale NAME  the system locale the expected results were recorded\n"
                       "                 under, which sets the code page of SWF 5 text\n"
                       "                 (default en_US: Flash Player on a Western system)\n",
                       stdout);
            return 0;
        } else if (a == "--summary") {
            summary = true;
        } else if (a == "--images") {
            if (i + 1 >= args.size()) {
                std::fputs("yxswf check: --images needs a folder\n", stderr);
                return 2;
            }
            options.imageDir = args[++i];
            std::error_code ec;
            std::filesystem::create_directories(options.imageDir, ec);
        } else if (a == "--locale") {
            if (i + 1 >= args.size()) {
                std::fputs("yxswf check: --locale needs a name, e.g. zh_CN\n", stderr);
                return 2;
            }
            locale = args[++i];
        } else {
            std::fprintf(stderr, "yxswf check: unknown option '%s' (see yxswf check --help)\n",
                         a.c_str());
            return 2;
        }
    }
    if (dirs.empty()) {
        std::fputs("usage: yxswf check [--summary] [--images DIR] [--locale NAME] [--] CASE_DIR...\n", stderr);
        return 2;
    }
    yx::format::setLegacyCodePage(yx::format::codePageForLocale(locale));
    // A folder of cases stands for the cases in it, in name order.
    namespace fs = std::filesystem;
    std::vector<std::string> cases;
    for (const auto& d : dirs) {
        std::error_code ec;
        if (fs::exists(fs::path(d) / "case.toml", ec) || !fs::is_directory(d, ec)) {
            cases.push_back(d);
            continue;
        }
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::directory_iterator(d, ec))
            if (fs::exists(entry.path() / "case.toml", ec))
                found.emplace(entry.path().filename().string(), entry.path().string());
        if (found.empty()) cases.push_back(d);
        for (auto& [name, path] : found) cases.push_back(path);
    }
    int passed = 0, failed = 0;
    for (const auto& dir : cases) {
        CaseResult r = runCase(dir, options);
        if (r.passed) {
            ++passed;
            if (!summary) std::printf("PASS %s\n", r.name.c_str());
        } else {
            ++failed;
            std::printf("FAIL %s: %s\n", r.name.c_str(), r.reason.c_str());
        }
        for (const auto& w : r.warnings) std::printf("  warning: %s\n", w.c_str());
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}

} // namespace yxswf
