// Shares lengths among weights with share_by_weight for flag_share_oracle.py: each line of
// standard input is "LENGTH W1 W2 ...", each line of output the sizes or "none".
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "nameplate/paint/flag.hpp"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::uint32_t length = 0;
    in >> length;
    std::vector<std::uint16_t> weights;
    std::uint32_t weight = 0;
    while (in >> weight) weights.push_back(static_cast<std::uint16_t>(weight));
    const auto sizes = brisklume::share_by_weight(weights, static_cast<std::uint16_t>(length));
    if (!sizes) {
      std::cout << "none\n";
      continue;
    }
    for (std::size_t i = 0; i < sizes->size(); ++i) std::cout << (i ? " " : "") << (*sizes)[i];
    std::cout << "\n";
  }
  return 0;
}
