// ocrpage_run.h - running the built page tool from a test: its exit code, stdout
// and stderr, scratch file names, and the numbers of its JSON. Header-only, for
// the suites of tests/apps.
#ifndef OCRK_TESTS_APPS_OCRPAGE_RUN_H
#define OCRK_TESTS_APPS_OCRPAGE_RUN_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ocrpage_run {

struct Outcome {
    int status = -1;  // exit code; -1 when the tool did not exit by itself
    std::string out, err;
};

inline std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// s quoted for the shell
inline std::string quoted(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A file name of this test process in the test's temporary folder.
inline std::string scratch(const std::string &name) {
    return ::testing::TempDir() + "ocrpage_test_" + std::to_string(::getpid()) + "_" + name;
}

// Runs program with args, stdin empty, for at most five minutes; shell, when
// given, is a shell command put in front of it (a variable, a ulimit, a trap:
// "ulimit -f 20; ").
inline Outcome run_program(const std::string &program, const std::vector<std::string> &args,
                           const std::string &shell = "") {
    const std::string out = scratch("stdout"), err = scratch("stderr");
    std::string cmd = shell + "exec timeout -k 5 300 " + quoted(program);
    for (const std::string &a : args) cmd += " " + quoted(a);
    cmd += " >" + quoted(out) + " 2>" + quoted(err) + " </dev/null";
    Outcome o;
    const int st = std::system(("(" + cmd + ")").c_str());
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    o.out = slurp(out);
    o.err = slurp(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return o;
}

// Runs the built tool (see run_program).
inline Outcome run_tool(const std::vector<std::string> &args, const std::string &shell = "") {
    return run_program(OCRPAGE_PATH, args, shell);
}

// The first number after "key": at or after from, or -1000000 when there is none.
inline long json_number(const std::string &json, const std::string &key, size_t from = 0) {
    const size_t at = json.find("\"" + key + "\": ", from);
    if (at == std::string::npos) return -1000000;
    return std::strtol(json.c_str() + at + key.size() + 4, nullptr, 10);
}

// The summary's page objects (each from its "page" key on).
inline std::vector<size_t> page_starts(const std::string &json) {
    std::vector<size_t> at;
    for (size_t p = json.find("\"page\": "); p != std::string::npos;
         p = json.find("\"page\": ", p + 1))
        at.push_back(p);
    return at;
}

}  // namespace ocrpage_run

#endif
