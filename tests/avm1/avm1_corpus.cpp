// Runs corpus cases (folders with test.swf, case.toml, output.txt) on the stub host
// and compares the trace. Usage:
//   avm1_corpus [-v] [-o] CASE_DIR...      run the cases, print pass/fail and a total
//   avm1_corpus --list FILE CORPUS_DIR      run the cases named in FILE (one per line)
//   avm1_corpus --print CASE_DIR            print the trace only
// Exit status 0 when every case passed.
#include "MovieRunner.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string normalize(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\0') continue;
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out.push_back(s[i]);
    }
    return out;
}

int framesOf(const std::string& toml) {
    std::smatch m;
    static const std::regex re("(^|\\n)frames\\s*=\\s*(\\d+)");
    if (std::regex_search(toml, m, re)) return std::stoi(m[2]);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> cases;
    bool verbose = false, showOutput = false, printOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-v") {
            verbose = true;
        } else if (a == "--print") {
            printOnly = true;
        } else if (a == "-o") {
            showOutput = true;
        } else if (a == "--list" && i + 2 < argc) {
            std::ifstream list(argv[i + 1]);
            std::string dir = argv[i + 2];
            std::string line;
            while (std::getline(list, line)) {
                if (line.empty() || line[0] == '#') continue;
                cases.push_back(dir + "/" + line);
            }
            i += 2;
        } else {
            cases.push_back(a);
        }
    }
    int passed = 0;
    for (auto& dir : cases) {
        std::string toml = readFile(dir + "/case.toml");
        std::string expected = normalize(readFile(dir + "/output.txt"));
        auto r = yx::avm1::testing::runMovie(dir + "/test.swf", framesOf(toml));
        std::string got = normalize(r.output);
        if (printOnly) {
            std::fwrite(got.data(), 1, got.size(), stdout);
            continue;
        }
        bool ok = r.loaded && got == expected;
        passed += ok;
        std::string name = dir.substr(dir.find_last_of('/') + 1);
        if (verbose || !ok) std::printf("%s %s%s\n", ok ? "PASS" : "FAIL", name.c_str(),
                                       r.loaded ? "" : (" (" + r.error + ")").c_str());
        if (showOutput && !ok) std::printf("%s", got.c_str());
    }
    if (printOnly) return 0;
    std::printf("passed %d of %zu\n", passed, cases.size());
    return passed == static_cast<int>(cases.size()) ? 0 : 1;
}
