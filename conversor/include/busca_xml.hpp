#pragma once
// The folder search behind "Selecionar pasta (lote)...".
#include <string>
#include <vector>

namespace talvora {

// Every regular file named "*.xml" in `pasta` and in all its subfolders, as UTF-8 paths
// sorted by code point (byte order of UTF-8). `pasta` is used literally. Below it, any
// name that begins with a dot is skipped, and a folder so named is not searched; links
// to folders are not followed, so a link back up the tree cannot loop. Letter case of
// ".xml" is ignored where the system's file names ignore it (Windows). A subfolder
// that cannot be listed is skipped; a `pasta` that cannot be listed yields nothing.
// Never throws for file-system failures.
std::vector<std::string> buscar_xmls(const std::string& pasta);

// True when a file name (without folder) matches "*.xml" as the search matches it.
bool nome_xml(const std::string& nome);

}  // namespace talvora
