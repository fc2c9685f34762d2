#pragma once
// The folder search behind "Selecionar pasta (lote)...", and what a ZIP archive among the
// inputs becomes.
#include <atomic>
#include <string>
#include <vector>

#include "processor.hpp"

namespace talvora {

// Every regular file named "*.xml" or "*.zip" in `pasta` and in all its subfolders, as UTF-8 paths
// sorted by code point (byte order of UTF-8). `pasta` is used literally. Below it, any
// name that begins with a dot is skipped, and a folder so named is not searched; links
// to folders are not followed, so a link back up the tree cannot loop. Letter case of
// ".xml" and ".zip" is ignored where the system's file names ignore it (Windows). A subfolder
// that cannot be listed is skipped; a `pasta` that cannot be listed yields nothing.
// Never throws for file-system failures. Once `cancelar` (when given) is true the search
// stops and returns what it found so far (the caller, who asked it to stop, drops it).
std::vector<std::string> buscar_xmls(const std::string& pasta, const std::atomic<bool>* cancelar = nullptr);

// True when a file name (without folder) matches "*.xml" as the search matches it.
bool nome_xml(const std::string& nome);

// The inputs of `caminhos`, in order: a path named "*.zip" (nome_zip) becomes its XML
// members in the archive's order; an archive that cannot be listed stays one input without
// a member, whose result gives the reason; an archive without XML adds nothing and, when
// `sem_xml` is given, is added to it. Any other path is one input as it is. Once `cancelar`
// (when given) is true no further archive is listed and what was gathered is returned.
std::vector<Entrada> expandir_zips(const std::vector<std::string>& caminhos,
                                   std::vector<std::string>* sem_xml = nullptr,
                                   const std::atomic<bool>* cancelar = nullptr);

}  // namespace talvora
