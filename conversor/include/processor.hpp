#pragma once
// The batch converter: a list of XML files becomes PDFs in one output folder, one
// result per input, never overwriting an existing file.
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace talvora {

struct ResultadoItem {
    std::string caminho;                  // the input path as the caller passed it
    bool ok = false;                      // true when a PDF was written
    std::string mensagem;                 // the user-visible outcome
    std::optional<std::string> pdf_path;  // the written PDF; only when ok
};

// How a batch runs.
struct OpcoesLote {
    // Render threads; 0 gives one per hardware thread, 1 runs everything on the calling thread.
    unsigned threads = 0;
    // When it becomes true no further input is reported or written: the batch returns the
    // results it has, and every PDF it wrote is complete. Checked before each input.
    const std::atomic<bool>* cancelar = nullptr;
};

// Creates `pasta_saida` with its parents, then converts every input in order and calls
// `on_progress` with each result, on the calling thread, in input order. Loading,
// rendering and writing run on a pool of threads, each PDF under a temporary name in the
// output folder; the calling thread gives each its final name, in input order, by a move
// that never replaces anything, so a final name only ever holds a complete PDF.
// Throws when the folder cannot be created (before any callback) and passes on whatever
// `on_progress` throws (no later input is written). A single input never fails it.
std::vector<ResultadoItem> processar_lote(const std::vector<std::string>& caminhos_xml, const std::string& pasta_saida,
                                          std::function<void(const ResultadoItem&)> on_progress = {});
std::vector<ResultadoItem> processar_lote(const std::vector<std::string>& caminhos_xml, const std::string& pasta_saida,
                                          const std::function<void(const ResultadoItem&)>& on_progress,
                                          const OpcoesLote& opcoes);

// Converts one input; never throws.
ResultadoItem processar_arquivo(const std::string& caminho_xml, const std::string& pasta_saida);

}  // namespace talvora
