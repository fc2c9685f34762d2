#pragma once
// The real-world documents of tests/corpus/ (files other projects published).
#include <filesystem>
#include <vector>

namespace talvora::teste {

// Every file of tests/corpus/ ending in .xml, sorted.
std::vector<std::filesystem::path> arquivos_corpus();

}  // namespace talvora::teste
