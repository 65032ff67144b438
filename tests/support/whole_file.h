// The bytes of a file, for the tests that cut or alter saved files: all of
// them read at once, and written back as they are.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

// Every byte of the file; empty when it cannot be read.
inline std::vector<BYTE> WholeFile(const std::string &path) {
    std::vector<BYTE> bytes;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(BYTE(c));
        std::fclose(f);
    }
    return bytes;
}

// Makes the file hold exactly bytes; false when it cannot be written whole.
inline bool PutWholeFile(const std::string &path, const std::vector<BYTE> &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool whole = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && whole;
}
