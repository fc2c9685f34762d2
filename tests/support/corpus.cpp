#include "support/corpus.hpp"

#include <algorithm>

namespace talvora::teste {

namespace fs = std::filesystem;

std::vector<fs::path> arquivos_corpus() {
    std::vector<fs::path> lista;
    for (const auto& e : fs::recursive_directory_iterator(TALVORA_CORPUS_DIR))
        if (e.is_regular_file() && e.path().extension() == ".xml") lista.push_back(e.path());
    std::sort(lista.begin(), lista.end());
    return lista;
}

}  // namespace talvora::teste
