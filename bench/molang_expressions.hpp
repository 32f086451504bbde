#pragma once
// The realistic Molang expressions shared by the compile and evaluation benchmarks, one per line
// of bench/data/molang_expressions.txt.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

inline const std::vector<std::string>& molang_bench_expressions() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    std::ifstream file(BRISKLUME_BENCH_DATA_DIR "/molang_expressions.txt");
    for (std::string line; std::getline(file, line);) {
      if (!line.empty()) out.push_back(line);
    }
    if (out.empty()) {
      std::fprintf(stderr, "no expressions in molang_expressions.txt\n");
      std::abort();
    }
    return out;
  }();
  return lines;
}
