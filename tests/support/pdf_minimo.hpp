#pragma once
// A classic PDF file put together by hand, for tests and benchmarks that need PDFs not
// made by our own renderers: header, the numbered objects, the cross-reference table and
// the trailer. Object 1 must be the catalog.
#include <string>
#include <string_view>
#include <vector>

namespace talvora::teste {

// `objetos[i]` is the body of object i + 1 (a dictionary, or a dictionary and its stream);
// `trailer_extra` goes into the trailer dictionary (e.g. "/Info 7 0 R").
std::string montar_pdf(const std::vector<std::string>& objetos, std::string_view versao = "1.4",
                       std::string_view trailer_extra = {});

}  // namespace talvora::teste
