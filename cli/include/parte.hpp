#pragma once
// Spreading one batch over several machines with no coordinator: every machine is given
// the same inputs and the number of its share, and keeps only that share.
#include <cstddef>
#include <string>
#include <vector>

#include "processor.hpp"

namespace talvora {

// Share `indice` of `total`. indice runs from 1 to total; 0 names the same share as
// total, so that 0 to total-1 (as job runners number their tasks) covers the batch too.
struct Parte {
    std::size_t indice = 1;
    std::size_t total = 1;
};

// The inputs of share `parte`: the list is sorted by byte (code point) order of the paths,
// and of the members' names within an archive, and the
// k-th path of the sorted list (counting from 0) belongs to the share with
// k mod total == indice - 1 (mod total). The shares are disjoint, together they are the
// whole list, and their sizes differ by at most one; files of one folder, which sort
// together, are dealt out over all shares. Requires total >= 1 and indice <= total.
std::vector<Entrada> escolher_parte(std::vector<Entrada> caminhos, const Parte& parte);

}  // namespace talvora
