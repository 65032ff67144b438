// The bytes of a file in the tests that cut or alter saved files.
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
