// Runs the real ulmclock-cli executable (its path comes from the build) with a shell command
// line after the program name; captures standard output, standard error and the exit code.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace ulm::testing {

struct CliRun {
    int exit_code = -1;  // -1: did not exit normally
    std::string out, err;
};

inline std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// `arguments` is shell text: quote what needs it. `pipe_to`, when given, is a shell command
// that standard output is piped into (its own output is discarded; `out` stays empty).
inline CliRun run_cli(const std::string& arguments, const std::string& pipe_to = "") {
    static int serial = 0;
    const std::string base = ::testing::TempDir() + "ulm_cli_" + std::to_string(getpid()) + "_" +
                             std::to_string(++serial);
    const std::string out_path = base + ".out", err_path = base + ".err",
                      code_path = base + ".code";
    const std::string tool = std::string("'") + ULM_CLI_PATH + "' " + arguments;
    std::string command;
    if (pipe_to.empty()) {
        command = tool + " >'" + out_path + "' 2>'" + err_path + "'; echo $? >'" + code_path + "'";
    } else {
        // The exit code of the tool itself, not of the reader.
        command = "{ " + tool + " 2>'" + err_path + "'; echo $? >'" + code_path + "'; } | " +
                  pipe_to + " >/dev/null";
    }
    const int status = std::system(command.c_str());
    CliRun run;
    if (status != -1 && WIFEXITED(status)) {
        std::istringstream code(read_whole_file(code_path));
        code >> run.exit_code;
    }
    run.out = read_whole_file(out_path);
    run.err = read_whole_file(err_path);
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    std::remove(code_path.c_str());
    return run;
}

// The rows of a CSV text, each a list of fields; quotes removed ("" inside quotes is one ").
inline std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\n') {
            row.push_back(field);
            field.clear();
            rows.push_back(row);
            row.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

}  // namespace ulm::testing
